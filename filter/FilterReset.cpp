/*
 * Returns the filter to its unfiltered state: the snapshots go first, then the level that numbers
 * them.
 */
#include "filter/FilterReset.h"

#include "filter/FilterLevel.h"
#include "filter/Snapshots.h"

namespace vantrel {

void ResetFilterLevels(FilterLevel& level, const QString& programFolder,
                       QStringView decimalSeparator)
{
    DeleteAllSnapshots(programFolder);
    level.SetLevel(0, decimalSeparator);
}

} // namespace vantrel
