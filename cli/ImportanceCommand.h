#pragma once

#include "cli/CommandOutcome.h"
#include "cli/ReportCommandLine.h"

namespace vantrel {

// `importance`: the importance of every input for --figure (the profit by default) over the rows
// kept by the line's conditions, as TSV: the table of the window's "Важность" tab, then, after an
// empty line, the interactions of the pairs of the three inputs with the largest shares (left
// out when there are fewer than two inputs).
CommandOutcome RunImportanceCommand(const ReportCommandLine& line);

} // namespace vantrel
