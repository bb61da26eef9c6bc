#include "platform/SortOrdering.h"

#include <algorithm>
#include <limits>

namespace vantrel {

namespace {

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Compares two runs of digits of the same length; digits are ASCII, so their code order is their
// value order.
int CompareDigits(const QChar* a, const QChar* b, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        if (a[i] != b[i]) {
            return a[i].unicode() < b[i].unicode() ? -1 : 1;
        }
    }
    return 0;
}

// Ranks: the group in the top two bits (empty, numeric, other), then within the group a value
// that never decreases along the order.
constexpr std::uint64_t NumericGroup = std::uint64_t{1} << 62;
constexpr std::uint64_t OtherGroup = std::uint64_t{2} << 62;
constexpr std::uint64_t ZeroRank = std::uint64_t{1} << 61;
// Magnitudes with this many integer digits or more all share one rank.
constexpr std::int32_t LongestRankedInteger = 15;
constexpr int RankedDigits = 13;

// The first three characters, a missing one counting as the lowest.
std::uint64_t TextRank(QStringView text)
{
    std::uint64_t rank = 0;
    for (qsizetype i = 0; i < 3; ++i) {
        rank = (rank << 16) | (i < text.size() ? text[i].unicode() : 0u);
    }
    return OtherGroup | rank;
}

} // namespace

SortText::SortText(QStringView text) : text_(text)
{
    const qsizetype length = text.size();
    if (length == 0) {
        return;
    }
    kind_ = Kind::Other;
    rank_ = TextRank(text);
    if (length > std::numeric_limits<std::int32_t>::max()) {
        return;
    }
    const QChar first = text[0];
    if (first != u'+' && first != u'-') {
        return;
    }
    qsizetype at = 1;
    const qsizetype integerStart = at;
    while (at < length && IsDigit(text[at])) {
        ++at;
    }
    const qsizetype integerEnd = at;
    if (integerEnd == integerStart) {
        return;
    }
    qsizetype fractionStart = at;
    qsizetype fractionEnd = at;
    if (at < length) {
        if (text[at] != u',' && text[at] != u'.') {
            return;
        }
        fractionStart = ++at;
        while (at < length && IsDigit(text[at])) {
            ++at;
        }
        fractionEnd = at;
        if (fractionEnd == fractionStart || at != length) {
            return;
        }
    }

    qsizetype integerBegin = integerStart;
    while (integerBegin < integerEnd && text[integerBegin] == u'0') {
        ++integerBegin;
    }
    qsizetype fractionLast = fractionEnd;
    while (fractionLast > fractionStart && text[fractionLast - 1] == u'0') {
        --fractionLast;
    }
    kind_ = Kind::Numeric;
    integerBegin_ = static_cast<std::int32_t>(integerBegin);
    integerLength_ = static_cast<std::int32_t>(integerEnd - integerBegin);
    fractionBegin_ = static_cast<std::int32_t>(fractionStart);
    fractionLength_ = static_cast<std::int32_t>(fractionLast - fractionStart);
    if (integerLength_ != 0 || fractionLength_ != 0) {
        sign_ = first == u'-' ? -1 : 1;
    }
    rank_ = NumericGroup | numericRank();
}

std::uint64_t SortText::numericRank() const
{
    if (sign_ == 0) {
        return ZeroRank;
    }
    // The magnitude: its count of integer digits, then its first significant digits (integer
    // digits, then decimals, zero-filled) four bits each, which all stays below 2^60.
    std::uint64_t magnitude = 0;
    if (integerLength_ < LongestRankedInteger) {
        magnitude = static_cast<std::uint64_t>(integerLength_);
        const QChar* integer = text_.data() + integerBegin_;
        const QChar* fraction = text_.data() + fractionBegin_;
        for (int i = 0; i < RankedDigits; ++i) {
            std::uint64_t digit = 0;
            if (i < integerLength_) {
                digit = integer[i].unicode() - u'0';
            } else if (i - integerLength_ < fractionLength_) {
                digit = fraction[i - integerLength_].unicode() - u'0';
            }
            magnitude = (magnitude << 4) | digit;
        }
    } else {
        magnitude = static_cast<std::uint64_t>(LongestRankedInteger) << (4 * RankedDigits);
    }
    return sign_ > 0 ? ZeroRank + 1 + magnitude : ZeroRank - 1 - magnitude;
}

int CompareSortTexts(const SortText& a, const SortText& b)
{
    if (a.rank_ != b.rank_) {
        return a.rank_ < b.rank_ ? -1 : 1;
    }
    if (a.kind_ != b.kind_) {
        return a.kind_ < b.kind_ ? -1 : 1;
    }
    switch (a.kind_) {
    case SortText::Kind::Empty:
        return 0;
    case SortText::Kind::Other:
        return Sign(a.text_.compare(b.text_, Qt::CaseSensitive));
    case SortText::Kind::Numeric:
        break;
    }
    if (a.sign_ != b.sign_) {
        return a.sign_ < b.sign_ ? -1 : 1;
    }
    if (a.sign_ == 0) {
        return 0;
    }
    // Magnitudes: without leading zeros, more integer digits is more; then digit by digit; then
    // the decimals, which without trailing zeros compare as texts (a shorter run that is a
    // prefix of the other is the smaller value).
    int magnitude = 0;
    if (a.integerLength_ != b.integerLength_) {
        magnitude = a.integerLength_ < b.integerLength_ ? -1 : 1;
    } else {
        magnitude = CompareDigits(a.text_.data() + a.integerBegin_,
                                  b.text_.data() + b.integerBegin_, a.integerLength_);
    }
    if (magnitude == 0) {
        const std::int32_t common = std::min(a.fractionLength_, b.fractionLength_);
        magnitude = CompareDigits(a.text_.data() + a.fractionBegin_,
                                  b.text_.data() + b.fractionBegin_, common);
        if (magnitude == 0 && a.fractionLength_ != b.fractionLength_) {
            magnitude = a.fractionLength_ < b.fractionLength_ ? -1 : 1;
        }
    }
    return a.sign_ < 0 ? -magnitude : magnitude;
}

int CompareSortTexts(QStringView a, QStringView b)
{
    return CompareSortTexts(SortText(a), SortText(b));
}

bool IsNumericSortKey(QStringView text)
{
    return SortText(text).IsNumeric();
}

} // namespace vantrel
