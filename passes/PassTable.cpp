/*
 * Turns a row's pass text into a place number and keeps that place's parameter text as bytes
 * appended to blocks. A store runs slot, keep, place and compactIfWasteful in that order; a lookup
 * runs slot, asks the source if one is set, then decodes the stored entry. storedBytes_,
 * wastedBytes_ and the blocks' live counts change together and decide when bytes are let go. The
 * writer delays place by up to Depth texts, so compaction waits for its Flush.
 */
#include "passes/PassTable.h"

#include "platform/Conversions.h"
#include "platform/Cp1251.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vantrel {

const std::array<QString, PassColumn::VisibleCount> PassColumnCaptions = {
    QStringLiteral("Проход"),
    QStringLiteral("Прибыль"),
    QStringLiteral("Всего сделок"),
    QStringLiteral("Прибыльность"),
    QStringLiteral("Матожидание выигрыша"),
    QStringLiteral("Просадка $"),
    QStringLiteral("Просадка %"),
};

QString SortKeyColumnCaption()
{
    return QStringLiteral("---Xtra---");
}

std::optional<double> PassNumber(QStringView itemText, QStringView decimalSeparator)
{
    const std::optional<double> value = LocaleNumber(itemText, decimalSeparator);
    if (!value)
        return std::nullopt;
    return WholePart(*value);
}

PassParameters::PassParameters() : entries_(Size) {}

void PassParameters::AcceptAnyPassNumber(bool accept)
{
    acceptAny_ = accept;
    // The entries are released before the map is cleared, since afterwards nothing would tell
    // which blocks lost these bytes.
    for (const auto& [number, entry] : beyond_)
        release(entry);
    beyond_.clear();
}

std::optional<qint64> PassParameters::slot(QStringView itemText,
                                           QStringView decimalSeparator) const
{
    const std::optional<double> number = PassNumber(itemText, decimalSeparator);
    if (!number || *number < 0)
        return std::nullopt;
    // 99999 has its place in the table whatever acceptAny_ says; 100000 gets one only while it is
    // set.
    if (*number < Size)
        return static_cast<qint64>(*number);
    // Whole numbers up to 2^53 are exact doubles; larger ones would share places.
    if (!acceptAny_ || *number > 0x1p53)
        return std::nullopt;
    return static_cast<qint64>(*number);
}

PassParameters::Entry& PassParameters::entryAt(qint64 index)
{
    return index < Size ? entries_[static_cast<std::size_t>(index)] : beyond_[index];
}

const PassParameters::Entry* PassParameters::findEntry(qint64 index) const
{
    if (index < Size)
        return &entries_[static_cast<std::size_t>(index)];
    const auto found = beyond_.find(index);
    return found == beyond_.end() ? nullptr : &found->second;
}

void PassParameters::release(const Entry& entry)
{
    if (entry.length == 0)
        return;
    wastedBytes_ += entry.length;
    Block& block = blocks_[entry.block];
    block.live -= entry.length;
    // The last block stays even with no live text, because keep still appends to it. An earlier
    // one is replaced by an empty block, not erased, so the block numbers in other entries still
    // hold. If 200 of a block's 300 bytes are wasted, releasing the other 100 takes 300 off both
    // counters.
    if (block.live == 0 && entry.block + 1 != blocks_.size()) {
        storedBytes_ -= block.size;
        wastedBytes_ -= block.size;
        block = Block{};
    }
}

void PassParameters::put(qint64 index, QByteArrayView bytes, bool wide)
{
    place(index, keep(bytes, wide));
    compactIfWasteful();
}

PassParameters::Entry PassParameters::keep(QByteArrayView bytes, bool wide)
{
    Entry entry;
    entry.wide = wide;
    if (bytes.isEmpty())
        return entry;
    const std::size_t size = std::size_t(bytes.size());
    // A text of 150 bytes does not fit where 100 are left, so it starts a new block and those 100
    // stay unused, counted in no total.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < size) {
        // The block given up may have lost all its texts meanwhile.
        if (!blocks_.empty() && blocks_.back().live == 0) {
            // release passes over the last block, so its bytes are taken off the counters here,
            // before it stops being last.
            storedBytes_ -= blocks_.back().size;
            wastedBytes_ -= blocks_.back().size;
            blocks_.back() = Block{};
        }
        Block block;
        block.capacity = std::max(BlockBytes, size);
        block.bytes = AllocateLargeBuffer(block.capacity);
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    char* at = block.bytes.get() + block.size;
    std::memcpy(at, bytes.data(), size);
    block.size += size;
    block.live += size;
    storedBytes_ += size;
    entry.bytes = at;
    entry.length = static_cast<std::uint32_t>(size);
    entry.block = static_cast<std::uint32_t>(blocks_.size() - 1);
    return entry;
}

