#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace vantrel {

class CommonDialog;
class ListView;
class PassParameters;
class SpreadsheetExport;
struct ForwardJoin;

// What a load read: an HTML report, whose rows are all there is, or the newer terminal's XML
// export, whose table (with its further figures and inputs) and forward results the other parts
// of the program read on.
struct LoadedReport {
    enum Kind { HtmlReport, XmlExport };
    Kind kind = HtmlReport;
    std::shared_ptr<const SpreadsheetExport> table;  // XmlExport: the export as read
    std::shared_ptr<const ForwardJoin> forward;      // XmlExport: its forward file, if any
};

// What the main window lends to a report load besides the list, the parameter table and the
// file dialog.
class ReportLoadHost {
public:
    virtual ~ReportLoadHost() = default;

    // The user's decimal separator; read once per load.
    virtual QString DecimalSeparator() = 0;
    // Deletes every snapshot file ("*.flt") of the program's folder, sets the filter level to 0
    // and disables the step back.
    virtual void ResetFilter() = 0;
    virtual void SetCaption(const QString& caption) = 0;
    // The progress bar, whose minimum is 1: value lies in 1 to maximum. Both may exceed the range
    // of int for huge files; the host scales them.
    virtual void SetProgress(qsizetype maximum, qsizetype value) = 0;
    // Lets pending window events run; false when the window is closing, which ends the load at
    // once.
    virtual bool LetEventsRun() = 0;
    // Orders the rows by pass number through the column sorter; its failures are ignored.
    virtual void SortByPassNumber() = 0;
    // What a click on the selected row does: shows its parameters, or nothing when no row is
    // selected.
    virtual void ShowSelectedRowParameters() = 0;
    // Enables the filter command.
    virtual void EnableFilterCommand() = 0;
    // What the load read, told before its rows are sorted; a host that keeps nothing of it
    // ignores it.
    virtual void ReportLoaded(const LoadedReport& report) { (void)report; }
    // Tells the user what was wrong with a file that was read as an XML export: why it could not
    // be read at all, or what of it was left out. The HTML report's reader tells only of a file
    // over its size bound.
    virtual void ShowLoadProblem(const QString& message) { (void)message; }
};

// The load command. Asks for a report; after Cancel nothing changes. Otherwise resets the filter
// levels, empties the list, shows the path in the caption, reads the report (an unreadable file
// reads as the empty text) and, with the list hidden behind the progress panel, appends one row
// per report row and stores each row's parameters under its pass number. Then has the rows
// sorted by pass number, shows the list, selects the top row, gives the list the focus, shows
// that row's parameters and enables the filter command.
//
// Window events run at most once per row and about every 30 ms, and the rows cut since the last
// time go into the list in one batch each time. The rows are appended without a sort key; the
// list gets the report's seven texts from column 1 on.
void LoadReport(CommonDialog& dialog, ListView& list, PassParameters& parameters,
                ReportLoadHost& host);

// The load after the dialog: what LoadReport does once the dialog gave the path. The command
// line and a file dropped on the window come in here. The reader is picked by the file's
// content: an XML spreadsheet export (see SpreadsheetExport) is read as such, with its forward
// file beside it; anything else as an HTML report. An export that cannot be read leaves the list
// as an unreadable report does, and its reason is shown; so is a report over its size bound. An
// export's parameter texts are not stored: the parameter table gets the export as its source,
// which makes a pass's text from its cells when it is asked for; any other load takes the
// source away.
void LoadReportFile(const QString& path, ListView& list, PassParameters& parameters,
                    ReportLoadHost& host);

} // namespace vantrel
