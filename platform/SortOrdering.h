#pragma once

#include <QStringView>

#include <cstdint>

namespace vantrel {

// The text order in which the list sorts its rows. Texts compare character by character
// (ordinal), except that two texts that are both numeric sort keys (a "+" or "-", digits, and at
// most one "," or "." followed by digits) compare by value, exactly, whatever their lengths: so
// -48,79 sorts below -1 and keys of more than 13 integer digits still sort by value. To keep the
// order a proper total order, the empty text comes first, then every numeric key, then all other
// texts. Gives a negative number, 0 or a positive number, like QString::compare.
int CompareSortTexts(QStringView a, QStringView b);

// Whether the text is a numeric sort key in the sense above.
bool IsNumericSortKey(QStringView text);

// A text classified and, when it is a numeric key, read once, so that sorting many rows does not
// read every key again in each comparison. It refers to the text's characters, which must stay
// in place while it is used.
class SortText {
public:
    explicit SortText(QStringView text);

    bool IsNumeric() const { return kind_ == Kind::Numeric; }

    // A summary of the text's place in the order: two texts whose ranks differ compare as their
    // ranks do; equal ranks leave the order open (CompareSortTexts decides). Most keys of a list
    // differ in it, so a sort seldom needs more than one integer comparison.
    std::uint64_t Rank() const { return rank_; }

    // The same order as CompareSortTexts on the two texts.
    friend int CompareSortTexts(const SortText& a, const SortText& b);

private:
    std::uint64_t numericRank() const;

    enum class Kind : std::uint8_t { Empty, Numeric, Other };

    QStringView text_;
    std::uint64_t rank_ = 0;
    // Of a numeric key: the integer digits without leading zeros and the decimals without
    // trailing zeros, as positions in text_, so that equal values read alike.
    std::int32_t integerBegin_ = 0;
    std::int32_t integerLength_ = 0;
    std::int32_t fractionBegin_ = 0;
    std::int32_t fractionLength_ = 0;
    Kind kind_ = Kind::Empty;
    // -1, 0 or +1; zero has no sign, so that +0 and -0 are equal.
    std::int8_t sign_ = 0;
};

int CompareSortTexts(const SortText& a, const SortText& b);

} // namespace vantrel
