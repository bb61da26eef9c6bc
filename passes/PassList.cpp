#include "passes/PassList.h"

#include "platform/Conversions.h"
#include "platform/FourDecimalKey.h"
#include "platform/LargeBuffer.h"
#include "platform/SortOrdering.h"
#include "platform/WaitAnswering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace vantrel {

namespace {

struct RankedRow {
    std::uint64_t rank;
    std::int32_t row;
    std::int8_t magnitude;
};

// Orders the rows by rank, keeping rows of equal rank in their order: least significant byte
// first, each pass a stable counting sort; a byte that is the same in every rank costs no pass.
void StableRadixSort(std::vector<RankedRow>& rows, const std::function<void()>& pace)
{
    // Ranks counted from the smallest: figures of one column lie close together, so the high
    // bytes are then zero throughout and cost nothing.
    std::uint64_t lowest = ~std::uint64_t(0);
    for (const RankedRow& r : rows)
        lowest = std::min(lowest, r.rank);
    for (RankedRow& r : rows)
        r.rank -= lowest;
    std::vector<RankedRow> buffer(rows.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 257> count{};
        for (const RankedRow& r : rows)
            ++count[((r.rank >> shift) & 0xFF) + 1];
        if (std::any_of(count.begin() + 1, count.end(),
                        [&rows](std::size_t c) { return c == rows.size(); }))
            continue;
        for (std::size_t b = 1; b < count.size(); ++b)
            count[b] += count[b - 1];
        for (const RankedRow& r : rows)
            buffer[count[(r.rank >> shift) & 0xFF]++] = r;
        rows.swap(buffer);
        pace();
    }
}

bool IsIdentity(const std::vector<int>& order)
{
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] != static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}

// The places a cell's 32 bits name.
constexpr std::size_t CellPlaces = std::size_t(1) << 32;

// The numbers of the columns read are kept while they take no more than this together, the
// column read last always: at 100,000 rows every figure column's, so that clicks from column to
// column read each once. A column whose numbers alone take more, as at a million rows, keeps
// them only until its keys are written: its sort then needs them no more.
constexpr std::size_t KeptNumberBytes = std::size_t(8) << 20;

// A number key's separator, class and sign, in its cell's place.
constexpr std::uint32_t KeyClassShift = 16;
constexpr std::uint32_t KeySignBit = std::uint32_t(1) << 24;

std::int8_t KeyClassOf(std::uint32_t place)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(place >> KeyClassShift));
}

} // namespace

PassList::PassList() : PassList(CellPlaces) {}

PassList::PassList(std::size_t characterPlaces)
    : cells_(1), keys_(1), characterPlaces_(std::min(characterPlaces, CellPlaces))
{
}

void PassList::AddListener(PassListListener& listener)
{
    listeners_.push_back(&listener);
}

void PassList::RemoveListener(PassListListener& listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener),
                     listeners_.end());
}

void PassList::LetEventsRunIfDue(std::size_t rows) const
{
    paceEvents(rows);
}

void PassList::paceEvents(std::size_t work) const
{
    // The clock is read once in a while only: the loops that call this are tight.
    constexpr std::size_t kWorkPerLook = 1024;
    constexpr qint64 kIntervalMs = 30;
    if (!pump_)
        return;
    pumpWork_ += work;
    if (pumpWork_ < kWorkPerLook)
        return;
    pumpWork_ = 0;
    if (!sincePump_.isValid()) {
        sincePump_.start();
    } else if (sincePump_.hasExpired(kIntervalMs)) {
        pump_();
        sincePump_.start();
    }
}

std::size_t PassList::storedColumns() const
{
    return cells_.size();
}

bool PassList::locate(int index, int column, std::size_t& stored, std::size_t& record) const
{
    if (index < 1 || index > Count() || column < 1 ||
        static_cast<std::size_t>(column) > storedColumns())
        return false;
    stored = std::size_t(column - 1);
    record = order_[std::size_t(index - 1)];
    return true;
}

QStringView PassList::viewOf(const CellEntry& cell) const
{
    if (cell.numberKey || cell.length == 0)
        return {};
    const char16_t* chars = cell.place < sharedPlaces_
                                ? sharedChars_->data() + cell.place
                                : chars_.data() + (cell.place - sharedPlaces_);
    return QStringView(chars, qsizetype(cell.length));
}

char16_t PassList::separatorOf(const CellEntry& cell)
{
    return static_cast<char16_t>(cell.place & 0xFFFF);
}

FourDecimalKey PassList::keyOf(std::size_t stored, std::size_t record) const
{
    const CellEntry& cell = cells_[stored][record];
    return FourDecimalKey::From(
        {keys_[stored].payloads[record], KeyClassOf(cell.place), (cell.place & KeySignBit) != 0});
}

QString PassList::textOf(std::size_t stored, std::size_t record) const
{
    const CellEntry& cell = cells_[stored][record];
    if (cell.numberKey) {
        const char16_t separator = separatorOf(cell);
        return keyOf(stored, record)
            .Text(separator == 0 ? QStringView() : QStringView(&separator, 1));
    }
    return viewOf(cell).toString();
}

