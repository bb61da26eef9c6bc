#include "report/ReportByteScanner.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

constexpr char Marker[] = "td title=";
constexpr qsizetype MarkerLength = sizeof(Marker) - 1;
// The parameter list starts after the marker and the attribute's opening quote.
constexpr qsizetype ListOffset = MarkerLength + 1;
// The list's last character and the closing quote stand before the ">" that ends the list.
constexpr qsizetype DroppedBeforeTag = 2;
// A closing cell tag, "</td>", is skipped before the next cell's ">" is looked for.
constexpr qsizetype ClosingTagLength = 5;

constexpr int TotalTradesFigure = 1;

// The code page's characters, the byte `from` read as `to`; made once, never changed.
template <char from, char16_t to> const std::array<char16_t, 256>& MarkTurningTable()
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char, 256> bytes{};
        for (std::size_t b = 0; b < bytes.size(); ++b)
            bytes[b] = static_cast<char>(b);
        std::array<char16_t, 256> characters{};
        DecodeCp1251Into(QByteArrayView(bytes.data(), qsizetype(bytes.size())), characters.data());
        characters[static_cast<unsigned char>(from)] = to;
        return characters;
    }();
    return table;
}

} // namespace

FigureMark FigureMarkFor(QStringView decimalSeparator)
{
    if (decimalSeparator == u",")
        return FigureMark::ToComma;
    if (decimalSeparator == u".")
        return FigureMark::ToPoint;
    return FigureMark::Blank;
}

qsizetype ShownFigureLength(QByteArrayView cell, int k, FigureMark mark)
{
    return k != TotalTradesFigure && mark == FigureMark::Blank ? 0 : cell.size();
}

void DecodeShownFigure(QByteArrayView cell, int k, FigureMark mark, char16_t* out)
{
    if (ShownFigureLength(cell, k, mark) == 0)
        return;
    if (k == TotalTradesFigure) {
        DecodeCp1251Into(cell, out);
        return;
    }
    // In one pass: the decimal mark is turned as the byte is decoded, by a table of the code
    // page with the mark changed. A test per byte would guess wrong at every figure's mark.
    const std::array<char16_t, 256>& table =
        mark == FigureMark::ToComma ? MarkTurningTable<'.', u','>() : MarkTurningTable<',', u'.'>();
    for (const char c : cell)
        *out++ = table[static_cast<unsigned char>(c)];
}

qsizetype ReportByteScanner::find(char c, qsizetype from) const
{
    const qsizetype size = bytes_.size();
    if (from >= size)
        return -1;
    // The parameter list's end is a few hundred bytes away: blocks of 16 look at the first few,
    // memchr at the rest.
    constexpr qsizetype kNear = 64;
    const char* const data = bytes_.data();
    const qsizetype nearEnd = std::min(size, from + kNear);
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi8(c);
    for (; i + 16 <= nearEnd; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)); hits != 0)
            return i + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    for (; i < nearEnd; ++i) {
        if (data[i] == c)
            return i;
    }
    if (nearEnd == size)
        return -1;
    const void* at = std::memchr(data + nearEnd, c, std::size_t(size - nearEnd));
    return at == nullptr ? -1 : static_cast<const char*>(at) - data;
}

namespace {

// The cells after the parameter list are short: the places of every "<" and ">" in 64 bytes are
// found at once, as two bit masks, and the searches through the cells read the masks. Near the
// end of the bytes, where 64 do not fit, it searches byte by byte.
class TagBrackets {
public:
    explicit TagBrackets(QByteArrayView bytes) : bytes_(bytes) {}

    // The first c ('<' or '>') at or after from, or -1.
    qsizetype Find(char c, qsizetype from)
    {
        const qsizetype size = bytes_.size();
        while (from < size) {
            if (from < base_ || from >= base_ + kWidth) {
                if (from + kWidth > size)
                    return findByBytes(c, from);
                fill(from);
            }
            const std::uint64_t hits = (c == '<' ? opening_ : closing_) >> (from - base_);
            if (hits != 0)
                return from + __builtin_ctzll(hits);
            from = base_ + kWidth;
        }
        return -1;
    }

private:
    static constexpr qsizetype kWidth = 64;

