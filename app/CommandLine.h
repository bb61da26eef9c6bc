#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// What the program was asked to do on its command line: `vantrel [--help] [--version] [REPORT]`.
struct CommandLine {
    enum class Action {
        Run,         // open the window, and the report when one is named
        ShowHelp,    // print text and end with status 0
        ShowVersion, // print text and end with status 0
        Fail,        // print text to the error output and end with status 2
    };
    Action action = Action::Run;
    QString reportPath; // absolute; empty when no report is named
    QString text;       // what to print for every action but Run
};

// Reads the arguments as QCoreApplication::arguments() gives them (the program's name first). A
// relative report path is taken from the working folder given.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& workingFolder);

} // namespace vantrel
