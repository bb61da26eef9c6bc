#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantrel {

// What `vantrel-report COMMAND REPORT [options]` was asked to do.
struct ReportCommandLine {
    enum class Action {
        Run,      // run the command on the report
        ShowHelp, // print the usage and end with status 0
        Fail,     // print the error and the usage to the error output, end with status 2
    };
    Action action = Action::Run;
    QString command; // "passes"
    QString report;
    QStringList where; // "COLUMN OP VALUE", each kept as typed
    QString sort;      // "COLUMN[:desc],COLUMN..."
    bool csv = false;
    QString output; // -o FILE; empty for standard output
    QString error;  // Fail: what was wrong, in Russian
};

// The commands vantrel-report knows.
QStringList ReportCommands();

// Reads the arguments without the program's name.
ReportCommandLine ParseReportCommandLine(const QStringList& arguments);

// The usage in Russian, listing the commands and options.
QString ReportUsage();

} // namespace vantrel
