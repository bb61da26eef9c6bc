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
    const auto value = static_cast<std::int64_t>(payload_);
    const std::uint64_t count = static_cast<std::uint64_t>(value < 0 ? -value : value);
    QString integer = QString::number(count / kScale);
    QString text;
    text.reserve(kPaddedIntegerDigits + 7);
    text.append(negative_ ? u'-' : u'+');
    for (qsizetype i = integer.size(); i < kPaddedIntegerDigits; ++i)
        text.append(u'0');
    text.append(integer);
    if (decimalSeparator.isEmpty())
        text.append(u'.');
    else
        text.append(decimalSeparator);
    const QString fraction = QString::number(count % kScale);
    for (qsizetype i = fraction.size(); i < 4; ++i)
        text.append(u'0');
    text.append(fraction);
    return text;
}

} // namespace vantrel
