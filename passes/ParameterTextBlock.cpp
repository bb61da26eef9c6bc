#include "passes/ParameterTextBlock.h"

#include "platform/Cp1251.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

constexpr std::uint32_t PositionBits = ~ParameterTextBlock::WideText;

template <typename Word> Word Load(const char* at)
{
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// A hash of a piece's bytes, by fixed-size loads only: pieces are short, and a copy of a
// variable size would be a call. The last word overlaps the one before when the size is no
// multiple of eight, which is the same for the same bytes.
inline std::uint64_t HashOf(const char* bytes, std::uint32_t size)
{
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash = (hash << 29) | (hash >> 35);
    };
    if (size >= 8) {
        for (std::uint32_t at = 0; at + 8 < size; at += 8)
            mix(Load<std::uint64_t>(bytes + at));
        mix(Load<std::uint64_t>(bytes + size - 8));
    } else if (size >= 4) {
        mix(std::uint64_t(Load<std::uint32_t>(bytes)) << 32 |
            Load<std::uint32_t>(bytes + size - 4));
    } else if (size > 0) {
        mix(std::uint64_t(std::uint8_t(bytes[0])) << 16 |
            std::uint64_t(std::uint8_t(bytes[size / 2])) << 8 | std::uint8_t(bytes[size - 1]));
    }
    // Every bit of the words into the low ones, which place a piece in the table: pieces of one
    // input differ only in their last bytes, which the products carry into the high bits alone.
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return hash;
}

// Whether two pieces of one size have the same bytes, by the same loads as HashOf.
inline bool SameBytes(const char* a, const char* b, std::uint32_t size)
{
    if (size >= 8) {
        for (std::uint32_t at = 0; at + 8 < size; at += 8) {
            if (Load<std::uint64_t>(a + at) != Load<std::uint64_t>(b + at))
                return false;
        }
        return Load<std::uint64_t>(a + size - 8) == Load<std::uint64_t>(b + size - 8);
    }
    if (size >= 4) {
        return Load<std::uint32_t>(a) == Load<std::uint32_t>(b) &&
               Load<std::uint32_t>(a + size - 4) == Load<std::uint32_t>(b + size - 4);
    }
    for (std::uint32_t at = 0; at < size; ++at) {
        if (a[at] != b[at])
            return false;
    }
    return true;
}

// Calls found(at) for the place of every ";" of the text, in order. Sixteen bytes at a time
// where the processor has the instructions: a byte at a time, every separator would be a branch
// mispredicted.
template <typename Found>
void ForEachSemicolon(const char* text, std::uint32_t size, const Found& found)
{
    std::uint32_t at = 0;
#ifdef __SSE2__
    const __m128i semicolon = _mm_set1_epi8(';');
    for (; at + 16 <= size; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        auto marks = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, semicolon)));
        while (marks != 0) {
            found(at + unsigned(__builtin_ctz(marks)));
            marks &= marks - 1;
        }
    }
#endif
    for (; at < size; ++at) {
        if (text[at] == ';')
            found(at);
    }
}

// The distinct pieces of one block, numbered from 0 in the order first met: an open table of
// their numbers, probed linearly.
class PieceTable {
public:
    explicit PieceTable(std::size_t expected)
    {
        std::size_t places = 1024;
        while (places < expected * 2)
            places *= 2;
        places_.assign(places, Free);
    }

    // The number of the piece, whose hash is given, numbered anew when first met.
    std::uint32_t Number(const char* piece, std::uint32_t size, std::uint64_t hash)
    {
        std::size_t at = std::size_t(hash) & (places_.size() - 1);
        while (places_[at] != Free) {
            if (Is(places_[at], piece, size, hash))
                return places_[at];
            at = (at + 1) & (places_.size() - 1);
        }
        const auto number = std::uint32_t(ends.size());
        bytes.insert(bytes.end(), piece, piece + size);
        ends.push_back(std::uint32_t(bytes.size()));
        hashes_.push_back(std::uint32_t(hash));
        places_[at] = number;
        if (ends.size() * 2 > places_.size())
            grow();
        return number;
    }

    bool Is(std::uint32_t number, const char* piece, std::uint32_t size) const
    {
        const std::uint32_t begin = number == 0 ? 0 : ends[number - 1];
        return ends[number] - begin == size && SameBytes(bytes.data() + begin, piece, size);
    }
    // The same, the piece's hash given: most pieces that differ differ in it.
    bool Is(std::uint32_t number, const char* piece, std::uint32_t size, std::uint64_t hash) const
    {
        return hashes_[number] == std::uint32_t(hash) && Is(number, piece, size);
    }

