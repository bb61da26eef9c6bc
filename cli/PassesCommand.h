#pragma once

#include "cli/ReportCommandLine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantrel {

// What a command of vantrel-report gives: its exit status, the bytes of its output, what to tell
// on the error output (in Russian) and the warnings met on the way.
struct CommandOutcome {
    enum Status { Done = 0, ReportUnreadable = 1, UsageError = 2 };
    Status status = Done;
    QByteArray output;
    QString error;
    QStringList warnings;
};

// `passes`: the analysis window's table of the report, with the stability columns of the profit,
// the rows kept by the line's conditions in its order, as TSV (or the window's CSV).
CommandOutcome RunPassesCommand(const ReportCommandLine& line);

} // namespace vantrel
