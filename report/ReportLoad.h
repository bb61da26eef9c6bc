#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace vantrel {

class CommonDialog;
class PassList;
class RowSelection;
class PassParameters;
class PassRecords;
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
    QString path;                                    // the file read
    // The passes read, record r the list's r-th appended row (see PassList::RowOrigin): the
    // seven texts and each record's own parameter text.
    std::shared_ptr<const PassRecords> records;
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
    // Hides the list while a load fills it, behind the progress panel, or shows it again.
    virtual void ShowList(bool shown) = 0;
    // Gives the list the keyboard focus.
    virtual void FocusList() = 0;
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
    // Tells the user what was wrong with the file: that it holds no pass (or could not be read,
    // or is over its size bound), or, for an XML export, why it could not be read at all or what
    // of it was left out.
    virtual void ShowLoadProblem(const QString& message) { (void)message; }
};

// What a load came to.
enum class LoadOutcome {
    Loaded,   // the file's passes are in the list
    NoPasses, // the file holds none, or could not be read: told, nothing changed
    Stopped,  // the window closed meanwhile
};

// The load command. Asks for a report; after Cancel nothing changes. Otherwise reads the report
// with the list hidden behind the progress panel. At its first row (before anything goes into
// the list) resets the filter levels, empties the list, shows the path in the caption and
// empties the parameter box (ShowSelectedRowParameters); then appends one row per report row and
// stores each row's parameters under its pass number, has the rows sorted by pass number, shows
// the list, selects the top row (selection), gives the list the focus, shows that row's parameters
// and enables the filter command. A file in which no row is found, or which cannot be opened, is
// told to the user (ShowLoadProblem) and changes nothing: the list, its levels, the caption and
// the parameter box stay as they were. A file that fails to be read to its end after its first
// row leaves the list empty.
//
// Window events run at most once per row and about every 30 ms, and the rows cut since the last
// time go into the list in one batch each time. The rows are appended without a sort key; the
// list gets the report's seven texts from column 1 on.
void LoadReport(CommonDialog& dialog, PassList& list, RowSelection& selection,
                PassParameters& parameters, ReportLoadHost& host);
void LoadReport(CommonDialog& dialog, PassList& list, RowSelection& selection,
                ReportLoadHost& host);

// The load after the dialog: what LoadReport does once the dialog gave the path. The command
// line and a file dropped on the window come in here. The reader is picked by the file's
// content: an XML spreadsheet export (see SpreadsheetExport) is read as such, with its forward
// file beside it; anything else as an HTML report. An export that cannot be read, or holds no
// pass, leaves everything as a file without a row does, and its reason is shown. An export's
// parameter texts are not stored: the parameter table gets the export as its source, which makes
// a pass's text from its cells when it is asked for; any other load takes the source away.
LoadOutcome LoadReportFile(const QString& path, PassList& list, RowSelection& selection,
                           PassParameters& parameters, ReportLoadHost& host);
// The same where each pass's parameter text is only its record's (LoadedReport::records), as the
// window keeps them, and no table by pass number is filled.
LoadOutcome LoadReportFile(const QString& path, PassList& list, RowSelection& selection,
                           ReportLoadHost& host);

} // namespace vantrel
