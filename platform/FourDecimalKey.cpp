#include "platform/FourDecimalKey.h"

#include "platform/Conversions.h"

#include <bit>
#include <cmath>

namespace vantrel {

namespace {

constexpr double kLargeMagnitude = 0x1p49;
// Below this the product with 10^4 is exact to an eighth, which the fast rounding needs.
constexpr double kFastMagnitude = 0x1p36;
constexpr std::int64_t kScale = 10000;
constexpr int kPaddedIntegerDigits = 13;

QStringView PatternFor(bool negative)
{
    return negative ? QStringView(u"0000000000000.0000") : QStringView(u"+0000000000000.0000");
}

// Ten-thousandths of |number| rounded to nearest, an exact half up, for |number| < 2^36. The
// product is split into its rounded value and the exact error (one fused multiply-add), so the
// decision at the half compares exact quantities.
std::int64_t FastTenThousandths(double magnitude)
{
    const double product = magnitude * static_cast<double>(kScale);
    const double error = std::fma(magnitude, static_cast<double>(kScale), -product);
    const double whole = std::floor(product);
    const double fraction = product - whole; // exact: both lie in one binade or whole is 0
    auto count = static_cast<std::int64_t>(whole);
    // fraction + error decides; |error| < 1/16, so below 1/4 it cannot reach the half. From 1/4
    // on, fraction - 0.5 is exact.
    if (fraction >= 0.25 && fraction - 0.5 >= -error)
        ++count;
    return count;
}

// The same through the key text, for the rare magnitudes where the product is not exact enough.
std::int64_t TextTenThousandths(double magnitude)
{
    const QString text = PatternText(magnitude, u"0000000000000.0000", u".");
    std::int64_t count = 0;
    for (const QChar c : text) {
        if (c.isDigit())
            count = count * 10 + (c.unicode() - u'0');
    }
    return count;
}

} // namespace

std::optional<FourDecimalKey> FourDecimalKey::Of(double number)
{
    if (!std::isfinite(number))
        return std::nullopt;
    number += 0.0; // -0 is zero, with the "+" key of zero
    const bool negative = number < 0;
    const double magnitude = std::fabs(number);
    if (magnitude >= kLargeMagnitude) {
        const auto bits = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(magnitude));
        return FourDecimalKey(negative ? -1 : 1, static_cast<std::uint64_t>(negative ? -bits : bits),
                              negative);
    }
    const std::int64_t count = magnitude < kFastMagnitude ? FastTenThousandths(magnitude)
                                                          : TextTenThousandths(magnitude);
    return FourDecimalKey(0, static_cast<std::uint64_t>(negative ? -count : count), negative);
}

QString FourDecimalKey::Text(QStringView decimalSeparator) const
{
    if (magnitude_ != 0) {
        const auto bits = static_cast<std::int64_t>(payload_);
        const double magnitude = std::bit_cast<double>(static_cast<std::uint64_t>(
            magnitude_ < 0 ? -bits : bits));
        return PatternText(negative_ ? -magnitude : magnitude, PatternFor(negative_),
                           decimalSeparator);
    }
    QString text(ShortTextCapacity + decimalSeparator.size(), Qt::Uninitialized);
    if (const qsizetype length =
            WriteShortText(reinterpret_cast<char16_t*>(text.data()), decimalSeparator);
        length >= 0) {
        text.truncate(length);
        return text;
    }
    // A separator of several characters.
    const QString point = Text(u".");
    const qsizetype at = point.indexOf(u'.');
    return point.left(at) + decimalSeparator.toString() + point.mid(at + 1);
}

qsizetype FourDecimalKey::WriteShortText(char16_t* out, QStringView decimalSeparator) const
{
    if (magnitude_ != 0 || decimalSeparator.size() > 1)
        return -1;
    const auto value = static_cast<std::int64_t>(payload_);
    const std::uint64_t count = static_cast<std::uint64_t>(value < 0 ? -value : value);
    // Below 2^49: at most 15 integer digits, padded to 13; 21 characters in all.
    char16_t digits[20];
    int length = 0;
    for (std::uint64_t integer = count / kScale; integer != 0 || length == 0; integer /= 10)
        digits[length++] = char16_t(u'0' + integer % 10);
    char16_t* at = out;
    *at++ = negative_ ? u'-' : u'+';
    for (int i = length; i < kPaddedIntegerDigits; ++i)
        *at++ = u'0';
    while (length > 0)
        *at++ = digits[--length];
    *at++ = decimalSeparator.isEmpty() ? u'.' : decimalSeparator[0].unicode();
    std::uint64_t fraction = count % kScale;
    for (int i = 3; i >= 0; --i, fraction /= 10)
        at[i] = char16_t(u'0' + fraction % 10);
    at += 4;
    return at - out;
}

} // namespace vantrel
