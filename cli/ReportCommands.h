#pragma once

#include "cli/CommandOutcome.h"
#include "cli/ReportCommandLine.h"

namespace vantrel {

// Runs the line's command (one of ReportCommandSpecs()).
CommandOutcome RunReportCommand(const ReportCommandLine& line);

} // namespace vantrel