QString PassList::Cell(int index, int column) const
{
    std::size_t stored = 0;
    std::size_t record = 0;
    return locate(index, column, stored, record) ? textOf(stored, record) : QString();
}

QStringView PassList::CellView(int index, int column) const
{
    std::size_t stored = 0;
    std::size_t record = 0;
    return locate(index, column, stored, record) ? viewOf(cells_[stored][record]) : QStringView();
}

QStringView PassList::CellText(int index, int column, QString& scratch) const
{
    std::size_t stored = 0;
    std::size_t record = 0;
    return locate(index, column, stored, record) ? cellText(stored, record, scratch)
                                                 : QStringView();
}

QStringView PassList::cellText(std::size_t stored, std::size_t record, QString& scratch) const
{
    const CellEntry& cell = cells_[stored][record];
    if (!cell.numberKey)
        return viewOf(cell);
    // Callers read many cells with one scratch text: a key's text is written into its room.
    const FourDecimalKey key = keyOf(stored, record);
    const char16_t mark = separatorOf(cell);
    const QStringView separator = mark == 0 ? QStringView() : QStringView(&mark, 1);
    scratch.resize(FourDecimalKey::ShortTextCapacity);
    const qsizetype length =
        key.WriteShortText(reinterpret_cast<char16_t*>(scratch.data()), separator);
    if (length >= 0)
        scratch.truncate(length);
    else
        scratch = key.Text(separator);
    return scratch;
}

std::vector<int> PassList::RowsOfRecords() const
{
    std::vector<int> rows(recordCount_, 0);
    for (std::size_t i = 0; i < order_.size(); ++i)
        rows[order_[i]] = int(i) + 1;
    return rows;
}

std::shared_ptr<const std::vector<char16_t>> PassList::ShareTexts()
{
    if (sharedChars_ || wastedChars_ != 0)
        return nullptr;
    // The places stay as they are: the characters they name are now the shared buffer's.
    sharedPlaces_ = chars_.size();
    sharedChars_ = std::make_shared<const std::vector<char16_t>>(std::move(chars_));
    chars_ = {};
    return sharedChars_;
}

std::uint32_t PassList::RowOrigin(int index) const
{
    if (index < 1 || index > Count())
        return 0;
    return origins_[order_[std::size_t(index - 1)]];
}

std::vector<std::uint32_t> PassList::RowOrigins() const
{
    std::vector<std::uint32_t> origins;
    origins.reserve(order_.size());
    for (const std::uint32_t record : order_)
        origins.push_back(origins_[record]);
    return origins;
}

void PassList::SetRowOrigins(const std::vector<std::uint32_t>& origins)
{
    if (origins.size() != order_.size())
        return;
    for (std::size_t row = 0; row < order_.size(); ++row)
        origins_[order_[row]] = origins[row];
}

QStringView PassList::RecordCellText(std::size_t record, int column, QString& scratch) const
{
    if (record >= recordCount_ || column < 1 || std::size_t(column) > storedColumns())
        return {};
    return cellText(std::size_t(column - 1), record, scratch);
}

const std::vector<double>& PassList::numbersOf(int column, QStringView decimalSeparator) const
{
    NumberColumn& numbers = numbers_[std::size_t(column - 1)];
    // Loops that read a column's numbers row by row come here for each row.
    if (numbers.lastRead == numbersRead_ && numbers.values.size() == recordCount_ &&
        numbers.separator == decimalSeparator)
        return numbers.values;
    if (numbers.separator != decimalSeparator) {
        numbers.separator = decimalSeparator.toString();
        numbers.values.clear();
    }
    numbers.lastRead = ++numbersRead_;
    // The other columns' numbers go, the longest unread first, before this column's are read.
    const std::size_t needed = recordCount_ * sizeof(double);
    for (;;) {
        std::size_t held = 0;
        NumberColumn* oldest = nullptr;
        for (NumberColumn& other : numbers_) {
            if (&other == &numbers || other.values.capacity() == 0)
                continue;
            held += other.values.capacity() * sizeof(double);
            if (!oldest || other.lastRead < oldest->lastRead)
                oldest = &other;
        }
        if (!oldest || held + needed <= KeptNumberBytes)
            break;
        std::vector<double>().swap(oldest->values);
    }
    // Records in storage order: their texts lie one after the other, so this reads memory
    // straight through; the list's own order would jump about in it.
    const std::size_t stored = std::size_t(column - 1);
    const std::vector<CellEntry>& cells = cells_[stored];
    QString scratch;
    numbers.values.reserve(recordCount_);
    for (std::size_t record = numbers.values.size(); record < recordCount_; ++record) {
        LetEventsRunIfDue();
        const CellEntry& cell = cells[record];
        QStringView text = viewOf(cell);
        if (cell.numberKey) {
            scratch = textOf(stored, record);
            text = scratch;
        }
        numbers.values.push_back(LocaleNumber(text, decimalSeparator)
                                     .value_or(std::numeric_limits<double>::quiet_NaN()));
    }
    return numbers.values;
}

