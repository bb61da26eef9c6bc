#include "platform/Conversions.h"

#include <QDate>
#include <QTime>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <system_error>

namespace vantrel {

namespace {

// ---------------------------------------------------------------------------------------------
// Numbers read from text

constexpr QChar kBlank = u' ';

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QStringView WithoutOuterBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == kBlank)
        ++begin;
    while (end > begin && text[end - 1] == kBlank)
        --end;
    return text.sliced(begin, end - begin);
}

// The parts of a number as they stand in the text; the syntax is checked by the caller.
struct NumberParts {
    bool negative = false;
    QStringView integerDigits;
    QStringView fractionDigits;
    bool exponentNegative = false;
    QStringView exponentDigits;
};

// Reads a run of ASCII digits starting at `pos` and moves `pos` past it.
QStringView TakeDigits(QStringView text, qsizetype& pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && IsDigit(text[pos]))
        ++pos;
    return text.sliced(start, pos - start);
}

bool TakeSign(QStringView text, qsizetype& pos)
{
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        return text[pos++] == u'-';
    return false;
}

// An "e" or "E" with an optional sign and at least one digit; `pos` stays put when there is none.
bool TakeExponent(QStringView text, qsizetype& pos, NumberParts& parts)
{
    if (pos >= text.size() || (text[pos] != u'e' && text[pos] != u'E'))
        return false;
    qsizetype p = pos + 1;
    const bool negative = TakeSign(text, p);
    const QStringView digits = TakeDigits(text, p);
    if (digits.isEmpty())
        return false;
    parts.exponentNegative = negative;
    parts.exponentDigits = digits;
    pos = p;
    return true;
}

// The power of ten of the number's leading significant digit, counted so that 0.5 gives 0 and
// 5 gives 1; only asked for numbers that have a non-zero digit.
long long DecimalOrder(const NumberParts& parts)
{
    constexpr long long kSaturation = 1'000'000'000;
    long long exponent = 0;
    for (const QChar c : parts.exponentDigits)
        exponent = std::min(kSaturation, exponent * 10 + (c.unicode() - u'0'));
    if (parts.exponentNegative)
        exponent = -exponent;

    qsizetype leading = 0;
    while (leading < parts.integerDigits.size() && parts.integerDigits[leading] == u'0')
        ++leading;
    if (leading < parts.integerDigits.size())
        return (parts.integerDigits.size() - leading) + exponent;
    leading = 0;
    while (leading < parts.fractionDigits.size() && parts.fractionDigits[leading] == u'0')
        ++leading;
    return exponent - leading;
}

enum class Overflow { Fails, GivesInfinity };

// Converts checked parts with the C locale's rules, so the user's locale cannot leak in.
// Values too small for a double become zero.
std::optional<double> ToDouble(const NumberParts& parts, Overflow overflow)
{
    // Plain decimals of up to 15 significant digits, the figures of every report: digits and
    // power of ten are exact doubles, so one division rounds correctly, as the full conversion
    // below does, only faster.
    constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (parts.exponentDigits.isEmpty() &&
        parts.integerDigits.size() + parts.fractionDigits.size() <= 18 &&
        parts.fractionDigits.size() < qsizetype(std::size(kPowersOfTen))) {
        std::uint64_t mantissa = 0;
        for (const QChar c : parts.integerDigits)
            mantissa = mantissa * 10 + (c.unicode() - u'0');
        for (const QChar c : parts.fractionDigits)
            mantissa = mantissa * 10 + (c.unicode() - u'0');
        if (mantissa < (std::uint64_t(1) << 53)) {
            const double magnitude =
                static_cast<double>(mantissa) / kPowersOfTen[parts.fractionDigits.size()];
            return parts.negative ? -magnitude : magnitude;
        }
    }

    // A usual number fits the stack buffer; only absurdly long digit runs go to the heap.
    QVarLengthArray<char, 64> buffer;
    const auto append = [&buffer](QStringView digits) {
        for (const QChar c : digits)
            buffer.append(static_cast<char>(c.unicode()));
    };
    if (parts.negative)
        buffer.append('-');
    if (parts.integerDigits.isEmpty())
        buffer.append('0');
    append(parts.integerDigits);
    if (!parts.fractionDigits.isEmpty()) {
        buffer.append('.');
        append(parts.fractionDigits);
    }
    if (!parts.exponentDigits.isEmpty()) {
        buffer.append('e');
        if (parts.exponentNegative)
            buffer.append('-');
        append(parts.exponentDigits);
    }

    double value = 0;
    const char* const end = buffer.data() + buffer.size();
    const auto [ptr, error] = std::from_chars(buffer.data(), end, value);
    if (error == std::errc() && ptr == end)
        return value;
    if (error != std::errc::result_out_of_range)
        return std::nullopt;
    if (DecimalOrder(parts) <= 0)
        return parts.negative ? -0.0 : 0.0;
    if (overflow == Overflow::Fails)
        return std::nullopt;
    return parts.negative ? -std::numeric_limits<double>::infinity()
                          : std::numeric_limits<double>::infinity();
}

