#pragma once

#include "cli/CommandOutcome.h"
#include "cli/ReportCommandLine.h"

namespace vantrel {

// `compare REPORT REPORT...`: the reports joined by their inputs' values (see CompareReports),
// the aggregates of --figure (the profit by default).
CommandOutcome RunCompareCommand(const ReportCommandLine& line);

} // namespace vantrel
