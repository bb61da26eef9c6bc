/*
 * Places a control in an enlarged window by moving its edges and taking the size from their
 * difference.
 */
#include "app/WindowGrowth.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

int Share(int extra, double share)
{
    return static_cast<int>(std::lround(std::max(extra, 0) * share));
}

} // namespace

QRect GrownRect(const QRect& designed, const Growth& growth, QSize extra)
{
    const int left = designed.x() + Share(extra.width(), growth.left);
    // With 101 extra and both shares 0.5, left moves 51 and right 101; rounding the width
    // separately would reach 102.
    const int right =
        designed.x() + designed.width() + Share(extra.width(), growth.left + growth.width);
    const int top = designed.y() + Share(extra.height(), growth.top);
    const int bottom =
        designed.y() + designed.height() + Share(extra.height(), growth.top + growth.height);
    return {left, top, right - left, bottom - top};
}

} // namespace vantrel