void PassParameters::place(qint64 index, const Entry& entry)
{
    Entry& placed = entryAt(index);
    release(placed);
    placed = entry;
}

const void* PassParameters::placeAddress(qint64 index) const
{
    return index < Size ? &entries_[static_cast<std::size_t>(index)] : nullptr;
}

void PassParameters::Store(QStringView itemText, QStringView decimalSeparator,
                           const QString& parameterText)
{
    const std::optional<qint64> index = slot(itemText, decimalSeparator);
    if (!index)
        return;
    // Most texts come from a report and so fit the code page; others keep their UTF-16 units.
    const QByteArray narrow = EncodeCp1251(parameterText);
    // Decoding back is the test of fit: if the texts differ, the UTF-16 units are kept instead, 20
    // bytes for 10 units.
    if (DecodeCp1251(narrow) == parameterText) {
        put(*index, narrow, false);
    } else {
        put(*index,
            QByteArrayView(reinterpret_cast<const char*>(parameterText.utf16()),
                           parameterText.size() * qsizetype(sizeof(char16_t))),
            true);
    }
}

void PassParameters::StoreBytes(QStringView itemText, QStringView decimalSeparator,
                                QByteArrayView cp1251)
{
    if (const std::optional<qint64> index = slot(itemText, decimalSeparator))
        put(*index, cp1251, false);
}

QString PassParameters::LookUp(QStringView itemText, QStringView decimalSeparator) const
{
    const std::optional<qint64> index = slot(itemText, decimalSeparator);
    if (!index)
        return {};
    if (source_) {
        // An empty text from the source is still an answer and ends the lookup; only nullopt leads
        // on to the stored entry.
        if (std::optional<QString> made = source_->Text(*index))
            return *std::move(made);
    }
    const Entry* entry = findEntry(*index);
    return entry ? textOf(*entry) : QString();
}

QString PassParameters::At(int index) const
{
    if (index < 0 || index >= Size)
        return {};
    return textOf(entries_[static_cast<std::size_t>(index)]);
}

QString PassParameters::textOf(const Entry& entry)
{
    if (!entry.wide)
        return DecodeCp1251(QByteArrayView(entry.bytes, entry.length));
    QString text(qsizetype(entry.length / sizeof(char16_t)), Qt::Uninitialized);
    // The bytes may follow a text of odd length in their block, so they are copied rather than
    // read in place as char16_t.
    if (entry.length > 0)
        std::memcpy(text.data(), entry.bytes, entry.length);
    return text;
}

void PassParameters::compactIfWasteful()
{
    // Overwritten texts are let go once they outweigh the live ones: a load over a load.
    constexpr std::size_t kSlack = std::size_t(16) << 20;
    // With 50 MiB stored, 20 wasted against 30 live is left alone, while 26 against 24 starts the
    // rewrite.
    if (wastedBytes_ <= kSlack || wastedBytes_ <= storedBytes_ - wastedBytes_)
        return;
    std::vector<Block> old;
    old.swap(blocks_);
    storedBytes_ = 0;
    wastedBytes_ = 0;
    for (int index = 0; index < Size; ++index) {
        const Entry entry = entries_[std::size_t(index)];
        // The place is emptied before put, or release would charge the old length to a new block
        // of the same number. The old bytes stay readable because old owns their blocks until the
        // end.
        entries_[std::size_t(index)] = Entry{};
        put(index, QByteArrayView(entry.bytes, entry.length), entry.wide);
    }
    for (auto& [number, entry] : beyond_) {
        const Entry kept = entry;
        entry = Entry{};
        put(number, QByteArrayView(kept.bytes, kept.length), kept.wide);
    }
}

void PassParameterWriter::StoreBytes(QStringView itemText, QStringView decimalSeparator,
                                     QByteArrayView cp1251)
{
    const std::optional<qint64> index = table_.slot(itemText, decimalSeparator);
    if (!index)
        return;
    // When the ring is full, the oldest text is placed first. This keeps the order of arrival, so
    // of two texts for one pass the later one stays.
    if (count_ == Depth) {
        const Pending& oldest = pending_[first_];
        table_.place(oldest.index, oldest.entry);
        first_ = (first_ + 1) % Depth;
        --count_;
    }
    if (const void* address = table_.placeAddress(*index))
        __builtin_prefetch(address, 1);
    pending_[(first_ + count_) % Depth] = {*index, table_.keep(cp1251, false)};
    ++count_;
}

void PassParameterWriter::Flush()
{
    for (; count_ > 0; --count_, first_ = (first_ + 1) % Depth)
        table_.place(pending_[first_].index, pending_[first_].entry);
    // Compaction comes after the last place: it copies only what placed entries point to, so a
    // pending text would lose its bytes.
    table_.compactIfWasteful();
}

} // namespace vantrel
