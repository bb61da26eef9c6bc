#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace vantrel {

class SpreadsheetExport;
struct ForwardJoin;

// A figure of an export's passes that the main list has no column for: its caption and its text
// for a pass (an index into the export), "." as the decimal mark, empty where the pass has none.
struct ExportFigureColumn {
    QString name;
    std::function<QString(qsizetype pass)> text;
};

// The export's further figures, in the order the analysis table shows them: Result, the forward
// and back results, the terminal's recovery factor, Sharpe Ratio, Custom (each where the export
// has it), then every column of a joined forward file. The columns read the export and the join,
// which must outlive them.
std::vector<ExportFigureColumn> FurtherExportFigures(const SpreadsheetExport& table,
                                                     const ForwardJoin* forward);

} // namespace vantrel
