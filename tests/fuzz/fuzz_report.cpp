// The report reader on arbitrary bytes: every report row it cuts must come from text inside the
// input, and the scan must end.
#include "platform/Cp1251.h"
#include "tests/support/ReportScanner.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = vantrel::DecodeCp1251(bytes);
    for (const QString& separator : {QStringLiteral(","), QStringLiteral("."), QString()}) {
        vantrel::ReportScanner scanner(text, separator);
        qsizetype rows = 0;
        qsizetype previous = 0;
        while (const std::optional<vantrel::ReportRow> row = scanner.Next()) {
            // One row per marker at most, and the cursor only moves forward.
            if (++rows > text.size() || scanner.Cursor() < previous)
                std::abort();
            previous = scanner.Cursor();
            if (row->passText.size() > text.size() || row->parameterText.size() > text.size())
                std::abort();
        }
    }
    return 0;
}
