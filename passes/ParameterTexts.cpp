#include "passes/ParameterTexts.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

QString ParameterTexts::Text(std::size_t record) const
{
    if (record >= count_)
        return {};
    const ParameterTextBlock& block = blocks_[BlockOfRecord(blocks_, record)];
    return block.Text(record - block.firstRecord);
}

std::size_t ParameterTexts::StoredBytes() const
{
    std::size_t bytes = blocks_.size() * sizeof(ParameterTextBlock);
    for (const ParameterTextBlock& block : blocks_)
        bytes += block.StoredBytes();
    return bytes;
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
    if (!started_ || filling_.capacity - used_ < size)
        startBlock(size);
    if (size > 0)
        std::memcpy(filling_.room.get() + used_, bytes, size);
    used_ += size;
    filling_.lengths.push_back(std::uint32_t(size) | (wide ? ParameterTextBlock::WideText : 0));
    ++count_;
}

void ParameterTextsBuilder::startBlock(std::size_t size)
{
    if (started_ && !filling_.lengths.empty()) {
        if (!cutters_)
            cutters_ = std::make_unique<ParameterBlockCutters>(CuttingThreads);
        cutters_->Give(std::move(filling_), CutsInFlight);
    }
    if (cutters_)
        collect(cutters_->TakeDone());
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
    filling_ = ParameterBlockCutters::Job{};
    filling_.room = std::move(room.bytes);
    filling_.capacity = room.capacity;
    filling_.firstRecord = count_;
    used_ = 0;
    started_ = true;
}

void ParameterTextsBuilder::collect(std::vector<ParameterBlockCutters::Done> done)
{
    for (ParameterBlockCutters::Done& cut : done) {
        blocks_.push_back(std::move(cut.block));
        // Rooms of the usual size serve again; a room made for one long text goes.
        if (cut.capacity == BlockBytes)
            spare_.push_back({std::move(cut.room), cut.capacity});
    }
}

ParameterTexts ParameterTextsBuilder::Finish()
{
    if (cutters_) {
        collect(cutters_->Finish());
        cutters_.reset();
    }
    // The last block stays as it came: no more than a few megabytes, and the load's end would
    // wait for its cut.
    if (started_ && !filling_.lengths.empty())
        blocks_.push_back(
            KeepAsTheyCame(std::move(filling_.room), filling_.lengths, filling_.firstRecord));
    ParameterTexts texts;
    texts.blocks_ = std::move(blocks_);
    texts.count_ = count_;
    blocks_.clear();
    spare_.clear();
    filling_ = ParameterBlockCutters::Job{};
    used_ = 0;
    started_ = false;
    count_ = 0;
    return texts;
}

} // namespace vantrel