std::optional<double> PassList::Number(int index, int column, QStringView decimalSeparator) const
{
    if (index < 1 || index > Count() || column < 1 || column > ColumnCount())
        return std::nullopt;
    const double value = numbersOf(column, decimalSeparator)[order_[std::size_t(index - 1)]];
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

void PassList::forgetNumbers(int column)
{
    if (column >= 1 && static_cast<std::size_t>(column) <= numbers_.size()) {
        NumberColumn& numbers = numbers_[std::size_t(column - 1)];
        std::vector<double>().swap(numbers.values);
    }
}

void PassList::clearCell(std::size_t stored, std::size_t record)
{
    CellEntry& cell = cells_[stored][record];
    if (holdsOwnText(cell))
        wastedChars_ += cell.length;
    if (cell.numberKey)
        --keys_[stored].cells;
    cell = CellEntry{};
}

void PassList::releaseUnusedKeys(std::size_t stored)
{
    NumberKeys& keys = keys_[stored];
    if (keys.cells == 0)
        std::vector<std::uint64_t>().swap(keys.payloads);
}

void PassList::putNumberKey(std::size_t stored, std::size_t record, const FourDecimalKey& key,
                            char16_t separator)
{
    // The column's values have room for every record: WriteNumberKeys made it.
    NumberKeys& keys = keys_[stored];
    CellEntry& cell = cells_[stored][record];
    if (holdsOwnText(cell))
        wastedChars_ += cell.length;
    if (!cell.numberKey)
        ++keys.cells;
    const FourDecimalKey::Packed packed = key.Pack();
    keys.payloads[record] = packed.payload;
    cell.place = std::uint32_t(separator) |
                 std::uint32_t(static_cast<std::uint8_t>(packed.magnitude)) << KeyClassShift |
                 (packed.negative ? KeySignBit : 0);
    cell.length = 0;
    cell.numberKey = 1;
}

void PassList::makeRoomForCharacters(std::size_t characters, std::optional<CellAt> replaced)
{
    const auto fits = [this, characters](std::size_t held) {
        return characters <= characterPlaces_ && held <= characterPlaces_ - characters;
    };
    if (fits(sharedPlaces_ + chars_.size()))
        return;
    // Out of places, which no reader's list comes near: what a tidying would keep decides,
    // before anything changes.
    std::size_t kept = 0;
    for (std::size_t c = 0; c < storedColumns(); ++c) {
        for (const std::uint32_t record : order_) {
            const CellEntry& cell = cells_[c][record];
            if (holdsOwnText(cell) &&
                !(replaced && replaced->stored == c && replaced->record == record))
                kept += cell.length;
        }
    }
    if (!fits(sharedPlaces_ + kept))
        throw std::length_error("PassList: the texts have no more places");
    compact(replaced);
}

void PassList::storeText(std::size_t stored, std::size_t record, QStringView text)
{
    clearCell(stored, record);
    if (text.isEmpty())
        return;
    const std::size_t place = sharedPlaces_ + chars_.size();
    const auto length = std::size_t(text.size());
    // Callers make the room first; a place that would not fit the cell is never written.
    if (length > MaxTextLength || place > characterPlaces_ || length > characterPlaces_ - place)
        throw std::length_error("PassList: the texts have no more places");
    CellEntry& cell = cells_[stored][record];
    cell.place = static_cast<std::uint32_t>(place);
    cell.length = static_cast<std::uint32_t>(length);
    chars_.insert(chars_.end(), text.utf16(), text.utf16() + text.size());
}

std::size_t PassList::appendRecords(std::size_t rows)
{
    const std::size_t first = recordCount_;
    for (std::vector<CellEntry>& column : cells_) {
        // Loads append batch after batch: grow by doubling so each batch does not move all rows.
        if (first + rows > column.capacity())
            column.reserve(std::max(first + rows, 2 * column.capacity()));
        column.resize(first + rows);
    }
    if (order_.size() + rows > order_.capacity())
        order_.reserve(std::max(order_.size() + rows, 2 * order_.capacity()));
    if (origins_.size() + rows > origins_.capacity())
        origins_.reserve(std::max(origins_.size() + rows, 2 * origins_.capacity()));
    for (std::size_t r = 0; r < rows; ++r) {
        order_.push_back(static_cast<std::uint32_t>(first + r));
        origins_.push_back(nextOrigin_++);
    }
    recordCount_ += rows;
    return first;
}

int PassList::Add(const QString& text)
{
    if (std::size_t(text.size()) > MaxTextLength)
        throw std::length_error("PassList: a text too long for a cell");
    makeRoomForCharacters(std::size_t(text.size()));
    const int first = Count() + 1;
    for (PassListListener* listener : listeners_)
        listener->RowsAboutToBeAppended(first, 1);
    const std::size_t record = appendRecords(1);
    storeText(0, record, text);
    for (PassListListener* listener : listeners_)
        listener->RowsAppended(first, 1);
    return Count();
}

void PassList::AddRows(std::vector<QStringList> rows)
{
    if (rows.empty())
        return;
    const std::size_t width = storedColumns();
    std::size_t characters = 0;
    for (const QStringList& row : rows) {
        const std::size_t given = std::min(width, static_cast<std::size_t>(row.size()));
        for (std::size_t c = 0; c < given; ++c) {
            const auto length = std::size_t(row[static_cast<qsizetype>(c)].size());
            if (length > MaxTextLength)
                throw std::length_error("PassList: a text too long for a cell");
            characters += length;
        }
    }
    makeRoomForCharacters(characters);
    const int added = static_cast<int>(rows.size());
    const int first = Count() + 1;
    for (PassListListener* listener : listeners_)
        listener->RowsAboutToBeAppended(first, added);
    std::size_t record = appendRecords(rows.size());
    for (const QStringList& row : rows) {
        const std::size_t given = std::min(width, static_cast<std::size_t>(row.size()));
        for (std::size_t c = 0; c < given; ++c)
            storeText(c, record, row[static_cast<qsizetype>(c)]);
        ++record;
    }
    for (PassListListener* listener : listeners_)
        listener->RowsAppended(first, added);
}

void PassList::AddRows(ListRowBatch& batch)
{
    const int added = batch.RowCount();
    if (added == 0) {
        batch.Clear();
        return;
    }
    const std::size_t size = batch.CharacterCount();
    const std::vector<std::uint32_t>& lengths = batch.Lengths();
    if (size > MaxTextLength &&
        std::any_of(lengths.begin(), lengths.end(),
                    [](std::uint32_t length) { return length > MaxTextLength; }))
        throw std::length_error("PassList: a text too long for a cell");
    makeRoomForCharacters(size);
    const int first = Count() + 1;
    for (PassListListener* listener : listeners_)
        listener->RowsAboutToBeAppended(first, added);
    const std::size_t width = storedColumns();
    const std::size_t perRow = static_cast<std::size_t>(batch.TextsPerRow());
    const std::size_t given = std::min(width, perRow);
    const std::size_t base = chars_.size();
    if (base + size > chars_.capacity())
        chars_.reserve(std::max(base + size, 2 * chars_.capacity()));
    chars_.insert(chars_.end(), batch.Characters(), batch.Characters() + size);
    std::size_t record = appendRecords(std::size_t(added));
    // Every place is below the bound: the room for all of the batch's characters was made.
    std::size_t place = sharedPlaces_ + base;
    std::size_t text = 0;
    for (int row = 0; row < added; ++row, ++record) {
        for (std::size_t c = 0; c < perRow; ++c, ++text) {
            const std::uint32_t length = lengths[text];
            if (c < given && length > 0) {
                CellEntry& cell = cells_[c][record];
                cell.place = static_cast<std::uint32_t>(place);
                cell.length = length;
            } else {
                wastedChars_ += length;
            }
            place += length;
        }
    }
    for (PassListListener* listener : listeners_)
        listener->RowsAppended(first, added);
    batch.Clear();
}

void PassList::Reserve(std::size_t rows, std::size_t characters)
{
    // Room is a hint: never more than the largest list a reader hands over can need, and when
    // even that cannot be had the rows grow as they come.
    rows = std::min(rows, MaxReservedRows);
    characters = std::min(characters, MaxReservedCharacters);
    try {
        for (std::vector<CellEntry>& column : cells_)
            column.reserve(column.size() + rows);
        order_.reserve(order_.size() + rows);
        origins_.reserve(origins_.size() + rows);
        chars_.reserve(chars_.size() + characters);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // A million rows fill hundreds of megabytes of this room: taken a huge page at a time, their
    // first touch costs a fraction of what a fault per 4 KiB page does.
    const auto advise = [](const auto& vector) {
        AdviseHugePages(vector.data() + vector.size(),
                        (vector.capacity() - vector.size()) * sizeof(*vector.data()));
    };
    for (const std::vector<CellEntry>& column : cells_)
        advise(column);
    advise(order_);
    advise(origins_);
    advise(chars_);
}

PassList::RoomAhead PassList::Room() const
{
    const auto part = [](const auto& vector) {
        return RoomAhead::Part{reinterpret_cast<const char*>(vector.data() + vector.size()),
                               sizeof(*vector.data()), vector.capacity() - vector.size()};
    };
    // A column's number keys are made by the sorter, never by an append: they take no room.
    RoomAhead room;
    for (const std::vector<CellEntry>& column : cells_)
        room.rowParts.push_back(part(column));
    room.rowParts.push_back(part(order_));
    room.rowParts.push_back(part(origins_));
    room.characters = part(chars_);
    return room;
}

void PassList::Clear()
{
    for (PassListListener* listener : listeners_)
        listener->RowsAboutToBeReset();
    // Taken out whole rather than cleared, so that a large list gives its memory back at once.
    struct Storage {
        std::vector<std::vector<CellEntry>> cells;
        std::vector<std::vector<std::uint64_t>> keys;
        std::vector<std::vector<double>> numbers;
        std::vector<char16_t> chars;
        std::shared_ptr<const std::vector<char16_t>> sharedChars;
        std::vector<std::uint32_t> order;
        std::vector<std::uint32_t> origins;
    } released;
    released.cells.resize(cells_.size());
    for (std::size_t c = 0; c < cells_.size(); ++c)
        released.cells[c].swap(cells_[c]);
    released.keys.resize(keys_.size());
    for (std::size_t c = 0; c < keys_.size(); ++c) {
        released.keys[c].swap(keys_[c].payloads);
        keys_[c].cells = 0;
    }
    released.numbers.resize(numbers_.size());
    for (std::size_t c = 0; c < numbers_.size(); ++c)
        released.numbers[c].swap(numbers_[c].values);
    released.chars.swap(chars_);
    released.sharedChars.swap(sharedChars_);
    released.order.swap(order_);
    released.origins.swap(origins_);
    const std::size_t rows = recordCount_;
    sharedPlaces_ = 0;
    nextOrigin_ = 0;
    recordCount_ = 0;
    wastedChars_ = 0;
    for (PassListListener* listener : listeners_)
        listener->RowsReset();
    // A list of millions of rows takes the system a few hundred milliseconds to take back: the
    // window answers meanwhile, the list being empty already.
    constexpr std::size_t kManyRows = std::size_t(1) << 18;
    constexpr std::size_t kWaitCountsAsRows = 1024;
    if (pump_ && rows >= kManyRows)
        ReleaseAnswering(std::move(released), [this] { paceEvents(kWaitCountsAsRows); });
}

void PassList::Remove(int index)
{
    if (index < 1 || index > Count())
        return;
    for (PassListListener* listener : listeners_)
        listener->RowAboutToBeRemoved(index);
    order_.erase(order_.begin() + (index - 1));
    for (PassListListener* listener : listeners_)
        listener->RowRemoved(index);
}

void PassList::RemoveIf(const std::function<bool(int index)>& test)
{
    // Every row is tested before anything moves, so the test may read the list and sees each
    // row at the position it had, as in a removal from the bottom up.
    std::vector<int> kept;
    kept.reserve(order_.size());
    for (int row = 0; row < Count(); ++row) {
        LetEventsRunIfDue();
        if (!test(row + 1))
            kept.push_back(row);
    }
    if (static_cast<int>(kept.size()) == Count())
        return;
    reorderRows(kept);
    compactIfWasteful();
}

void PassList::SetSubItems(int index, int k, const QString& text)
{
    const int column = k + 1;
    if (index < 1 || index > Count() || column < 1 ||
        static_cast<std::size_t>(column) > storedColumns())
        return;
    std::size_t stored = 0;
    std::size_t record = 0;
    locate(index, column, stored, record);
    makeRoomForCharacters(std::size_t(text.size()), CellAt{stored, record});
    locate(index, column, stored, record);
    storeText(stored, record, text);
    releaseUnusedKeys(stored);
    forgetNumbers(column);
    if (column <= ColumnCount()) {
        for (PassListListener* listener : listeners_)
            listener->CellsChanged(column, index, index);
    }
    compactIfWasteful();
}

int PassList::RewriteColumn(int column, const std::function<bool(int index, QString& text)>& write)
{
    if (column < 1 || column > ColumnCount())
        return 0;
    int written = 0;
    QString text;
    std::size_t stored = 0;
    std::size_t record = 0;
    while (written < Count()) {
        text = Cell(written + 1, column);
        if (!write(written + 1, text))
            break;
        // The room first: a tidying for it renumbers the records.
        locate(written + 1, column, stored, record);
        makeRoomForCharacters(std::size_t(text.size()), CellAt{stored, record});
        locate(written + 1, column, stored, record);
        storeText(stored, record, text);
        ++written;
    }
    releaseUnusedKeys(std::size_t(column - 1));
    forgetNumbers(column);
    if (written > 0)
        for (PassListListener* listener : listeners_)
            listener->CellsChanged(column, 1, written);
    compactIfWasteful();
    return written;
}

std::vector<std::uint8_t> PassList::shownRecords() const
{
    if (order_.size() == recordCount_)
        return {};
    std::vector<std::uint8_t> shown(recordCount_, 0);
    for (const std::uint32_t record : order_)
        shown[record] = 1;
    return shown;
}

bool PassList::NumbersReadable(int column, QStringView decimalSeparator, EmptyCells empty) const
{
    if (column < 1 || column > ColumnCount())
        return false;
    const std::vector<double>& numbers = numbersOf(column, decimalSeparator);
    const std::vector<CellEntry>& cells = cells_[std::size_t(column - 1)];
    // Whether every shown row reads, not which row first does not: in storage order.
    const std::vector<std::uint8_t> shown = shownRecords();
    for (std::size_t record = 0; record < recordCount_; ++record) {
        // LocaleNumber gives no infinite value, so every number read has a key.
        if (!std::isnan(numbers[record]) || (!shown.empty() && shown[record] == 0))
            continue;
        const CellEntry& cell = cells[record];
        if (empty != EmptyCells::Lowest || cell.numberKey || cell.length != 0)
            return false;
    }
    return true;
}

int PassList::WriteNumberKeys(int keyColumn, int sourceColumn, QStringView decimalSeparator,
                              EmptyCells empty)
{
    if (keyColumn < 1 || keyColumn > ColumnCount() || sourceColumn < 1 ||
        sourceColumn > ColumnCount() || sourceColumn == keyColumn || decimalSeparator.size() > 1)
        return 0;
    const char16_t separator = decimalSeparator.isEmpty() ? 0 : decimalSeparator[0].unicode();
    const std::vector<double>& numbers = numbersOf(sourceColumn, decimalSeparator);
    const std::vector<CellEntry>& sources = cells_[std::size_t(sourceColumn - 1)];
    const auto keyStored = std::size_t(keyColumn - 1);
    keys_[keyStored].payloads.resize(recordCount_);
    // A finite number has a key; so has the empty text where it counts as the lowest.
    const auto hasKey = [&](std::size_t record) {
        if (std::isfinite(numbers[record]))
            return true;
        const CellEntry& source = sources[record];
        return empty == EmptyCells::Lowest && !source.numberKey && source.length == 0;
    };
    const auto write = [&](std::size_t record) {
        const double value = numbers[record];
        if (std::isfinite(value))
            putNumberKey(keyStored, record, *FourDecimalKey::Of(value), separator);
        else
            clearCell(keyStored, record);
    };
    // A sorted list's rows jump about in memory. When every shown row gets its key, which the
    // sorter made sure of, the keys are written in storage order, every array read and written
    // straight through; else from row 1 down to the first row without one.
    const std::vector<std::uint8_t> shown = shownRecords();
    bool everyRow = true;
    for (std::size_t record = 0; record < recordCount_ && everyRow; ++record)
        everyRow = (!shown.empty() && shown[record] == 0) || hasKey(record);
    int written = 0;
    if (everyRow) {
        for (std::size_t record = 0; record < recordCount_; ++record) {
            LetEventsRunIfDue();
            if (shown.empty() || shown[record] != 0)
                write(record);
        }
        written = Count();
    } else {
        for (const std::uint32_t record : order_) {
            LetEventsRunIfDue();
            if (!hasKey(record))
                break;
            write(record);
            ++written;
        }
    }
    releaseUnusedKeys(keyStored);
    forgetNumbers(keyColumn);
    if (recordCount_ * sizeof(double) > KeptNumberBytes)
        forgetNumbers(sourceColumn);
    if (written > 0)
        for (PassListListener* listener : listeners_)
            listener->CellsChanged(keyColumn, 1, written);
    return written;
}

void PassList::compactIfWasteful()
{
    // Once two thirds are dead: a filter step that keeps about half the rows, the usual one,
    // then costs no copy of the half that stays, and the memory held stays within three times
    // what the rows need.
    constexpr std::size_t kSlack = 1 << 16;
    const std::size_t deadRecords = recordCount_ - order_.size();
    const bool recordsWasted = deadRecords > 2 * order_.size() && deadRecords > kSlack / 16;
    const bool charsWasted = wastedChars_ > chars_.size() / 3 * 2 && wastedChars_ > kSlack;
    if (recordsWasted || charsWasted)
        compact();
}

void PassList::compact(std::optional<CellAt> dropped)
{
    const std::size_t width = storedColumns();
    std::vector<std::vector<CellEntry>> cells(width);
    for (std::vector<CellEntry>& column : cells)
        column.reserve(order_.size());
    std::vector<NumberKeys> keys(width);
    for (std::size_t c = 0; c < width; ++c) {
        if (keys_[c].cells > 0)
            keys[c].payloads.resize(order_.size());
    }
    std::vector<char16_t> chars;
    chars.reserve(chars_.size() - std::min(chars_.size(), wastedChars_));
    std::vector<std::uint32_t> origins;
    origins.reserve(order_.size());
    // Row by row, so that a row's texts stay side by side. The texts stored here keep their
    // places below the bound: there are fewer of them than before.
    for (std::size_t row = 0; row < order_.size(); ++row) {
        LetEventsRunIfDue();
        const std::uint32_t record = order_[row];
        origins.push_back(origins_[record]);
        for (std::size_t c = 0; c < width; ++c) {
            CellEntry cell = cells_[c][record];
            if (dropped && dropped->stored == c && dropped->record == record)
                cell = CellEntry{};
            if (holdsOwnText(cell)) {
                const std::size_t at = chars.size();
                const std::size_t from = cell.place - sharedPlaces_;
                chars.insert(chars.end(), chars_.begin() + std::ptrdiff_t(from),
                             chars_.begin() + std::ptrdiff_t(from + cell.length));
                cell.place = static_cast<std::uint32_t>(sharedPlaces_ + at);
            } else if (cell.numberKey) {
                keys[c].payloads[row] = keys_[c].payloads[record];
                ++keys[c].cells;
            }
            cells[c].push_back(cell);
        }
    }
    for (std::size_t c = 0; c < width; ++c) {
        if (keys[c].cells == 0)
            std::vector<std::uint64_t>().swap(keys[c].payloads);
    }
    cells_.swap(cells);
    keys_.swap(keys);
    chars_.swap(chars);
    origins_.swap(origins);
    for (NumberColumn& numbers : numbers_)
        std::vector<double>().swap(numbers.values);
    recordCount_ = order_.size();
    for (std::size_t r = 0; r < order_.size(); ++r)
        order_[r] = static_cast<std::uint32_t>(r);
    wastedChars_ = 0;
}

int PassList::AddColumn(const QString& caption)
{
    const int before = ColumnCount();
    for (PassListListener* listener : listeners_)
        listener->ColumnAboutToBeAdded(before + 1);
    // The first column is stored from the start, for the rows' own texts.
    if (before > 0) {
        cells_.emplace_back(recordCount_);
        keys_.emplace_back();
    }
    numbers_.resize(std::size_t(before + 1));
    Column added;
    added.caption = caption;
    columns_.push_back(std::move(added));
    for (PassListListener* listener : listeners_)
        listener->ColumnAdded(before + 1);
    return ColumnCount();
}

QString PassList::ColumnText(int column) const
{
    return column >= 1 && column <= ColumnCount() ? columns_[column - 1].caption : QString();
}

int PassList::ColumnWidth(int column) const
{
    return column >= 1 && column <= ColumnCount() ? columns_[column - 1].width : 0;
}

void PassList::SetColumnWidth(int column, int width)
{
    if (column < 1 || column > ColumnCount()) {
        return;
    }
    width = std::max(0, width);
    if (columns_[column - 1].width == width) {
        return;
    }
    columns_[column - 1].width = width;
    for (PassListListener* listener : listeners_)
        listener->ColumnWidthChanged(column, width);
}

QString PassList::ColumnTag(int column) const
{
    return column >= 1 && column <= ColumnCount() ? columns_[column - 1].tag : QString();
}

void PassList::SetColumnTag(int column, const QString& tag)
{
    if (column >= 1 && column <= ColumnCount()) {
        columns_[column - 1].tag = tag;
    }
}

void PassList::SetHeaderImageShown(int column, bool shown)
{
    if (column < 1 || column > ColumnCount() || columns_[column - 1].imageShown == shown) {
        return;
    }
    columns_[column - 1].imageShown = shown;
    for (PassListListener* listener : listeners_)
        listener->HeadersChanged(column, column);
}

bool PassList::HeaderImageShown(int column) const
{
    return column >= 1 && column <= ColumnCount() && columns_[column - 1].imageShown;
}

void PassList::SetSorted(bool sorted)
{
    sorted_ = sorted;
    if (sorted) {
        sortRows();
    }
}

void PassList::SetSortOrder(int order)
{
    if (order == sortOrder_) {
        return;
    }
    sortOrder_ = order;
    // The shown header images are image SortOrder() of the list: repaint those headers.
    int first = -1;
    int last = -1;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (columns_[static_cast<std::size_t>(c)].imageShown) {
            first = first < 0 ? c : first;
            last = c;
        }
    }
    if (first >= 0) {
        for (PassListListener* listener : listeners_)
            listener->HeadersChanged(first + 1, last + 1);
    }
}

namespace {

// Sorts stably by rank. A list already in that order stays; one in the opposite order, which is
// what a reversal finds, becomes its runs of equal ranks taken from the last, each run in the
// order it has: the stable result, in one pass instead of a sort.
template <typename Pace> void OrderRanked(std::vector<RankedRow>& rows, Pace pace)
{
    const auto byRank = [](const RankedRow& a, const RankedRow& b) { return a.rank < b.rank; };
    if (std::is_sorted(rows.begin(), rows.end(), byRank))
        return;
    const auto byRankDescending = [](const RankedRow& a, const RankedRow& b) {
        return a.rank > b.rank;
    };
    if (!std::is_sorted(rows.begin(), rows.end(), byRankDescending)) {
        StableRadixSort(rows, pace);
        return;
    }
    std::vector<RankedRow> ordered;
    ordered.reserve(rows.size());
    for (std::size_t end = rows.size(); end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1].rank == rows[end - 1].rank)
            --begin;
        ordered.insert(ordered.end(), rows.begin() + std::ptrdiff_t(begin),
                       rows.begin() + std::ptrdiff_t(end));
        end = begin;
    }
    rows.swap(ordered);
}

} // namespace