    std::vector<char> bytes;
    std::vector<std::uint32_t> ends;

private:
    static constexpr std::uint32_t Free = std::numeric_limits<std::uint32_t>::max();

    void grow()
    {
        std::vector<std::uint32_t> places(places_.size() * 2, Free);
        // The places stay below 2^32, so the low half of a hash places a piece.
        for (std::uint32_t number = 0; number < ends.size(); ++number) {
            std::size_t at = std::size_t(hashes_[number]) & (places.size() - 1);
            while (places[at] != Free)
                at = (at + 1) & (places.size() - 1);
            places[at] = number;
        }
        places_.swap(places);
    }

    std::vector<std::uint32_t> places_;
    std::vector<std::uint32_t> hashes_; // the low half of each piece's hash
};

// The numbers of a block's pieces in the order of its texts: 16 bits each until a number needs
// more, 32 from then on.
class PieceCodes {
public:
    explicit PieceCodes(std::size_t expected) { narrow_.reserve(expected); }
    std::size_t Size() const { return wide_ ? wideCodes_.size() : narrow_.size(); }
    std::uint32_t operator[](std::size_t i) const { return wide_ ? wideCodes_[i] : narrow_[i]; }
    void Push(std::uint32_t code)
    {
        if (!wide_ && code <= std::numeric_limits<std::uint16_t>::max()) [[likely]]
            narrow_.push_back(std::uint16_t(code));
        else
            pushWide(code);
    }
    std::size_t Bytes() const
    {
        return wide_ ? wideCodes_.size() * sizeof(std::uint32_t)
                     : narrow_.size() * sizeof(std::uint16_t);
    }
    void MoveInto(ParameterTextBlock& block)
    {
        narrow_.shrink_to_fit();
        wideCodes_.shrink_to_fit();
        block.narrowCodes = std::move(narrow_);
        block.wideCodes = std::move(wideCodes_);
    }

private:
    [[gnu::noinline]] void pushWide(std::uint32_t code)
    {
        if (!wide_) {
            wideCodes_.reserve(narrow_.capacity());
            wideCodes_.assign(narrow_.begin(), narrow_.end());
            std::vector<std::uint16_t>().swap(narrow_);
            wide_ = true;
        }
        wideCodes_.push_back(code);
    }

    bool wide_ = false;
    std::vector<std::uint16_t> narrow_;
    std::vector<std::uint32_t> wideCodes_;
};

template <typename Code>
std::size_t PiecesLength(const Code* codes, std::size_t count,
                         const std::vector<std::uint32_t>& ends)
{
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t piece = codes[i];
        length += ends[piece] - (piece == 0 ? 0 : ends[piece - 1]);
    }
    return length;
}

template <typename Code>
QString PiecesText(const Code* codes, std::size_t count, bool wide, const ParameterTextBlock& block)
{
    const std::vector<std::uint32_t>& ends = block.pieceEnds;
    const std::size_t bytes = PiecesLength(codes, count, ends);
    QString text(qsizetype(wide ? bytes / sizeof(char16_t) : bytes), Qt::Uninitialized);
    auto* out = reinterpret_cast<char*>(text.data());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t piece = codes[i];
        const std::uint32_t begin = piece == 0 ? 0 : ends[piece - 1];
        const std::uint32_t size = ends[piece] - begin;
        const char* from = block.pieceBytes.data() + begin;
        if (wide) {
            std::memcpy(out, from, size);
            out += size;
        } else {
            DecodeCp1251Into(QByteArrayView(from, size), reinterpret_cast<char16_t*>(out));
            out += std::size_t(size) * sizeof(char16_t);
        }
    }
    return text;
}

// Where each text begins among the texts one after the other, and where the last one ends.
void ByteStarts(const std::vector<std::uint32_t>& lengths, std::vector<std::uint32_t>& starts)
{
    starts.reserve(lengths.size() + 1);
    std::uint32_t at = 0;
    for (const std::uint32_t length : lengths) {
        starts.push_back(at | (length & ParameterTextBlock::WideText));
        at += length & PositionBits;
    }
    starts.push_back(at);
}

} // namespace

