#pragma once

#include <QByteArrayView>
#include <QString>

// Recognising the newer terminal's XML export by its content, before it is read.
namespace vantrel {

// Whether the first bytes of a file (a few hundred suffice; 4 KiB are plenty) are such an export:
// after an optional UTF-8 or UTF-16 byte-order mark, blanks, the XML declaration and comments,
// either the processing instruction <?mso-application progid="Excel.Sheet"?> or a root element
// Workbook whose namespace is urn:schemas-microsoft-com:office:spreadsheet. The load picks its
// reader by this, never by the file's name.
bool LooksLikeSpreadsheetExport(QByteArrayView head);
// The same for the first 4 KiB of a file; false when it cannot be read or is no regular file.
bool LooksLikeSpreadsheetExportFile(const QString& path);

} // namespace vantrel
