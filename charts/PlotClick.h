#pragma once

#include <QMouseEvent>
#include <QPoint>
#include <QPointF>

#include <cstddef>
#include <functional>

class QCustomPlot;

namespace vantrel {

// A click on a plot that also lets the user drag it: a release of the left button close to where
// the button went down. A drag moves the axes and is no click.
class PlotClick {
public:
    // How far the pointer may move between press and release, in pixels.
    static constexpr int Slack = 4;

    void Pressed(const QMouseEvent& press) { pressAt_ = press.pos(); }
    bool IsClick(const QMouseEvent& release) const
    {
        return release.button() == Qt::LeftButton &&
               (release.pos() - pressAt_).manhattanLength() <= Slack;
    }

private:
    QPoint pressAt_;
};

// How far from a dot, in pixels, a click still takes it.
constexpr double DotReach = 12;

// The index of the dot nearest to `at` on screen, within DotReach pixels, among `count` dots whose
// plot coordinates dotAt(i) gives: on screen, so that the axes' scales do not matter. -1 when no
// dot is within reach.
std::ptrdiff_t NearestDotOnScreen(const QCustomPlot& plot, QPointF at, std::size_t count,
                                  const std::function<QPointF(std::size_t)>& dotAt);

} // namespace vantrel
