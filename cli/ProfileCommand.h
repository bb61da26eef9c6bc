#pragma once

#include "cli/CommandOutcome.h"
#include "cli/ReportCommandLine.h"

namespace vantrel {

// `profile`: the optimization profile of --figure (the profit by default) over the rows kept by
// the line's conditions, as TSV: the table of the window's "Профиль" tab.
CommandOutcome RunProfileCommand(const ReportCommandLine& line);

} // namespace vantrel
