// The XML export reader on arbitrary bytes: it must end, give either an error or passes, read the
// same with the table scanner as with the parser alone, and every text it gives must be built
// from the input's own cells.
#include "report/SpreadsheetExport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)vantrel::LooksLikeSpreadsheetExport(bytes);
    const vantrel::SpreadsheetExport table = vantrel::ReadSpreadsheetExport(bytes);
    // The table scanner is a faster way to the parser's reading, never a different one.
    if (!(table ==
          vantrel::ReadSpreadsheetExport(bytes, vantrel::SpreadsheetParsing::XmlParserOnly)))
        std::abort();
    if (!table.Ok()) {
        if (table.PassCount() != 0 || table.Error().isEmpty())
            std::abort();
        return 0;
    }
    if (table.PassCount() > qsizetype(size) || table.StorageBytes() > 64 * qsizetype(size) + 65536)
        std::abort();
    for (qsizetype i = 0; i < table.PassCount(); ++i) {
        if (table.PassText(i).isEmpty() || table.PassText(i).size() > qsizetype(size))
            std::abort();
        for (const QString& figure : table.Figures(i))
            if (figure.size() > qsizetype(size) + 8)
                std::abort();
        // As the list shows them: a number format adds its decimals and a carry at most.
        for (const QString& figure : table.Figures(i, u","))
            if (figure.size() > qsizetype(size) + vantrel::MaxShownDecimals + 8)
                std::abort();
        if (table.ParameterText(i).size() > 4 * qsizetype(size))
            std::abort();
        if (table.IndexOfPass(table.PassNumber(i)) > i)
            std::abort();
    }
    (void)vantrel::JoinForward(table, table, QString());
    return 0;
}
