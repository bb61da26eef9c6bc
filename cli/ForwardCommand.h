#pragma once

#include "cli/CommandOutcome.h"
#include "cli/ReportCommandLine.h"

namespace vantrel {

// `forward REPORT [--forward FILE]`: the forward test's verdict (see ComputeForwardVerdict) over
// the passes kept by --where, as the table "Показатель" / "Значение", then an empty line and the
// verdict in words.
CommandOutcome RunForwardCommand(const ReportCommandLine& line);

} // namespace vantrel
