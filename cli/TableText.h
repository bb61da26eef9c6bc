#pragma once

#include "analysis/AnalysisSource.h"
#include "analysis/ResultTable.h"
#include "analysis/RowQuery.h"

#include <QByteArray>

namespace vantrel {

// The rows a query shows, in its order, with every column of its table, as the command line
// prints them: tab-separated UTF-8, a header line of the table's column names, LF after every
// line, "." as the decimal mark whatever the locale. The pass number and the figures are the
// report's own texts (from the table's records); every number the table computed or read
// (inputs, derived figures, the stability columns) is the shortest text that reads back to the
// same double; texts are as they are, tabs and line breaks in them turned into blanks.
QByteArray TsvBytes(const RowQuery& query);

// A small result table (importance, a profile, ...) as the command line prints it: the same form
// as TsvBytes, numbers as their shortest round-trip text, empty cells empty.
QByteArray ResultTsv(const ResultTable& table);

// The shortest text that reads back to the same double, "." as the decimal mark; empty for NaN.
QByteArray ShortestNumberText(double value);

} // namespace vantrel
