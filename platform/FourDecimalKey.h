#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace vantrel {

// The sort key of a number with four decimals, kept as the value its text states rather than as
// the text. The text is what PatternText writes for the number with "+0000000000000.0000" (or
// "0000000000000.0000" and a leading "-" when it is negative): the number rounded to four
// decimals, an exact half away from zero. Keys order like the values of their texts, which is how
// the list orders numeric key texts, so a sort on the kept values and a sort on the texts put the
// rows in the same order, ties included.
class FourDecimalKey {
public:
    // The key of a finite number; nothing for an infinite one or NaN, which have no such text.
    static std::optional<FourDecimalKey> Of(double number);

    // The key text, with the separator as the decimal mark ("." when it is empty).
    QString Text(QStringView decimalSeparator) const;
    // The same text written to out, which has room for ShortTextCapacity characters, without
    // making a string: its length, or -1 for a key whose text can be longer (a number of 2^49
    // and more, or a separator of more than one character), which only Text writes.
    static constexpr qsizetype ShortTextCapacity = 24;
    qsizetype WriteShortText(char16_t* out, QStringView decimalSeparator) const;

    // The stored form, for lists that keep keys in their own cells; From gives the key back.
    struct Packed {
        std::uint64_t payload;
        std::int8_t magnitude;
        bool negative;
    };
    Packed Pack() const { return {payload_, magnitude_, negative_}; }
    static FourDecimalKey From(Packed packed)
    {
        return FourDecimalKey(packed.magnitude, packed.payload, packed.negative);
    }

    friend std::strong_ordering operator<=>(const FourDecimalKey& a, const FourDecimalKey& b)
    {
        if (a.magnitude_ != b.magnitude_)
            return a.magnitude_ <=> b.magnitude_;
        return static_cast<std::int64_t>(a.payload_) <=> static_cast<std::int64_t>(b.payload_);
    }
    friend bool operator==(const FourDecimalKey& a, const FourDecimalKey& b)
    {
        return (a <=> b) == std::strong_ordering::equal;
    }

    // An integer that orders keys as they order among themselves, for sorting arrays of them: the
    // magnitude class and the value.
    std::int8_t MagnitudeClass() const { return magnitude_; }
    std::int64_t OrderedValue() const { return static_cast<std::int64_t>(payload_); }

private:
    FourDecimalKey(std::int8_t magnitude, std::uint64_t payload, bool negative)
        : payload_(payload), magnitude_(magnitude), negative_(negative)
    {
    }

    // Class 0: |number| below 2^49, payload the signed count of ten-thousandths of the rounded
    // value. Classes -1 and +1: |number| of 2^49 or more, which has at most three decimals, so
    // that rounding keeps it; payload the number's bit pattern, negated for negative numbers, so
    // that it orders like the number.
    std::uint64_t payload_ = 0;
    std::int8_t magnitude_ = 0;
    // The number was negative: its text starts with "-", also when it rounds to zero.
    bool negative_ = false;
};

} // namespace vantrel
