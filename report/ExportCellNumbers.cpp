/*
 * Turns the text of one export cell into a number, or into the text to show for it, and keeps no
 * state between calls. NumberOf and PassNumberOf trim the text before they check its length.
 * DecimalsOfFormat gives the count of decimals in the form ShownNumber takes, where -1 stands for
 * no fixed count. ShownNumber rounds a plain number on its digits and goes through NumberOf and a
 * double just for other forms.
 */
#include "report/ExportCellNumbers.h"

#include "platform/Conversions.h"
#include "report/SpreadsheetExport.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vantrel::ExportCell {

QByteArrayView TrimmedBytes(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (begin < end && blank(bytes[begin]))
        ++begin;
    while (end > begin && blank(bytes[end - 1]))
        --end;
    // The view points into the caller's bytes and must not outlive them. For a text of blanks
    // alone begin meets end, and the view is empty.
    return bytes.sliced(begin, end - begin);
}

std::optional<double> NumberOf(QByteArrayView bytes)
{
    const QByteArrayView text = TrimmedBytes(bytes);
    constexpr qsizetype longest = 64;
    // The limit keeps the copy below inside its fixed buffer. It is checked after trimming, so
    // outer blanks do not count.
    if (text.isEmpty() || text.size() > longest)
        return std::nullopt;
    char16_t wide[longest];
    // Read as Latin-1, as the number's reader has always been given it.
    std::transform(text.begin(), text.end(), wide,
                   [](char c) { return char16_t(static_cast<unsigned char>(c)); });
    return LocaleNumber(QStringView(wide, text.size()), u".");
}

bool IsPlainNumber(QByteArrayView text)
{
    qsizetype k = 0;
    if (k < text.size() && text[k] == '-')
        ++k;
    const qsizetype digitsFrom = k;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9')
        ++k;
    // A digit must come before the point: "", "-" and ".5" end here.
    if (k == digitsFrom)
        return false;
    if (k < text.size() && text[k] == '.') {
        const qsizetype fractionFrom = ++k;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9')
            ++k;
        // "5." is refused too, so a point in an accepted text has digits on both sides.
        if (k == fractionFrom)
            return false;
    }
    return k == text.size();
}

