/*
 * Keeps a remembered rectangle when enough of its top strip lies on a single screen, and otherwise
 * centres it on the first one, shrunk to fit.
 */
#include "analysis/WindowPlacement.h"

namespace vantrel {

namespace {

// Enough of the top edge to take hold of with the mouse.
constexpr int GripWidth = 100;
constexpr int GripHeight = 20;

} // namespace

QRect ReachablePlace(const QRect& remembered, const QList<QRect>& screens)
{
    if (screens.isEmpty() || remembered.isEmpty())
        return remembered;
    const QRect topEdge(remembered.left(), remembered.top(), remembered.width(),
                        std::min(GripHeight, remembered.height()));
    for (const QRect& screen : screens) {
        const QRect reachable = screen.intersected(topEdge);
        // The limits shrink with the window: one 60 wide must show all 60, one 800 wide only 100.
        if (reachable.width() >= std::min(GripWidth, remembered.width()) &&
            reachable.height() >= std::min(GripHeight, remembered.height()))
            return remembered;
    }
    QRect placed(QPoint(), remembered.size().boundedTo(screens.front().size()));
    placed.moveCenter(screens.front().center());
    return placed;
}

} // namespace vantrel
