#include "passes/ParameterTexts.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vantrel {

QString ParameterTexts::Text(std::size_t record) const
{
    if (record >= count_)
        return {};
    // The last block whose first record is not past this one.
    const auto after = std::upper_bound(
        blocks_.begin(), blocks_.end(), record,
        [](std::size_t r, const ParameterTextBlock& block) { return r < block.firstRecord; });
    const ParameterTextBlock& block = *(after - 1);
    return block.Text(record - block.firstRecord);
}

std::size_t ParameterTexts::StoredBytes() const
{
    std::size_t bytes = blocks_.size() * sizeof(ParameterTextBlock);
    for (const ParameterTextBlock& block : blocks_)
        bytes += block.StoredBytes();
    return bytes;
}

ParameterTextsBuilder::~ParameterTextsBuilder()
{
    for (std::future<Cut>& cut : cutting_)
        cut.wait();
}

void ParameterTextsBuilder::Append(QByteArrayView cp1251)
{
    append(cp1251.data(), std::size_t(cp1251.size()), false);
}

void ParameterTextsBuilder::AppendWide(QStringView text)
{
    append(reinterpret_cast<const char*>(text.utf16()), std::size_t(text.size()) * sizeof(char16_t),
           true);
}

void ParameterTextsBuilder::append(const char* bytes, std::size_t size, bool wide)
{
    if (!started_ || filling_.room.capacity - filling_.used < size)
        startBlock(size);
    if (size > 0)
        std::memcpy(filling_.room.bytes.get() + filling_.used, bytes, size);
    filling_.used += size;
    filling_.lengths.push_back(std::uint32_t(size) | (wide ? ParameterTextBlock::WideText : 0));
    ++count_;
    appendedBytes_ += size;
}

void ParameterTextsBuilder::startBlock(std::size_t size)
{
    if (started_ && !filling_.lengths.empty()) {
        cutting_.push_back(std::async(std::launch::async, [filled = std::move(filling_)]() mutable {
            Cut cut;
            cut.block = CutIntoPieces(filled.room.bytes.get(), filled.lengths, filled.firstRecord);
            // The room goes back whole; what lay in it is read no more.
            cut.room = std::move(filled.room);
            return cut;
        }));
    }
    // Blocks cut meanwhile give their rooms back; too many still being cut hold the filling up.
    while (!cutting_.empty() &&
           (cutting_.size() > CutsInFlight ||
            cutting_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
        collect(cutting_.front().get());
        cutting_.pop_front();
    }
    const std::size_t needed = std::max(BlockBytes, size);
    Room room;
    if (!spare_.empty() && needed == BlockBytes) {
        room = std::move(spare_.back());
        spare_.pop_back();
    } else {
        // Small pages: only the first few rooms are fresh, and a fresh huge page costs more
        // than its small ones where the system does not have it at hand (see LargeBufferPages).
        room.bytes = AllocateLargeBuffer(needed, LargeBufferPages::Small);
        room.capacity = needed;
    }
    filling_ = Filled{};
    filling_.room = std::move(room);
    filling_.firstRecord = count_;
    started_ = true;
}

void ParameterTextsBuilder::collect(Cut cut)
{
    blocks_.push_back(std::move(cut.block));
    // Rooms of the usual size serve again; a room made for one long text goes.
    if (cut.room.capacity == BlockBytes)
        spare_.push_back(std::move(cut.room));
}

ParameterTexts ParameterTextsBuilder::Finish()
{
    for (std::future<Cut>& cut : cutting_)
        collect(cut.get());
    cutting_.clear();
    // The last block stays as it came: no more than a few megabytes, and the load's end would
    // wait for its cut.
    if (started_ && !filling_.lengths.empty())
        blocks_.push_back(
            KeepAsTheyCame(std::move(filling_.room.bytes), filling_.lengths, filling_.firstRecord));
    ParameterTexts texts;
    texts.blocks_ = std::move(blocks_);
    texts.count_ = count_;
    blocks_.clear();
    spare_.clear();
    filling_ = Filled{};
    started_ = false;
    count_ = 0;
    appendedBytes_ = 0;
    return texts;
}

} // namespace vantrel
