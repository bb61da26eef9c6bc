#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

namespace vantrel {

class FilterLevel;
class PassList;

// One step back from level L >= 1: the list is replaced by the rows of the snapshot named after
// the level caption as it stands (snapshot L, the list of level L - 1), in file order, with empty
// sort keys; then the level is lowered to L - 1, which disables "<" at 0. The snapshot stays on
// disk. Sort column, direction and arrow are left as they are.
//
// The snapshot is read whole and checked (CheckSnapshot) before the shown rows go. When it is
// missing, cannot be read (a link among them) or is not sound, the list and the level stay
// exactly as they are and the text for the user (in Russian) says which level's snapshot failed
// and how: no level is ever given another level's list, nor a list cut short. Otherwise the
// result is empty. While the rows are put back, the list is hidden (showList(false), and
// showList(true) after) and the `waitplease` panel shown; letEventsRun is called before the first
// row and then now and again (never more than once a row), so the panel is painted and the window
// keeps answering. The caller holds off
// every other command on the list or its files meanwhile, and letEventsRun must leave the list,
// the level and the panel alive. At a level that is no whole number of 1 or more nothing happens.
// When the rows were put back and snapshotDigest is given, it gets the digest (SnapshotDigest) of
// the snapshot read.
std::optional<QString> StepBack(PassList& list, const std::function<void(bool shown)>& showList,
                                FilterLevel& level, QWidget& waitplease,
                                const QString& programFolder, const QString& decimalSeparator,
                                const std::function<void()>& letEventsRun,
                                quint64* snapshotDigest = nullptr);

} // namespace vantrel
