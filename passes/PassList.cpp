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

} // namespace

PassList::PassList() : cells_(1) {}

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

const PassList::CellEntry* PassList::entry(int index, int column) const
{
    if (index < 1 || index > Count() || column < 1 ||
        static_cast<std::size_t>(column) > storedColumns())
        return nullptr;
    return &cells_[std::size_t(column - 1)][order_[std::size_t(index - 1)]];
}

PassList::CellEntry& PassList::entryRef(int index, int column)
{
    return cells_[std::size_t(column - 1)][order_[std::size_t(index - 1)]];
}

QStringView PassList::viewOf(const CellEntry& cell) const
{
    if (cell.kind == CellEntry::NumberKey || cell.length == 0)
        return {};
    const char16_t* chars =
        cell.kind == CellEntry::SharedText ? sharedChars_->data() : chars_.data();
    return QStringView(chars + cell.payload, qsizetype(cell.length));
}

QString PassList::textOf(const CellEntry& cell) const
{
    if (cell.kind == CellEntry::NumberKey) {
        const FourDecimalKey key =
            FourDecimalKey::From({cell.payload, cell.magnitude, cell.negative});
        return key.Text(cell.separator == 0 ? QStringView() : QStringView(&cell.separator, 1));
    }
    return viewOf(cell).toString();
}

QString PassList::Cell(int index, int column) const
{
    const CellEntry* cell = entry(index, column);
    return cell ? textOf(*cell) : QString();
}

QStringView PassList::CellView(int index, int column) const
{
    const CellEntry* cell = entry(index, column);
    return cell ? viewOf(*cell) : QStringView();
}

QStringView PassList::CellText(int index, int column, QString& scratch) const
{
    const CellEntry* cell = entry(index, column);
    return cell ? cellText(*cell, scratch) : QStringView();
}

QStringView PassList::cellText(const CellEntry& cell, QString& scratch) const
{
    if (cell.kind != CellEntry::NumberKey)
        return viewOf(cell);
    // Callers read many cells with one scratch text: a key's text is written into its room.
    const FourDecimalKey key = FourDecimalKey::From({cell.payload, cell.magnitude, cell.negative});
    const QStringView separator =
        cell.separator == 0 ? QStringView() : QStringView(&cell.separator, 1);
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
    // The offsets stay as they are: the cells now point into the shared buffer.
    for (std::vector<CellEntry>& column : cells_) {
        for (CellEntry& cell : column) {
            if (cell.kind == CellEntry::Text && cell.length > 0)
                cell.kind = CellEntry::SharedText;
        }
    }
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
    return cellText(cells_[std::size_t(column - 1)][record], scratch);
}

