#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantrel {

// What `vantrel-report COMMAND REPORT... [options]` was asked to do. Which options a command
// reads is its own affair; an option it does not read is refused (see ReportCommandSpec).
struct ReportCommandLine {
    enum class Action {
        Run,      // run the command on the reports
        ShowHelp, // print the usage and end with status 0
        Fail,     // print the error and the usage to the error output, end with status 2
    };
    Action action = Action::Run;
    QString command;
    QStringList reports;
    QStringList where;           // --where "COLUMN OP VALUE", each kept as typed
    QString sort;                // --sort "COLUMN[:desc],COLUMN..."
    bool csv = false;            // --csv
    QString output;              // -o FILE; empty for standard output
    QString figure;              // --figure NAME
    std::optional<double> level; // --level Q
    QStringList objectives;      // --objective "COLUMN:max|min", repeated
    std::optional<int> region;   // --region N
    bool finer = false;          // --finer
    QString forward;             // --forward FILE
    QString error;               // Fail: what was wrong, in Russian
};

// A command: its name, how many reports it reads, the options it takes (by their long names,
// "-o" as "output") and a line for the usage.
struct ReportCommandSpec {
    QString name;
    int minReports = 1;
    int maxReports = 1;
    QStringList options;
    QString summary;
};

// The commands vantrel-report knows, in the usage's order.
const QList<ReportCommandSpec>& ReportCommandSpecs();

// Reads the arguments without the program's name.
ReportCommandLine ParseReportCommandLine(const QStringList& arguments);

// The usage in Russian, listing the commands and options.
QString ReportUsage();

} // namespace vantrel
