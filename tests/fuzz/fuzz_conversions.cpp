// LocaleNumber and PatternText on arbitrary text: whatever LocaleNumber accepts is finite and
// formats to a key the list orders as a number.
#include "platform/Conversions.h"
#include "platform/Cp1251.h"
#include "platform/SortOrdering.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// A plain decimal (an optional sign, digits, at most one separator) as the C library reads it,
// correctly rounded; nothing for any other text.
std::optional<double> PlainDecimalByStrtod(const QString& text, QChar separator)
{
    QByteArray c;
    bool digit = false;
    bool separated = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (i == 0 && (ch == u'-' || ch == u'+')) {
            c.append(char(ch.unicode()));
        } else if (ch >= u'0' && ch <= u'9') {
            c.append(char(ch.unicode()));
            digit = true;
        } else if (ch == separator && !separated) {
            c.append('.');
            separated = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit)
        return std::nullopt;
    return std::strtod(c.constData(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = vantrel::DecodeCp1251(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QString& separator : {QStringLiteral(","), QStringLiteral("."), QString()}) {
        const std::optional<double> value = vantrel::LocaleNumber(text, separator);
        // Plain decimals, the figures of every report, must read as the C library reads them,
        // bit for bit (the sign of zero included); one too large for a double is no number.
        if (!separator.isEmpty()) {
            if (const std::optional<double> expected = PlainDecimalByStrtod(text, separator[0])) {
                const bool same =
                    std::isfinite(*expected)
                        ? value && std::memcmp(&*value, &*expected, sizeof(double)) == 0
                        : !value;
                if (!same)
                    std::abort();
            }
        }
        if (value) {
            if (!std::isfinite(*value))
                std::abort();
            const QString pattern = *value >= 0 ? QStringLiteral("+0000000000000.0000")
                                                : QStringLiteral("0000000000000.0000");
            const QString key = vantrel::PatternText(text, pattern, separator);
            if (!separator.isEmpty() && !vantrel::IsNumericSortKey(key))
                std::abort();
            (void)vantrel::LocaleText(*value, separator);
        }
        (void)vantrel::LeadingNumber(text);
        (void)vantrel::PatternText(text, QStringLiteral("yyyy-mm-dd"), separator);
        (void)vantrel::PatternText(text, QStringLiteral("hh-mm-ss"), separator);
        (void)vantrel::PatternText(text, QStringLiteral("+0000000000000"), separator);
    }
    return 0;
}
