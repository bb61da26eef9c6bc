/*
 * Finds the dot nearest to a click by turning each dot's coordinates into pixels.
 */
#include "charts/PlotClick.h"

#include <qcustomplot.h>

namespace vantrel {

std::ptrdiff_t NearestDotOnScreen(const QCustomPlot& plot, QPointF at, std::size_t count,
                                  const std::function<QPointF(std::size_t)>& dotAt)
{
    double best = DotReach * DotReach;
    std::ptrdiff_t found = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const QPointF dot = dotAt(i);
        const double dx = plot.xAxis->coordToPixel(dot.x()) - at.x();
        const double dy = plot.yAxis->coordToPixel(dot.y()) - at.y();
        const double distance = dx * dx + dy * dy;
        // Squares are compared, which spares the root. The test is strict: the first of equally
        // near dots wins, and one exactly 12 pixels away (144) is not taken.
        if (distance < best) {
            best = distance;
            found = std::ptrdiff_t(i);
        }
    }
    return found;
}

} // namespace vantrel
