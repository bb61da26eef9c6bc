#pragma once

#include "analysis/AnalysisSource.h"

#include <QString>
#include <QStringList>

namespace vantrel {

// The passes of a report file as the analysis table reads them, without a window: an HTML report
// or the newer terminal's XML export (picked by the file's content, with the export's forward
// file beside it joined), "." as the decimal mark. The rows stand in the order the main list
// shows them after a load: by pass number, passes of one number by profit. Every pass keeps its
// own parameter text, whatever its pass number.
struct PassFile {
    SourceRows rows;
    // Why the file could not be read, in Russian; empty when it was.
    QString error;
    // What of a file that was read was left out or odd (an export's warnings, an ignored forward
    // file), in Russian.
    QStringList warnings;
    // The passes come from the newer terminal's XML export (their settings files are UTF-16).
    bool fromExport = false;

    bool Ok() const { return error.isEmpty(); }
};

// forwardPath, when given, names the forward file to join to an export instead of the one beside
// it; an HTML report takes none.
PassFile ReadPassFile(const QString& path, const QString& forwardPath = {});

// Puts the rows into the main list's order after a load: a stable sort by profit, then a stable
// sort by pass number, each as the list's number keys sort (four decimals); a sort some row of
// which has no number leaves the rows as they stand, as the list's sort does.
void OrderAsLoaded(SourceRows& rows);

} // namespace vantrel