    void fill(qsizetype base)
    {
        base_ = base;
        opening_ = 0;
        closing_ = 0;
        const char* const at = bytes_.data() + base;
#ifdef __SSE2__
        const __m128i opening = _mm_set1_epi8('<');
        const __m128i closing = _mm_set1_epi8('>');
        for (int k = 0; k < 4; ++k) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
            const auto mask = [&block](__m128i wanted) {
                return std::uint64_t(
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted))));
            };
            opening_ |= mask(opening) << (16 * k);
            closing_ |= mask(closing) << (16 * k);
        }
#else
        for (int k = 0; k < kWidth; ++k) {
            opening_ |= std::uint64_t(at[k] == '<') << k;
            closing_ |= std::uint64_t(at[k] == '>') << k;
        }
#endif
    }

    qsizetype findByBytes(char c, qsizetype from) const
    {
        const void* at = std::memchr(bytes_.data() + from, c, std::size_t(bytes_.size() - from));
        return at == nullptr ? -1 : static_cast<const char*>(at) - bytes_.data();
    }

    QByteArrayView bytes_;
    qsizetype base_ = std::numeric_limits<qsizetype>::min() / 2;
    std::uint64_t opening_ = 0;
    std::uint64_t closing_ = 0;
};

} // namespace

const char* ReportByteScanner::findMarker(qsizetype from) const
{
    const char* at = bytes_.data() + from;
    const char* const end = bytes_.data() + bytes_.size();
#ifdef __SSE2__
    // The marker's first and last characters are compared for 16 places at once, and only the
    // places where both match are compared whole; in a report that is nearly only the marker.
    // The blocks stop where the last character's block would run past the bytes.
    constexpr qsizetype kLast = MarkerLength - 1;
    const __m128i first = _mm_set1_epi8(Marker[0]);
    const __m128i last = _mm_set1_epi8(Marker[kLast]);
    for (; end - at >= kLast + 16; at += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + kLast));
        unsigned candidates = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
        for (; candidates != 0; candidates &= candidates - 1) {
            const char* candidate = at + __builtin_ctz(candidates);
            if (std::memcmp(candidate + 1, Marker + 1, std::size_t(kLast - 1)) == 0)
                return candidate;
        }
    }
#endif
    if (at >= end)
        return nullptr;
    return static_cast<const char*>(
        memmem(at, std::size_t(end - at), Marker, std::size_t(MarkerLength)));
}

std::optional<ReportRowBytes> ReportByteScanner::Next()
{
    if (finished_)
        return std::nullopt;
    // Any failed search ends the scan for good: cursor_ never moves back.
    const auto end = [this]() -> std::optional<ReportRowBytes> {
        finished_ = true;
        return std::nullopt;
    };

    if (cursor_ >= bytes_.size())
        return end();
    const char* found = findMarker(cursor_);
    if (found == nullptr)
        return end();
    const qsizetype marker = found - bytes_.data();
    const qsizetype listStart = marker + ListOffset;
    qsizetype open = find('>', listStart);
    if (open < 0)
        return end();
    TagBrackets brackets(bytes_);
    qsizetype close = brackets.Find('<', open);
    if (close < 0)
        return end();

    // The cells' places first, the row at the end: a row made up front would have its 128 bytes
    // zeroed for every row, only to be overwritten.
    const qsizetype listLength = open - listStart - DroppedBeforeTag;
    const qsizetype passStart = open + 1;
    const qsizetype passLength = close - open - 1;
    constexpr std::size_t figureCount = std::tuple_size_v<decltype(ReportRowBytes::figures)>;
    static_assert(figureCount == 6, "the row is made of six cells below");
    std::array<qsizetype, figureCount> figureStart;
    std::array<qsizetype, figureCount> figureLength;
    for (std::size_t k = 0; k < figureCount; ++k) {
        open = brackets.Find('>', close + ClosingTagLength);
        if (open < 0)
            return end();
        close = brackets.Find('<', open + 1);
        if (close < 0)
            return end();
        figureStart[k] = open + 1;
        figureLength[k] = close - open - 1;
    }
    cursor_ = open;
    const char* const data = bytes_.data();
    const auto cell = [&](std::size_t k) {
        return QByteArrayView(data + figureStart[k], figureLength[k]);
    };
    return ReportRowBytes{QByteArrayView(data + passStart, passLength),
                          {cell(0), cell(1), cell(2), cell(3), cell(4), cell(5)},
                          listLength >= 1 ? QByteArrayView(data + listStart, listLength)
                                          : QByteArrayView()};
}

} // namespace vantrel
