#pragma once

#include "report/SpreadsheetExport.h"

#include <QByteArrayView>
#include <QString>

// The XML reader behind ReadSpreadsheetExport, for the functions that get the file's bytes.
namespace vantrel {

// Reads an export from the whole file's bytes in memory, in any encoding the XML rules allow
// (converted to UTF-8 first); `stop`, when given, is asked between pieces of it.
SpreadsheetExport ReadSpreadsheetText(QByteArrayView bytes, SpreadsheetParsing parsing,
                                      const ReadStopRequest* stop);
// A failed result that says why.
SpreadsheetExport FailedSpreadsheetExport(QString message);

} // namespace vantrel
