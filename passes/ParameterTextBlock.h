#pragma once

#include "platform/LargeBuffer.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

// The texts of the records from firstRecord on, in one of two forms. starts holds one entry per
// record and one more that ends the last: where its pieces (or its bytes) begin, the top bit set
// for a text kept as UTF-16 code units rather than Windows-1251 bytes.
struct ParameterTextBlock {
    static constexpr std::uint32_t WideText = std::uint32_t(1) << 31;

    std::size_t firstRecord = 0;
    std::vector<std::uint32_t> starts;
    bool pieces = false;
    // Pieces: the numbers of each record's pieces, in 16 bits while a block has no more than
    // 65,536 distinct pieces (else in 32); the pieces' bytes one after the other and where each
    // one ends.
    std::vector<std::uint16_t> narrowCodes;
    std::vector<std::uint32_t> wideCodes;
    std::vector<char> pieceBytes;
    std::vector<std::uint32_t> pieceEnds;
    // Bytes: the texts as they came, in a copy of their own or in the room they were given in.
    std::vector<char> bytes;
    LargeBufferBytes room;
    const char* raw = nullptr;

    // Record i of the block's text (i below the block's records).
    QString Text(std::size_t i) const;
    // Whether record i's text is kept as Windows-1251 pieces of the block, which ForEachPiece
    // reads; else Text is the way to it.
    bool InPieces(std::size_t i) const { return pieces && (starts[i] & WideText) == 0; }
    // How many pieces record i's text has, and calls visit(number) for each in order; InPieces(i)
    // holds.
    template <typename Visit> void ForEachPiece(std::size_t i, const Visit& visit) const
    {
        const std::uint32_t begin = starts[i] & ~WideText;
        const std::uint32_t end = starts[i + 1] & ~WideText;
        if (narrowCodes.empty() && !wideCodes.empty()) {
            for (std::uint32_t k = begin; k < end; ++k)
                visit(wideCodes[k]);
        } else {
            for (std::uint32_t k = begin; k < end; ++k)
                visit(std::uint32_t(narrowCodes[k]));
        }
    }
    std::uint32_t PiecesOf(std::size_t i) const
    {
        return (starts[i + 1] & ~WideText) - (starts[i] & ~WideText);
    }
    // A piece's bytes, the ";" it was cut before included.
    QByteArrayView Piece(std::uint32_t number) const
    {
        const std::uint32_t begin = number == 0 ? 0 : pieceEnds[number - 1];
        return {pieceBytes.data() + begin, qsizetype(pieceEnds[number] - begin)};
    }
    std::size_t PieceCount() const { return pieceEnds.size(); }
    std::size_t Records() const { return starts.empty() ? 0 : starts.size() - 1; }
    std::size_t StoredBytes() const;
};

// Among blocks in record order, the one holding the record: the last whose first record is not
// past it (the first block for a record before every block's); blocks must not be empty.
std::size_t BlockOfRecord(const std::vector<ParameterTextBlock>& blocks, std::size_t record);

// The block of texts lying one after the other from `bytes`, lengths[i] bytes record i's
// (ParameterTextBlock::WideText set for UTF-16 code units), in pieces where they take less room
// that way, else as bytes. Lengths stay below 2 GiB.
ParameterTextBlock CutIntoPieces(const char* bytes, const std::vector<std::uint32_t>& lengths,
                                 std::size_t firstRecord);
// The same block kept as it came, in the room it lies in, which the block takes over: for the
// last block of a load, which the load would otherwise wait for.
ParameterTextBlock KeepAsTheyCame(LargeBufferBytes room, const std::vector<std::uint32_t>& lengths,
                                  std::size_t firstRecord);

} // namespace vantrel
