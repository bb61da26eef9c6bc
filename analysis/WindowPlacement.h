#pragma once

#include <QList>
#include <QRect>

namespace vantrel {

// Where a window that remembers its place goes when it opens: the remembered rectangle when the
// user can reach its top edge (where the title bar is) on one of the screens, else the same
// size, no larger than the first screen, in the middle of the first screen. The screens are
// their available rectangles, the primary one first.
QRect ReachablePlace(const QRect& remembered, const QList<QRect>& screens);

} // namespace vantrel