// ---------------------------------------------------------------------------------------------
// Numbers written by a pattern

// One more unit in the last place of a digit text that may hold a "." (which a carry skips).
void IncrementDecimal(QVarLengthArray<char, 64>& digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] == '.')
            continue;
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// |x| with exactly `decimals` decimals, an exact half rounded away from zero. The plain fixed
// conversion rounds the binary value correctly but sends exact halves to the even digit; an
// exact half at that place is a value whose lowest set bit is 2^-(decimals + 1).
QVarLengthArray<char, 64> FixedDigits(double magnitude, int decimals)
{
    const double scaled = std::ldexp(magnitude, decimals + 1);
    const bool exactHalf =
        scaled < 0x1p53 && std::floor(scaled) == scaled && std::fmod(scaled, 2.0) == 1.0;
    const int precision = exactHalf ? decimals + 1 : decimals;
    QVarLengthArray<char, 64> digits(64);
    auto result = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude,
                                std::chars_format::fixed, precision);
    if (result.ec == std::errc::value_too_large) {
        // Room for the 309 integer digits of the largest double, the point and the decimals.
        digits.resize(std::numeric_limits<double>::max_exponent10 + precision + 3);
        result = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude,
                               std::chars_format::fixed, precision);
    }
    digits.resize(result.ptr - digits.data());
    if (exactHalf) {
        digits.removeLast(); // the "5" of the half
        if (decimals == 0)
            digits.removeLast(); // and the "." before it
        IncrementDecimal(digits);
    }
    return digits;
}

void AppendSeparator(QString& out, QStringView decimalSeparator)
{
    if (decimalSeparator.isEmpty())
        out.append(u'.');
    else
        out.append(decimalSeparator);
}

// ---------------------------------------------------------------------------------------------
// Dates and times read from text

struct DateAndTime {
    QDate date;
    QTime time;
};

// A time without a date stands on the day that date-time values count from.
QDate DayZero()
{
    return QDate(1899, 12, 30);
}

