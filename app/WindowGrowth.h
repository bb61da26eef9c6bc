#pragma once

#include <QRect>
#include <QSize>

namespace vantrel {

// How a control follows its window when the window is made larger than the size it was laid out
// for: the shares of the extra width that its left edge and its width take, and of the extra
// height that its top and its height take. Two controls side by side share one edge when the
// left share of the second is the sum of the shares of the first.
struct Growth {
    double left = 0;
    double width = 0;
    double top = 0;
    double height = 0;
};

// The control's rectangle in a window `extra` larger than designed (a negative extra counts as
// none: the window is never laid out smaller than designed). Edges are rounded one by one, so
// that edges shared by two controls stay shared.
QRect GrownRect(const QRect& designed, const Growth& growth, QSize extra);

} // namespace vantrel
