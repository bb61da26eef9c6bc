#pragma once

#include "passes/ParameterBlockCutters.h"
#include "passes/ParameterTextBlock.h"
#include "platform/LargeBuffer.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel {

// The parameter texts of a load's records ("TakeProfit=345; StopLoss=304; ..."), each record's
// text its own, kept in a fraction of their bytes: a million passes' texts are over a hundred
// megabytes as written, and almost all of it repeats. Every text is cut into pieces before each
// ";" (so "A=1; B=2" is "A=1", "; B=2": an input each), and the records of a block keep each
// distinct piece once and per record the numbers of its pieces; an optimization's inputs take
// few values each. A block whose pieces would take no less room than its bytes keeps the bytes,
// as does the last block of a load. Either way a text comes back byte for byte, whatever it
// holds. Made by a ParameterTextsBuilder and never changed after, so any number of threads may
// read one at a time.
class ParameterTexts {
public:
    // The record's text; the empty text for a record past the last.
    QString Text(std::size_t record) const;
    std::size_t Count() const { return count_; }
    // The blocks the texts are kept in, in record order, for readers that take the pieces as
    // they are kept.
    const std::vector<ParameterTextBlock>& Blocks() const { return blocks_; }
    // The bytes the texts take, for the memory budget.
    std::size_t StoredBytes() const;

private:
    friend class ParameterTextsBuilder;

    std::vector<ParameterTextBlock> blocks_;
    std::size_t count_ = 0;
};

// Makes ParameterTexts text by text, in record order. Texts are copied into a block of a few
// megabytes; a full block is cut into pieces on another thread while the next one fills, and its
// memory is used again for a later block, so a long load touches little fresh memory.
class ParameterTextsBuilder {
public:
    ParameterTextsBuilder() = default;
    ParameterTextsBuilder(const ParameterTextsBuilder&) = delete;
    ParameterTextsBuilder& operator=(const ParameterTextsBuilder&) = delete;
    ~ParameterTextsBuilder() = default;

    // The next record's text as Windows-1251 bytes, or as UTF-16 code units.
    void Append(QByteArrayView cp1251);
    void AppendWide(QStringView text);
    std::size_t Count() const { return count_; }

    // The texts appended; the builder is empty after.
    ParameterTexts Finish();

private:
    // Memory for a block's texts as they come.
    struct Room {
        LargeBufferBytes bytes;
        std::size_t capacity = 0;
    };

    void append(const char* bytes, std::size_t size, bool wide);
    // Hands the filling block to the cutters and starts another with room for at least `size`
    // bytes: the room of a block cut meanwhile where there is one, else fresh.
    void startBlock(std::size_t size);
    void collect(std::vector<ParameterBlockCutters::Done> done);

    static constexpr std::size_t BlockBytes = std::size_t(2) << 20;
    // Blocks waiting or being cut at once: past this many the filling waits, which bounds the
    // memory they hold.
    static constexpr std::size_t CutsInFlight = 6;
    static constexpr std::size_t CuttingThreads = 2;

    ParameterBlockCutters::Job filling_;
    std::size_t used_ = 0;
    bool started_ = false;
    // Made with the first full block, for the rest of the load.
    std::unique_ptr<ParameterBlockCutters> cutters_;
    std::vector<ParameterTextBlock> blocks_;
    // Rooms of blocks cut, for the blocks to come.
    std::vector<Room> spare_;
    std::size_t count_ = 0;
};

} // namespace vantrel
