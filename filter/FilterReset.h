#pragma once

#include <QString>
#include <QStringView>

namespace vantrel {

class FilterLevel;

// What a report load does to the filter: deletes every "*.flt" file in the program's folder
// (snapshots of an earlier report or run are never read) and sets the level to 0, which
// disables "<".
void ResetFilterLevels(FilterLevel& level, const QString& programFolder,
                       QStringView decimalSeparator);

} // namespace vantrel