QString ParameterTextBlock::Text(std::size_t i) const
{
    const bool wide = (starts[i] & WideText) != 0;
    const std::uint32_t begin = starts[i] & PositionBits;
    const std::uint32_t end = starts[i + 1] & PositionBits;
    if (pieces) {
        return narrowCodes.empty() && !wideCodes.empty()
                   ? PiecesText(wideCodes.data() + begin, end - begin, wide, *this)
                   : PiecesText(narrowCodes.data() + begin, end - begin, wide, *this);
    }
    if (begin == end)
        return {};
    const QByteArrayView text(raw + begin, end - begin);
    if (!wide)
        return DecodeCp1251(text);
    QString units(text.size() / qsizetype(sizeof(char16_t)), Qt::Uninitialized);
    std::memcpy(units.data(), text.data(), std::size_t(units.size()) * sizeof(char16_t));
    return units;
}

std::size_t ParameterTextBlock::StoredBytes() const
{
    return starts.size() * sizeof(std::uint32_t) + narrowCodes.size() * sizeof(std::uint16_t) +
           wideCodes.size() * sizeof(std::uint32_t) + pieceBytes.size() +
           pieceEnds.size() * sizeof(std::uint32_t) + bytes.size() +
           (room && !starts.empty() ? starts.back() & PositionBits : 0);
}

std::size_t BlockOfRecord(const std::vector<ParameterTextBlock>& blocks, std::size_t record)
{
    const auto after = std::upper_bound(
        blocks.begin(), blocks.end(), record,
        [](std::size_t r, const ParameterTextBlock& block) { return r < block.firstRecord; });
    return after == blocks.begin() ? 0 : std::size_t(after - blocks.begin()) - 1;
}

ParameterTextBlock CutIntoPieces(const char* bytes, const std::vector<std::uint32_t>& lengths,
                                 std::size_t firstRecord)
{
    ParameterTextBlock block;
    block.firstRecord = firstRecord;
    const std::size_t records = lengths.size();
    block.starts.reserve(records + 1);
    std::size_t total = 0;
    for (const std::uint32_t length : lengths)
        total += length & PositionBits;

    // About one piece in twelve bytes: names and their values are short.
    PieceCodes codes(total / 12 + records);
    PieceTable table(1024);
    std::size_t previousFirst = 0; // the previous record's first piece in codes
    std::size_t previousCount = 0;
    const char* text = bytes;
    for (const std::uint32_t length : lengths) {
        const std::size_t first = codes.Size();
        const std::uint32_t wide = length & ParameterTextBlock::WideText;
        const std::uint32_t size = length & PositionBits;
        block.starts.push_back(std::uint32_t(first) | wide);
        // Texts of one optimization name the same inputs in the same order, and a value often
        // stays: the previous record's piece in the same place is tried before the table.
        const auto add = [&](const char* piece, std::uint32_t pieceSize) {
            const std::uint64_t hash = HashOf(piece, pieceSize);
            const std::size_t place = codes.Size() - first;
            if (place < previousCount) {
                const std::uint32_t guess = codes[previousFirst + place];
                if (table.Is(guess, piece, pieceSize, hash)) {
                    codes.Push(guess);
                    return;
                }
            }
            codes.Push(table.Number(piece, pieceSize, hash));
        };
        if (wide != 0) {
            if (size > 0)
                add(text, size);
        } else {
            // A piece begins at each ";": an input's name and value, with the separator before.
            std::uint32_t pieceStart = 0;
            ForEachSemicolon(text, size, [&](std::uint32_t at) {
                if (at > pieceStart) {
                    add(text + pieceStart, at - pieceStart);
                    pieceStart = at;
                }
            });
            if (pieceStart < size)
                add(text + pieceStart, size - pieceStart);
        }
        previousFirst = first;
        previousCount = codes.Size() - first;
        text += size;
    }

    const std::size_t asPieces =
        codes.Bytes() + table.bytes.size() + table.ends.size() * sizeof(std::uint32_t);
    if (asPieces < total && codes.Size() < PositionBits) {
        block.pieces = true;
        block.starts.push_back(std::uint32_t(codes.Size()));
        codes.MoveInto(block);
        block.pieceBytes = std::move(table.bytes);
        block.pieceBytes.shrink_to_fit();
        block.pieceEnds = std::move(table.ends);
        block.pieceEnds.shrink_to_fit();
        return block;
    }
    // Texts that repeat too little to gain from pieces are kept as they came.
    block.starts.clear();
    ByteStarts(lengths, block.starts);
    block.bytes.assign(bytes, bytes + total);
    block.raw = block.bytes.data();
    return block;
}

ParameterTextBlock KeepAsTheyCame(LargeBufferBytes room, const std::vector<std::uint32_t>& lengths,
                                  std::size_t firstRecord)
{
    ParameterTextBlock block;
    block.firstRecord = firstRecord;
    ByteStarts(lengths, block.starts);
    block.room = std::move(room);
    block.raw = block.room.get();
    return block;
}

} // namespace vantrel
