#pragma once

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
    // The command wrote its own file (-o): output goes to the standard output whatever -o says.
    bool wroteOwnFile = false;

    void Fail(Status failure, const QString& why)
    {
        status = failure;
        error = why;
    }
};

} // namespace vantrel
