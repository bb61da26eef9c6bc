#pragma once

#include "cli/CommandOutcome.h"
#include "cli/ReportCommandLine.h"

namespace vantrel {

// `regions REPORT [--figure NAME] [--level Q] [--where ...]`: the robust regions (see
// FindRobustRegions) of the passes --where keeps.
CommandOutcome RunRegionsCommand(const ReportCommandLine& line);

// `next-set REPORT -o FILE [--region N] [--finer] [--figure NAME] [--level Q] [--where ...]`: the
// settings file with the ranges of the next optimization around region N (1 by default), in the
// form the report's terminal reads; prints how many passes it will run, and that the plateau may
// continue past the tested range where the region reaches it.
CommandOutcome RunNextSetCommand(const ReportCommandLine& line);

} // namespace vantrel
