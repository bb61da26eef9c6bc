#pragma once

#include "cli/CommandOutcome.h"
#include "cli/ReportCommandLine.h"

namespace vantrel {

// `passes`: the analysis window's table of the report with the stability columns of --figure
// (the profit by default), the rows kept by the line's conditions in its order, as TSV (or the
// window's CSV).
CommandOutcome RunPassesCommand(const ReportCommandLine& line);

} // namespace vantrel