const std::vector<double>& PassList::numbersOf(int column, QStringView decimalSeparator) const
{
    NumberColumn& numbers = numbers_[std::size_t(column - 1)];
    if (numbers.separator != decimalSeparator) {
        numbers.separator = decimalSeparator.toString();
        numbers.values.clear();
    }
    // Records in storage order: their texts lie one after the other, so this reads memory
    // straight through; the list's own order would jump about in it.
    const std::vector<CellEntry>& cells = cells_[std::size_t(column - 1)];
    QString scratch;
    numbers.values.reserve(recordCount_);
    for (std::size_t record = numbers.values.size(); record < recordCount_; ++record) {
        LetEventsRunIfDue();
        const CellEntry& cell = cells[record];
        QStringView text = viewOf(cell);
        if (cell.kind == CellEntry::NumberKey) {
            scratch = textOf(cell);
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

void PassList::storeText(CellEntry& cell, QStringView text)
{
    if (cell.kind == CellEntry::Text)
        wastedChars_ += cell.length;
    cell = CellEntry{};
    if (text.isEmpty())
        return;
    cell.payload = chars_.size();
    cell.length = static_cast<std::uint32_t>(text.size());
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
    const int first = Count() + 1;
    for (PassListListener* listener : listeners_)
        listener->RowsAboutToBeAppended(first, 1);
    const std::size_t record = appendRecords(1);
    storeText(cells_[0][record], text);
    for (PassListListener* listener : listeners_)
        listener->RowsAppended(first, 1);
    return Count();
}

void PassList::AddRows(std::vector<QStringList> rows)
{
    if (rows.empty())
        return;
    const int added = static_cast<int>(rows.size());
    const int first = Count() + 1;
    for (PassListListener* listener : listeners_)
        listener->RowsAboutToBeAppended(first, added);
    const std::size_t width = storedColumns();
    std::size_t record = appendRecords(rows.size());
    for (const QStringList& row : rows) {
        const std::size_t given = std::min(width, static_cast<std::size_t>(row.size()));
        for (std::size_t c = 0; c < given; ++c)
            storeText(cells_[c][record], row[static_cast<qsizetype>(c)]);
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
    const int first = Count() + 1;
    for (PassListListener* listener : listeners_)
        listener->RowsAboutToBeAppended(first, added);
    const std::size_t width = storedColumns();
    const std::size_t perRow = static_cast<std::size_t>(batch.TextsPerRow());
    const std::size_t given = std::min(width, perRow);
    const std::size_t base = chars_.size();
    const std::size_t size = batch.CharacterCount();
    if (base + size > chars_.capacity())
        chars_.reserve(std::max(base + size, 2 * chars_.capacity()));
    chars_.insert(chars_.end(), batch.Characters(), batch.Characters() + size);
    const std::vector<std::uint32_t>& lengths = batch.Lengths();
    std::size_t record = appendRecords(std::size_t(added));
    std::size_t offset = base;
    std::size_t text = 0;
    for (int row = 0; row < added; ++row, ++record) {
        for (std::size_t c = 0; c < perRow; ++c, ++text) {
            const std::uint32_t length = lengths[text];
            if (c < given && length > 0) {
                CellEntry& cell = cells_[c][record];
                cell.payload = offset;
                cell.length = length;
            } else {
                wastedChars_ += length;
            }
            offset += length;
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
        std::vector<std::vector<double>> numbers;
        std::vector<char16_t> chars;
        std::shared_ptr<const std::vector<char16_t>> sharedChars;
        std::vector<std::uint32_t> order;
        std::vector<std::uint32_t> origins;
    } released;
    released.cells.resize(cells_.size());
    for (std::size_t c = 0; c < cells_.size(); ++c)
        released.cells[c].swap(cells_[c]);
    released.numbers.resize(numbers_.size());
    for (std::size_t c = 0; c < numbers_.size(); ++c)
        released.numbers[c].swap(numbers_[c].values);
    released.chars.swap(chars_);
    released.sharedChars.swap(sharedChars_);
    released.order.swap(order_);
    released.origins.swap(origins_);
    const std::size_t rows = recordCount_;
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
    storeText(entryRef(index, column), text);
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
    while (written < Count()) {
        text = Cell(written + 1, column);
        if (!write(written + 1, text))
            break;
        storeText(entryRef(written + 1, column), text);
        ++written;
    }
    forgetNumbers(column);
    if (written > 0)
        for (PassListListener* listener : listeners_)
            listener->CellsChanged(column, 1, written);
    compactIfWasteful();
    return written;
}

bool PassList::NumbersReadable(int column, QStringView decimalSeparator, EmptyCells empty) const
{
    if (column < 1 || column > ColumnCount())
        return false;
    const std::vector<double>& numbers = numbersOf(column, decimalSeparator);
    const std::vector<CellEntry>& cells = cells_[std::size_t(column - 1)];
    for (const std::uint32_t record : order_) {
        // LocaleNumber gives no infinite value, so every number read has a key.
        if (!std::isnan(numbers[record]))
            continue;
        const CellEntry& cell = cells[record];
        if (empty != EmptyCells::Lowest || cell.kind != CellEntry::Text || cell.length != 0)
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
    std::vector<CellEntry>& keys = cells_[std::size_t(keyColumn - 1)];
    int written = 0;
    for (const std::uint32_t record : order_) {
        LetEventsRunIfDue();
        const double value = numbers[record];
        const std::optional<FourDecimalKey> number =
            std::isnan(value) ? std::nullopt : FourDecimalKey::Of(value);
        const CellEntry& source = sources[record];
        const bool emptyKey = !number && empty == EmptyCells::Lowest &&
                              source.kind == CellEntry::Text && source.length == 0;
        if (!number && !emptyKey)
            break;
        CellEntry& to = keys[record];
        if (to.kind == CellEntry::Text)
            wastedChars_ += to.length;
        if (emptyKey) {
            to = CellEntry{};
            ++written;
            continue;
        }
        const FourDecimalKey::Packed packed = number->Pack();
        to = CellEntry{};
        to.kind = CellEntry::NumberKey;
        to.payload = packed.payload;
        to.magnitude = packed.magnitude;
        to.negative = packed.negative;
        to.separator = separator;
        ++written;
    }
    forgetNumbers(keyColumn);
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
    if (!recordsWasted && !charsWasted)
        return;
    const std::size_t width = storedColumns();
    std::vector<std::vector<CellEntry>> cells(width);
    for (std::vector<CellEntry>& column : cells)
        column.reserve(order_.size());
    std::vector<char16_t> chars;
    chars.reserve(chars_.size() - std::min(chars_.size(), wastedChars_));
    std::vector<std::uint32_t> origins;
    origins.reserve(order_.size());
    // Row by row, so that a row's texts stay side by side.
    for (const std::uint32_t record : order_) {
        LetEventsRunIfDue();
        origins.push_back(origins_[record]);
        for (std::size_t c = 0; c < width; ++c) {
            CellEntry cell = cells_[c][record];
            if (cell.kind == CellEntry::Text && cell.length > 0) {
                const std::size_t at = chars.size();
                chars.insert(chars.end(), chars_.begin() + std::ptrdiff_t(cell.payload),
                             chars_.begin() + std::ptrdiff_t(cell.payload + cell.length));
                cell.payload = at;
            }
            cells[c].push_back(cell);
        }
    }
    cells_.swap(cells);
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
    if (before > 0)
        cells_.emplace_back(recordCount_);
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
    const std::vector<CellEntry>& cells = cells_[std::size_t(column - 1)];
    const auto cellOf = [&](std::size_t row) -> const CellEntry& { return cells[order_[row]]; };

    // Keys the sorter wrote as numbers, and empty texts, compare as integers: the usual case, a
    // column of number keys, sorts without looking at a single text. Each key becomes one
    // unsigned integer in the keys' order: the empty text 0, numbers by their value with the sign
    // bit turned over. Keys of magnitudes beyond 2^49 (classes -1 and +1) have no room in it
    // and take the comparison sort.
    std::vector<RankedRow> numbers;
    numbers.reserve(rows);
    bool allCompact = true;
    for (std::size_t row = 0; row < rows; ++row) {
        LetEventsRunIfDue();
        const CellEntry& cell = cellOf(row);
        if (cell.kind == CellEntry::NumberKey) {
            allCompact = allCompact && cell.magnitude == 0;
            numbers.push_back(
                {cell.magnitude == 0 ? cell.payload ^ (std::uint64_t(1) << 63) : cell.payload,
                 static_cast<std::int32_t>(row), cell.magnitude});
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
            if (cellOf(row).kind == CellEntry::NumberKey)
                madeTexts.push_back(textOf(cellOf(row)));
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
            keys.emplace_back(cell.kind == CellEntry::NumberKey ? QStringView(madeTexts[made++])
                                                                : viewOf(cell));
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
    const CellEntry* cell = entry(index, column);
    if (!cell)
        return QString();
    if (cell->kind != CellEntry::NumberKey && cell->length > limit) {
        QString shown = viewOf(*cell).first(limit).toString();
        shown.append(QChar(0x2026));
        return shown;
    }
    return textOf(*cell);
}

} // namespace vantrel