bool TakeNumber(QStringView text, qsizetype& pos, qsizetype minDigits, qsizetype maxDigits,
                int& value)
{
    qsizetype p = pos;
    const QStringView digits = TakeDigits(text, p);
    if (digits.size() < minDigits || digits.size() > maxDigits)
        return false;
    value = 0;
    for (const QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    pos = p;
    return true;
}

bool TakeChar(QStringView text, qsizetype& pos, QChar c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// yyyy-mm-dd, dd.mm.yyyy or dd/mm/yyyy.
std::optional<QDate> TakeDate(QStringView text, qsizetype& pos)
{
    qsizetype p = pos;
    int first = 0;
    int month = 0;
    int last = 0;
    if (TakeNumber(text, p, 4, 4, first)) {
        if (!TakeChar(text, p, u'-') || !TakeNumber(text, p, 1, 2, month) ||
            !TakeChar(text, p, u'-') || !TakeNumber(text, p, 1, 2, last))
            return std::nullopt;
        pos = p;
        return QDate(first, month, last);
    }
    if (!TakeNumber(text, p, 1, 2, first) || p >= text.size())
        return std::nullopt;
    const QChar separator = text[p];
    if (separator != u'.' && separator != u'/')
        return std::nullopt;
    ++p;
    if (!TakeNumber(text, p, 1, 2, month) || !TakeChar(text, p, separator) ||
        !TakeNumber(text, p, 4, 4, last))
        return std::nullopt;
    pos = p;
    return QDate(last, month, first);
}

// hh:mm or hh:mm:ss.
std::optional<QTime> TakeTime(QStringView text, qsizetype& pos)
{
    qsizetype p = pos;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!TakeNumber(text, p, 1, 2, hour) || !TakeChar(text, p, u':') ||
        !TakeNumber(text, p, 1, 2, minute))
        return std::nullopt;
    if (TakeChar(text, p, u':') && !TakeNumber(text, p, 1, 2, second))
        return std::nullopt;
    pos = p;
    return QTime(hour, minute, second);
}

std::optional<DateAndTime> ParseDateAndTime(QStringView text)
{
    const QStringView t = WithoutOuterBlanks(text);
    qsizetype pos = 0;
    DateAndTime result{DayZero(), QTime(0, 0)};
    if (const auto date = TakeDate(t, pos)) {
        result.date = *date;
        if (pos < t.size()) {
            if (!TakeChar(t, pos, kBlank))
                return std::nullopt;
            while (TakeChar(t, pos, kBlank)) {
            }
            const auto time = TakeTime(t, pos);
            if (!time)
                return std::nullopt;
            result.time = *time;
        }
    } else if (const auto time = TakeTime(t, pos)) {
        result.time = *time;
    } else {
        return std::nullopt;
    }
    if (pos != t.size() || !result.date.isValid() || !result.time.isValid())
        return std::nullopt;
    return result;
}

// ---------------------------------------------------------------------------------------------
// Dates and times written by a pattern

void AppendTwoDigits(QString& out, int value)
{
    out.append(QChar(u'0' + value / 10 % 10));
    out.append(QChar(u'0' + value % 10));
}

QString FormatDateAndTime(const DateAndTime& value, QStringView pattern)
{
    enum class Part { None, Year, Month, Day, Hour, Minute, Second };
    QString out;
    out.reserve(pattern.size());
    Part last = Part::None;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QStringView rest = pattern.sliced(i);
        if (rest.startsWith(u"yyyy")) {
            out.append(QString::number(value.date.year()).rightJustified(4, u'0'));
            last = Part::Year;
            i += 4;
        } else if (rest.startsWith(u"mm")) {
            if (last == Part::Hour) {
                AppendTwoDigits(out, value.time.minute());
                last = Part::Minute;
            } else {
                AppendTwoDigits(out, value.date.month());
                last = Part::Month;
            }
            i += 2;
        } else if (rest.startsWith(u"dd")) {
            AppendTwoDigits(out, value.date.day());
            last = Part::Day;
            i += 2;
        } else if (rest.startsWith(u"hh")) {
            AppendTwoDigits(out, value.time.hour());
            last = Part::Hour;
            i += 2;
        } else if (rest.startsWith(u"ss")) {
            AppendTwoDigits(out, value.time.second());
            last = Part::Second;
            i += 2;
        } else {
            out.append(pattern[i]);
            ++i;
        }
    }
    return out;
}

