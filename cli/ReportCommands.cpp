/*
 * Hands a parsed line to the function of its command, found by name in a map, and passes the
 * outcome back unchanged. The map is separate from ReportCommandSpecs(), which the parser checks
 * names against, so the two must hold the same names.
 */
#include "cli/ReportCommands.h"

#include "cli/CompareCommand.h"
#include "cli/ForwardCommand.h"
#include "cli/PassesCommand.h"
#include "cli/RegionsCommand.h"
#include "cli/ImportanceCommand.h"
#include "cli/PassesCommand.h"
#include "cli/ProfileCommand.h"

#include <functional>
#include <map>

namespace vantrel {

CommandOutcome RunReportCommand(const ReportCommandLine& line)
{
    static const std::map<QString, std::function<CommandOutcome(const ReportCommandLine&)>>
        commands = {
            {QStringLiteral("passes"), RunPassesCommand},
            {QStringLiteral("compare"), RunCompareCommand},
            {QStringLiteral("forward"), RunForwardCommand},
            {QStringLiteral("regions"), RunRegionsCommand},
            {QStringLiteral("next-set"), RunNextSetCommand},
            {QStringLiteral("importance"), RunImportanceCommand},
            {QStringLiteral("profile"), RunProfileCommand},
        };
    const auto command = commands.find(line.command);
    // Met when a name is in the specs but not in the map, or when the line did not come from the
    // parser.
    if (command == commands.end()) {
        CommandOutcome outcome;
        outcome.Fail(CommandOutcome::UsageError,
                     QStringLiteral("Неизвестная команда %1.").arg(line.command));
        return outcome;
    }
    return command->second(line);
}

} // namespace vantrel
