// vantrel-report: the analyses of the analysis window on the command line, without a window.
#include "cli/ReportCommandLine.h"
#include "cli/ReportCommands.h"
#include "platform/LargeAllocations.h"
#include "platform/WholeFileWriter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Adds the line break only when the text does not already end in one, so an empty text still
// prints a blank line.
void PrintError(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    if (!text.endsWith(u'\n'))
        std::fputc('\n', stderr);
}

} // namespace

int main(int argc, char* argv[])
{
    vantrel::ReturnLargeBlocksWhenFreed();
    QCoreApplication application(argc, argv);
    using vantrel::CommandOutcome;
    using vantrel::ReportCommandLine;
    // The arguments are asked of Qt, which needs the application object to exist first; mid(1)
    // drops the program's own name.
    const ReportCommandLine line =
        vantrel::ParseReportCommandLine(QCoreApplication::arguments().mid(1));
    if (line.action == ReportCommandLine::Action::ShowHelp) {
        const QByteArray usage = vantrel::ReportUsage().toUtf8();
        std::fwrite(usage.constData(), 1, std::size_t(usage.size()), stdout);
        return 0;
    }
    if (line.action == ReportCommandLine::Action::Fail) {
        PrintError(line.error + u'\n' + u'\n' + vantrel::ReportUsage());
        return CommandOutcome::UsageError;
    }

    // Warnings are printed before the status is looked at, so they show for a failed command too,
    // and they go to stderr to stay out of redirected results.
    const CommandOutcome outcome = vantrel::RunReportCommand(line);
    for (const QString& warning : outcome.warnings)
        PrintError(warning);
    if (outcome.status != CommandOutcome::Done) {
        PrintError(outcome.status == CommandOutcome::UsageError
                       ? outcome.error + u'\n' + u'\n' + vantrel::ReportUsage()
                       : outcome.error);
        return outcome.status;
    }
    // With no output path, or when the command wrote its own file, the output goes to stdout below
    // instead.
    if (!line.output.isEmpty() && !outcome.wroteOwnFile) {
        if (const std::optional<QString> error =
                vantrel::WriteWholeFile(line.output, outcome.output)) {
            PrintError(QStringLiteral("Файл %1 не записан: %2").arg(line.output, *error));
            return CommandOutcome::ReportUnreadable;
        }
        return 0;
    }
    std::fwrite(outcome.output.constData(), 1, std::size_t(outcome.output.size()), stdout);
    // stdout may be buffered, so a full disk or closed pipe can show up only at this flush; the
    // exit code is then 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
