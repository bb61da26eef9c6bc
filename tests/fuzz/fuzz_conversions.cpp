// LocaleNumber and PatternText on arbitrary text: whatever LocaleNumber accepts is finite and
// formats to a key the list orders as a number.
#include "platform/Conversions.h"
#include "platform/Cp1251.h"
#include "platform/SortOrdering.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = vantrel::DecodeCp1251(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QString& separator : {QStringLiteral(","), QStringLiteral("."), QString()}) {
        const std::optional<double> value = vantrel::LocaleNumber(text, separator);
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