std::optional<qint64> PassNumberOf(QByteArrayView bytes)
{
    const QByteArrayView text = TrimmedBytes(bytes);
    // The largest value of 18 digits, 999999999999999999, fits qint64, so the loop needs no
    // overflow check.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A profit of 500 with a factor of 2.5 gives "200.00".
QString DrawdownText(std::optional<double> profit, std::optional<double> factor)
{
    if (!profit || !factor || *factor == 0.0)
        return {};
    const double value = *profit / *factor;
    // A tiny factor can push the quotient beyond the range of double; such a result is shown as
    // empty, not as "inf".
    if (!std::isfinite(value))
        return {};
    // Two decimals say nothing more of a value beyond 1e15, and of 1e308 they make a text of
    // hundreds of digits: there the shortest exponent form that reads back as the same value.
    if (std::abs(value) >= 1e15) {
        char shortest[32];
        const std::to_chars_result end = std::to_chars(shortest, shortest + sizeof shortest, value,
                                                       std::chars_format::scientific);
        return QString::fromLatin1(shortest, qsizetype(end.ptr - shortest));
    }
    QString text = PatternText(value, u"0.00", u".");
    // A small negative quotient may round to zero and keep its sign; the minus is dropped.
    if (text == u"-0.00")
        text = QStringLiteral("0.00");
    return text;
}

int DecimalsOfFormat(std::string_view format)
{
    if (format == "Fixed" || format == "Standard")
        return 2;
    // "0", "0.00", "#,##0.000": digits before the point (with grouping, not shown), zeros after.
    const std::size_t point = format.find('.');
    // With no point, find gives npos and this takes the whole format. "#,##0.00" splits into
    // "#,##0" and "00" and gives 2; an empty format gives -1.
    const std::string_view whole = format.substr(0, point);
    if (whole.empty() || whole.back() != '0' ||
        whole.find_first_not_of("#,0") != std::string_view::npos)
        return -1;
    if (point == std::string_view::npos)
        return 0;
    const std::string_view fraction = format.substr(point + 1);
    if (fraction.empty() || fraction.find_first_not_of('0') != std::string_view::npos)
        return -1;
    return int(std::min<std::size_t>(fraction.size(), MaxShownDecimals));
}

bool ShownNumber(QByteArrayView text, int decimals, std::string& out)
{
    // Each return of false comes before anything is written to `out`, so it is then empty and the
    // caller shows the cell's own text.
    out.clear();
    if (IsPlainNumber(text)) {
        // Digits as written, rounded on the digits themselves: exact for any length.
        const bool negative = text.front() == '-';
        const QByteArrayView digits = negative ? text.sliced(1) : text;
        const qsizetype point = digits.indexOf('.');
        const QByteArrayView whole = point < 0 ? digits : digits.first(point);
        const QByteArrayView fraction = point < 0 ? QByteArrayView() : digits.sliced(point + 1);
        // Needed for "-0.00": it has the right number of decimals and would pass as written, but
        // must be rebuilt without its sign.
        const bool zero =
            std::all_of(whole.begin(), whole.end(), [](char c) { return c == '0'; }) &&
            std::all_of(fraction.begin(), fraction.end(), [](char c) { return c == '0'; });
        // Mostly the cell holds just the digits its format shows.
        if (decimals >= 0 && fraction.size() == decimals && !(negative && zero))
            return false;
        if (decimals < 0) {
            // With no fixed count "12.5" stays as written, while "12.00" becomes "12" and "-0"
            // becomes "0".
            if (std::any_of(fraction.begin(), fraction.end(), [](char c) { return c != '0'; }))
                return false;
            if (fraction.isEmpty() && !(negative && whole.count('0') == whole.size()))
                return false;
            decimals = 0;
        }
        // `out` first holds the digits without point or sign, so a carry can run across the point.
        // "9.996" with 2 decimals starts as "999", the next digit 6 turns it into "1000", and the
        // point put back gives "10.00". Since the sign is left out, halves round away from zero.
        out.assign(whole.data(), std::size_t(whole.size()));
        for (qsizetype k = 0; k < decimals; ++k)
            out.push_back(k < fraction.size() ? fraction[k] : '0');
        if (fraction.size() > decimals && fraction[decimals] >= '5') {
            qsizetype k = qsizetype(out.size()) - 1;
            for (; k >= 0 && out[std::size_t(k)] == '9'; --k)
                out[std::size_t(k)] = '0';
            if (k < 0)
                out.insert(out.begin(), '1');
            else
                ++out[std::size_t(k)];
        }
        const bool roundedZero = out.find_first_not_of('0') == std::string::npos;
        // IsPlainNumber guarantees a digit before the point, so `out` is longer than `decimals`
        // and this position is inside it.
        if (decimals > 0)
            out.insert(out.end() - decimals, '.');
        if (negative && !roundedZero)
            out.insert(out.begin(), '-');
        return true;
    }
    // Other forms of numbers ("1E-05", "+5"), as long as their digits stay few.
    const std::optional<double> value = NumberOf(text);
    // Written as a negated "less than" so that NaN is refused as well.
    if (!value || !(std::abs(*value) < 1e15))
        return false;
    if (decimals < 0) {
        if (*value != std::trunc(*value))
            return false;
        // Below 1e15 the cast to qint64 is exact for a whole value: "1E3" gives "1000".
        out = std::to_string(qint64(*value));
        return true;
    }
    const QString pattern =
        decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, u'0');
    QString shown = PatternText(*value, pattern, u".");
    if (shown.startsWith(u'-') &&
        std::all_of(shown.begin() + 1, shown.end(), [](QChar c) { return c == u'0' || c == u'.'; }))
        shown.remove(0, 1);
    out = shown.toStdString();
    return true;
}

} // namespace vantrel::ExportCell