void PassList::sortRows()
{
    const int column = sortKey_ + 1;
    if (column < 1 || column > ColumnCount() || Count() < 2)
        return;
    const std::size_t rows = order_.size();
    const auto stored = std::size_t(column - 1);
    const std::vector<CellEntry>& cells = cells_[stored];
    const std::vector<std::uint64_t>& payloads = keys_[stored].payloads;
    const auto cellOf = [&](std::size_t row) -> const CellEntry& { return cells[order_[row]]; };

    // Keys the sorter wrote as numbers, and empty texts, compare as integers: the usual case, a
    // column of number keys, sorts without looking at a single text. Each key becomes one
    // unsigned integer in the keys' order: the empty text 0, numbers by their value with the sign
    // bit turned over. Keys of magnitudes beyond 2^49 (classes -1 and +1) have no room in it
    // and take the comparison sort.
    std::vector<RankedRow> numbers;
    numbers.reserve(rows);
    bool allCompact = true;
    // A sorted list's rows jump about in memory, and a key's value lies apart from its cell.
    // When every record is shown and holds a compact key or the empty text, as in the key
    // column after a number sort, the ranks are made record by record first, so that the walk
    // in the list's order reads one array instead of two.
    if (rows == recordCount_) {
        const auto ranks = std::make_unique_for_overwrite<std::uint64_t[]>(rows);
        std::size_t record = 0;
        for (; record < rows; ++record) {
            LetEventsRunIfDue();
            const CellEntry& cell = cells[record];
            if (cell.numberKey && KeyClassOf(cell.place) == 0)
                ranks[record] = payloads[record] ^ (std::uint64_t(1) << 63);
            else if (!cell.numberKey && cell.length == 0)
                ranks[record] = 0;
            else
                break;
        }
        for (std::size_t row = 0; record == rows && row < rows; ++row) {
            LetEventsRunIfDue();
            numbers.push_back({ranks[order_[row]], static_cast<std::int32_t>(row), 0});
        }
    }
    for (std::size_t row = numbers.size(); row < rows; ++row) {
        LetEventsRunIfDue();
        const std::uint32_t record = order_[row];
        const CellEntry& cell = cells[record];
        if (cell.numberKey) {
            const std::int8_t magnitude = KeyClassOf(cell.place);
            const std::uint64_t payload = payloads[record];
            allCompact = allCompact && magnitude == 0;
            numbers.push_back({magnitude == 0 ? payload ^ (std::uint64_t(1) << 63) : payload,
                               static_cast<std::int32_t>(row), magnitude});
        } else if (cell.length == 0) {
            numbers.push_back({0, static_cast<std::int32_t>(row), 0});
        } else {
            break;
        }
    }
    std::vector<int> order;
    order.reserve(rows);
    if (numbers.size() == rows) {
        if (allCompact) {
            // Descending is ascending on the complement; stability keeps ties in list order.
            if (sortOrder_ == 1) {
                for (RankedRow& entry : numbers)
                    entry.rank = ~entry.rank;
            }
            OrderRanked(numbers, [this, rows] { paceEvents(rows); });
        } else {
            const auto group = [](const RankedRow& e) {
                return e.rank == 0 && e.magnitude == 0 ? 0 : 2 + e.magnitude;
            };
            const auto before = [&group](const RankedRow& a, const RankedRow& b) {
                const int ga = group(a);
                const int gb = group(b);
                if (ga != gb)
                    return ga < gb;
                // Compact keys carry the turned-over value, the others the ordered value.
                return a.magnitude == 0
                           ? a.rank < b.rank
                           : static_cast<std::int64_t>(a.rank) < static_cast<std::int64_t>(b.rank);
            };
            if (sortOrder_ == 1) {
                std::stable_sort(
                    numbers.begin(), numbers.end(),
                    [&before](const RankedRow& a, const RankedRow& b) { return before(b, a); });
            } else {
                std::stable_sort(numbers.begin(), numbers.end(), before);
            }
        }
        for (const RankedRow& entry : numbers)
            order.push_back(entry.row);
    } else {
        std::vector<RankedRow>().swap(numbers);
        // Texts: each key is read once here rather than in every comparison; the comparisons
        // mostly look at ranks, which sit next to the row numbers for the sake of the cache.
        // Number keys among texts take their text form, so both compare as texts do.
        std::vector<QString> madeTexts;
        std::vector<SortText> keys;
        keys.reserve(rows);
        for (std::size_t row = 0; row < rows; ++row) {
            if (cellOf(row).numberKey)
                madeTexts.push_back(textOf(stored, order_[row]));
        }
        std::size_t made = 0;
        struct Entry {
            std::uint64_t rank;
            int row;
        };
        std::vector<Entry> entries;
        entries.reserve(rows);
        for (std::size_t row = 0; row < rows; ++row) {
            const CellEntry& cell = cellOf(row);
            keys.emplace_back(cell.numberKey ? QStringView(madeTexts[made++]) : viewOf(cell));
            entries.push_back({keys.back().Rank(), static_cast<int>(row)});
        }
        const auto before = [&keys](const Entry& a, const Entry& b) {
            if (a.rank != b.rank)
                return a.rank < b.rank;
            return CompareSortTexts(keys[static_cast<std::size_t>(a.row)],
                                    keys[static_cast<std::size_t>(b.row)]) < 0;
        };
        if (sortOrder_ == 1) {
            std::stable_sort(entries.begin(), entries.end(),
                             [&before](const Entry& a, const Entry& b) { return before(b, a); });
        } else {
            std::stable_sort(entries.begin(), entries.end(), before);
        }
        for (const Entry& entry : entries)
            order.push_back(entry.row);
    }
    if (IsIdentity(order))
        return;
    reorderRows(order);
}

void PassList::reorderRows(const std::vector<int>& newToOld)
{
    // Made before the listeners hear of the change: they may paint while events run, and then
    // must see the list as it still is.
    std::vector<std::uint32_t> order(newToOld.size());
    for (std::size_t row = 0; row < newToOld.size(); ++row) {
        LetEventsRunIfDue();
        order[row] = order_[static_cast<std::size_t>(newToOld[row])];
    }
    for (PassListListener* listener : listeners_)
        listener->RowsAboutToBeReordered(newToOld);
    order_.swap(order);
    for (PassListListener* listener : listeners_)
        listener->RowsReordered(newToOld);
}

QString PassList::CellCutShort(int index, int column, qsizetype limit) const
{
    std::size_t stored = 0;
    std::size_t record = 0;
    if (!locate(index, column, stored, record))
        return QString();
    const CellEntry& cell = cells_[stored][record];
    if (!cell.numberKey && cell.length > limit) {
        QString shown = viewOf(cell).first(limit).toString();
        shown.append(QChar(0x2026));
        return shown;
    }
    return textOf(stored, record);
}

} // namespace vantrel