// The figures of a report are nearly all plain decimals: an optional sign, digits, and a fraction
// after a one-character separator. Their value is read here in one pass, exactly as the full
// reading (TakeSign, TakeDigits, ToDouble) finds it; anything else, or a separator that could
// also be read as a blank, a sign, a digit or an exponent, is left to the full reading.
std::optional<double> PlainDecimal(QStringView text, QStringView decimalSeparator)
{
    const qsizetype size = text.size();
    if (size == 0 || size > 19)
        return std::nullopt;
    char16_t separator = 0;
    if (decimalSeparator.size() == 1) {
        separator = decimalSeparator[0].unicode();
        if (separator == u' ' || separator == u'+' || separator == u'-' || separator == u'e' ||
            separator == u'E' || (separator >= u'0' && separator <= u'9'))
            return std::nullopt;
    } else if (!decimalSeparator.isEmpty()) {
        return std::nullopt;
    }
    qsizetype pos = 0;
    const bool negative = text[0] == u'-';
    if (negative || text[0] == u'+')
        ++pos;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fractionDigits = -1; // no separator seen
    for (; pos < size; ++pos) {
        const char16_t c = text[pos].unicode();
        if (c >= u'0' && c <= u'9') {
            mantissa = mantissa * 10 + (c - u'0');
            ++digits;
            if (fractionDigits >= 0)
                ++fractionDigits;
        } else if (c == separator && separator != 0 && fractionDigits < 0) {
            fractionDigits = 0;
        } else {
            return std::nullopt;
        }
    }
    // Eighteen digits cannot overflow; the mantissa and the power of ten are exact doubles.
    constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                       1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    if (digits == 0 || digits > 18 || mantissa >= (std::uint64_t(1) << 53))
        return std::nullopt;
    const double magnitude =
        static_cast<double>(mantissa) / kPowersOfTen[std::max(fractionDigits, 0)];
    return negative ? -magnitude : magnitude;
}

} // namespace

std::optional<double> LocaleNumber(QStringView text, QStringView decimalSeparator)
{
    const qsizetype size = text.size();
    if (const std::optional<double> plain = PlainDecimal(text, decimalSeparator))
        return plain;
    qsizetype pos = 0;
    while (pos < size && text[pos] == kBlank)
        ++pos;
    NumberParts parts;
    parts.negative = TakeSign(text, pos);
    parts.integerDigits = TakeDigits(text, pos);
    if (!decimalSeparator.isEmpty() && text.sliced(pos).startsWith(decimalSeparator)) {
        pos += decimalSeparator.size();
        parts.fractionDigits = TakeDigits(text, pos);
    }
    if (parts.integerDigits.isEmpty() && parts.fractionDigits.isEmpty())
        return std::nullopt;
    if (pos < size && (text[pos] == u'e' || text[pos] == u'E') && !TakeExponent(text, pos, parts))
        return std::nullopt;
    while (pos < size && text[pos] == kBlank)
        ++pos;
    if (pos != size)
        return std::nullopt;
    return ToDouble(parts, Overflow::Fails);
}

double LeadingNumber(QStringView text)
{
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size &&
           (text[pos] == kBlank || text[pos] == u'\t' || text[pos] == u'\r' || text[pos] == u'\n'))
        ++pos;
    NumberParts parts;
    parts.negative = TakeSign(text, pos);
    parts.integerDigits = TakeDigits(text, pos);
    if (pos < size && text[pos] == u'.') {
        ++pos;
        parts.fractionDigits = TakeDigits(text, pos);
    }
    if (parts.integerDigits.isEmpty() && parts.fractionDigits.isEmpty())
        return 0;
    TakeExponent(text, pos, parts);
    return ToDouble(parts, Overflow::GivesInfinity).value_or(0);
}

double WholePart(double x)
{
    return std::floor(x);
}

