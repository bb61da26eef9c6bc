/*
 * Judges from the first bytes whether a file is an XML spreadsheet, without parsing it. The file
 * variant reads a short head and passes it to the byte variant, which reduces it to one byte per
 * character, steps over what may precede the root element, and decides by the Excel instruction or
 * the root tag. Nothing here looks at the table itself.
 */
#include "report/SpreadsheetExportSniff.h"

#include "platform/RegularFile.h"

#include <QFile>

namespace vantrel {

namespace {

// Moves at past blanks only and tells whether it moved. The caller has already taken off a
// byte-order mark.
bool isBomOrBlank(QByteArrayView head, qsizetype& at)
{
    const qsizetype before = at;
    while (at < head.size() &&
           (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
        ++at;
    return at != before;
}

} // namespace

bool LooksLikeSpreadsheetExport(QByteArrayView head)
{
    // The text as characters: UTF-16 files are narrowed to their low bytes, which is enough for
    // the ASCII markup looked for.
    QByteArray narrow;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        const bool little = head.startsWith("\xFF\xFE");
        // Starts after the two-byte mark; an odd last byte is dropped.
        for (qsizetype k = 2; k + 1 < head.size(); k += 2) {
            const char low = little ? head[k] : head[k + 1];
            const char high = little ? head[k + 1] : head[k];
            // Without the substitute, U+013C would narrow to 0x3C and pass for "<".
            narrow.append(high == 0 ? low : '\x7F');
        }
    } else {
        narrow =
            head.startsWith("\xEF\xBB\xBF") ? head.sliced(3).toByteArray() : head.toByteArray();
    }
    const QByteArrayView text(narrow);
    qsizetype at = 0;
    // Each round returns or moves past one closed construct, so the loop ends.
    for (;;) {
        isBomOrBlank(text, at);
        const QByteArrayView rest = text.sliced(at);
        // Must precede the general "<?" case, which would skip this instruction.
        if (rest.startsWith("<?mso-application")) {
            const qsizetype end = rest.indexOf("?>");
            const QByteArrayView pi = rest.first(end < 0 ? rest.size() : end);
            return pi.contains("Excel.Sheet");
        }
        if (rest.startsWith("<?") || rest.startsWith("<!--") || rest.startsWith("<!DOCTYPE")) {
            const QByteArrayView close = rest.startsWith("<?")     ? QByteArrayView("?>")
                                         : rest.startsWith("<!--") ? QByteArrayView("-->")
                                                                   : QByteArrayView(">");
            const qsizetype end = rest.indexOf(close);
            // A construct that runs past the head leaves the root unseen, so the answer is no.
            if (end < 0)
                return false;
            at += end + close.size();
            continue;
        }
        if (!rest.startsWith("<"))
            return false;
        // The root element: Workbook, with or without a prefix, in the spreadsheet namespace.
        const qsizetype end = rest.indexOf('>');
        // A root tag cut off by the head's end is judged by the part present.
        const QByteArrayView tag = rest.first(end < 0 ? rest.size() : end);
        qsizetype nameEnd = 1;
        while (nameEnd < tag.size() && tag[nameEnd] != ' ' && tag[nameEnd] != '\t' &&
               tag[nameEnd] != '\r' && tag[nameEnd] != '\n' && tag[nameEnd] != '/')
            ++nameEnd;
        const QByteArrayView name = tag.sliced(1, nameEnd - 1);
        const qsizetype colon = name.indexOf(':');
        // "ss:Workbook" gives "Workbook".
        const QByteArrayView local = colon < 0 ? name : name.sliced(colon + 1);
        return local == "Workbook" && tag.contains("urn:schemas-microsoft-com:office:spreadsheet");
    }
}

bool LooksLikeSpreadsheetExportFile(const QString& path)
{
    // A pipe or a device would block the open or the read, or never end.
    QFile file;
    if (!OpenRegularFile(file, path))
        return false;
    // A failed read gives no bytes, hence false.
    return LooksLikeSpreadsheetExport(file.read(4096));
}

} // namespace vantrel