namespace {

std::optional<qint32> InInt32(double whole)
{
    if (!(whole >= std::numeric_limits<qint32>::min() &&
          whole <= std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(whole);
}

} // namespace

std::optional<qint32> ToInt32(double x)
{
    if (std::floor(x) != x)
        return std::nullopt;
    return InInt32(x);
}

std::optional<qint32> RoundToEven(double x)
{
    // Computed by hand rather than through the floating-point environment's rounding mode.
    double whole = std::floor(x);
    const double fraction = x - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return InInt32(whole);
}

QString LocaleText(double x, QStringView decimalSeparator)
{
    if (std::floor(x) == x && std::fabs(x) < 1e15)
        return QString::number(static_cast<qint64>(x));
    QString text = QString::number(x, 'g', 15);
    text.replace(u'e', u'E');
    if (!decimalSeparator.isEmpty())
        text.replace(u'.', decimalSeparator.toString());
    return text;
}

void PatternTextInto(QString& out, double value, QStringView pattern, QStringView decimalSeparator)
{
    if (!std::isfinite(value)) {
        out = LocaleText(value, decimalSeparator);
        return;
    }

    const qsizetype point = pattern.indexOf(u'.');
    const QStringView integerPattern = point < 0 ? pattern : pattern.first(point);
    const qsizetype integerZeros = integerPattern.count(u'0');
    const int decimals = point < 0 ? 0 : static_cast<int>(pattern.sliced(point + 1).count(u'0'));

    const QVarLengthArray<char, 64> digits = FixedDigits(std::fabs(value), decimals);
    const char* const begin = digits.data();
    const char* const end = begin + digits.size();
    const char* integerEnd = begin;
    while (integerEnd != end && *integerEnd != '.')
        ++integerEnd;
    const char* integerBegin = begin;
    while (integerBegin != integerEnd && *integerBegin == '0')
        ++integerBegin;
    const char* fraction = integerEnd == end ? end : integerEnd + 1;

    // The integer digits fill the zero positions from the right; positions without a digit show
    // "0", and digits beyond the positions all go to the first one.
    const qsizetype integerDigits = integerEnd - integerBegin;
    const qsizetype filled = std::max(integerZeros, integerDigits);
    const qsizetype padding = filled - integerDigits;
    const auto filledDigit = [&](qsizetype k) {
        return QChar(k < padding ? u'0' : char16_t(integerBegin[k - padding]));
    };

    // Emptied, not released: a text of the same length is written into the same memory.
    out.resize(0);
    out.reserve(pattern.size() + integerDigits + 1 + decimalSeparator.size());
    if (value < 0)
        out.append(u'-');
    qsizetype nextDigit = 0;
    for (const QChar c : integerPattern) {
        if (c != u'0') {
            out.append(c);
            continue;
        }
        const qsizetype upTo = nextDigit == 0 ? filled - integerZeros + 1 : nextDigit + 1;
        for (; nextDigit < upTo; ++nextDigit)
            out.append(filledDigit(nextDigit));
    }
    if (point < 0)
        return;
    if (integerZeros == 0) {
        for (const char* p = integerBegin; p != integerEnd; ++p)
            out.append(QChar(char16_t(*p)));
    }
    AppendSeparator(out, decimalSeparator);
    for (const QChar c : pattern.sliced(point + 1)) {
        if (c == u'0' && fraction != end)
            out.append(QChar(char16_t(*fraction++)));
        else
            out.append(c);
    }
}

QString PatternText(double value, QStringView pattern, QStringView decimalSeparator)
{
    QString out;
    PatternTextInto(out, value, pattern, decimalSeparator);
    return out;
}

QString PatternText(const QDateTime& value, QStringView pattern)
{
    return FormatDateAndTime({value.date(), value.time()}, pattern);
}

QString PatternText(QStringView text, QStringView pattern, QStringView decimalSeparator)
{
    if (pattern.contains(u'0')) {
        if (const auto number = LocaleNumber(text, decimalSeparator))
            return PatternText(*number, pattern, decimalSeparator);
        return text.toString();
    }
    if (const auto dateAndTime = ParseDateAndTime(text))
        return FormatDateAndTime(*dateAndTime, pattern);
    return text.toString();
}

QString ReplaceText(QStringView text, QStringView what, QStringView with)
{
    if (what.isEmpty())
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(what); at >= 0; at = text.indexOf(what, from)) {
        out.append(text.sliced(from, at - from));
        out.append(with);
        from = at + what.size();
    }
    out.append(text.sliced(from));
    return out;
}

QStringList SplitText(QStringView text, QChar separator)
{
    QStringList pieces;
    if (text.isEmpty())
        return pieces;
    pieces.reserve(text.count(separator) + 1);
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, from)) {
        pieces.append(text.sliced(from, at - from).toString());
        from = at + 1;
    }
    pieces.append(text.sliced(from).toString());
    return pieces;
}

QString LowerText(QStringView text)
{
    return text.toString().toLower();
}

QString TrimBlanks(QStringView text)
{
    return WithoutOuterBlanks(text).toString();
}

QString ShortestRoundTripText(double x)
{
    if (std::isnan(x))
        return {};
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, x);
    return error == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
}

} // namespace vantrel
