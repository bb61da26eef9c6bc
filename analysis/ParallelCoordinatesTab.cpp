/*
 * Draws table rows as a parallel coordinates picture and turns mouse gestures on its axes into
 * requests for conditions. The tab keeps the chosen axes by column name and passes column numbers,
 * rows and the figure to the canvas, raising flags for what must be worked out again. The canvas
 * does that work late, in Prepare, on the next paint or when an accessor asks for the result. It
 * paints in two layers: a cached picture of the data, and an overlay of conditions, selection and
 * drag marks drawn afresh each time. Gestures go back to the tab through three callbacks, which
 * reorder the axes or emit signals.
 */
#include "analysis/ParallelCoordinatesTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace vantrel {

namespace {

// Pixels of vertical travel up to which a press and release on an axis count as a click, not a
// brush.
constexpr int ClickSlack = 4;
constexpr int AxisReach = 12; // a press this near an axis takes the axis
const QColor ConditionColour(255, 140, 0, 110);
const QColor MarkColour(220, 20, 60);

// Dark violet (least) to yellow (greatest), as the heatmap's colours.
QColor FigureShade(double t, int alpha)
{
    // Five stops make four equal stretches. For t = 0.6, `at` is 2.4, so the colour lies 0.4 of
    // the way from stop 2 to stop 3: red is 33 + 61 * 0.4, cut to 57. A NaN gets grey, which is
    // not on the scale.
    static const QColor stops[5] = {QColor(68, 1, 84), QColor(59, 82, 139), QColor(33, 145, 140),
                                    QColor(94, 201, 98), QColor(253, 231, 37)};
    if (std::isnan(t))
        return QColor(150, 150, 150, alpha);
    const double at = std::clamp(t, 0.0, 1.0) * 4;
    // The cap at 3 keeps stops[i + 1] inside the array when t is 1: then i is 3, f is 1 and the
    // result is the last stop.
    const int i = std::min(int(at), 3);
    const double f = at - i;
    const auto mix = [f](int a, int b) { return int(a + (b - a) * f); };
    return QColor(mix(stops[i].red(), stops[i + 1].red()),
                  mix(stops[i].green(), stops[i + 1].green()),
                  mix(stops[i].blue(), stops[i + 1].blue()), alpha);
}

QString NumberText(double x)
{
    return QLocale().toString(x, 'g', 6);
}

} // namespace

// The picture itself: axes, lines or bands, the conditions and the mouse.
class ParallelCanvas : public QWidget {
public:
    explicit ParallelCanvas(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("parallelCanvas"));
        setMinimumSize(320, 240);
        // Without tracking, move events arrive only while a button is held, which is all that the
        // gestures need.
        setMouseTracking(false);
        // Qt does not clear the background before a paint event, so the data picture has to cover
        // the whole widget; paintData starts by filling it.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The data: axes over the table, the rows shown, the figure. Made again on Prepare.
    const AnalysisTable* table = nullptr;
    // Read afresh by paintOverlay on every paint, so changed conditions need no new picture of the
    // data.
    const RowQuery* query = nullptr;
    std::vector<int> columns;                 // table column per axis
    // The sources of text columns point into these vectors, so the two must be rebuilt together.
    std::vector<std::vector<double>> indexes; // per axis: a text column's places
    std::vector<ParallelAxisSource> sources;
    std::vector<ParallelAxis> axes;
    // Every listed row, which sets the ranges of the axes; `shown` is the set actually drawn and
    // counted.
    std::vector<int> allRows;
    std::vector<int> shown;
    const std::vector<double>* figure = nullptr;
    double figureMin = 0;
    double figureMax = 0;
    std::vector<DensityBand> bands;
    bool drawsBands = false;
    int selected = -1;
    // Work flags for Prepare. A change of axes raises both; a change of rows needs only the
    // second, which leaves the axes and their ranges as they are.
    bool axesDue = true;
    bool rowsDue = true;

    // Set by the tab. Axis arguments are positions from left to right in `axes`, not table
    // columns.
    std::function<void(int from, int to)> moveAxis;
    std::function<void(int axis, double from, double to)> brushed; // places 0..1
    std::function<void(int axis)> clicked;

    // Brings everything derived up to date and does nothing when neither flag is set, so it is
    // cheap to call before each use. Axes come first because the bands are counted from the places
    // on them.
    void Prepare()
    {
        if (axesDue) {
            axesDue = false;
            rowsDue = true;
            sources.clear();
            axes.clear();
            // The outer vector gets its full length before the loop: each source may keep a
            // pointer to its element, and growing the vector later would move the elements.
            indexes.assign(columns.size(), {});
            // Without a table, rebuildAxes leaves `columns` empty, so the loop below does not
            // reach the null pointer.
            allRows = table ? table->ListedRows() : std::vector<int>();
            for (std::size_t a = 0; a < columns.size(); ++a) {
                sources.push_back(ParallelSourceOf(table->Column(columns[a]), indexes[a]));
                // Over every pass of the list, so that a condition does not move the axis.
                axes.push_back(MakeParallelAxis(sources.back(), allRows));
            }
        }
        if (rowsDue) {
            rowsDue = false;
            // Strictly greater: 20,000 rows are still drawn as lines, 20,001 as bands. Bands also
            // need a pair of axes, so with one axis the list stays empty.
            drawsBands = shown.size() > ParallelLinesAtMost;
            bands = drawsBands && sources.size() >= 2
                        ? DensityBands(sources, axes, shown, ParallelCoordinatesTab::Bins)
                        : std::vector<DensityBand>();
            // Starts as an inverted range. If no shown row has a finite figure it stays inverted,
            // and paintLines sees a span that is not above zero.
            figureMin = std::numeric_limits<double>::infinity();
            figureMax = -figureMin;
            if (figure) {
                for (const int row : shown) {
                    const double x = (*figure)[std::size_t(row)];
                    if (std::isfinite(x)) {
                        figureMin = std::min(figureMin, x);
                        figureMax = std::max(figureMax, x);
                    }
                }
            }
            // An empty pixmap never has the canvas's size, so the next PaintAll paints the data
            // again.
            picture_ = QPixmap();
        }
    }

    // Drops only the painted data; axes, bands and the figure's range are kept.
    void Invalidate() { picture_ = QPixmap(); }

    // Repaints the data only when the cached picture does not fit, then lays the overlay over it.
    // Dragging, brushing or selecting a pass therefore does not redraw thousands of lines.
    void PaintAll(QPainter& painter)
    {
        Prepare();
        // Compared in device pixels: at a ratio of 1.5 an 800 × 600 canvas needs a 1200 × 900
        // pixmap. A changed ratio, as on moving to another screen, thus also forces a new picture.
        if (picture_.size() != size() * devicePixelRatioF()) {
            picture_ = QPixmap(size() * devicePixelRatioF());
            picture_.setDevicePixelRatio(devicePixelRatioF());
            QPainter data(&picture_);
            paintData(data);
        }
        painter.drawPixmap(0, 0, picture_);
        paintOverlay(painter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PaintAll(painter);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        picture_ = QPixmap();
        QWidget::resizeEvent(event);
    }

    // Decides what the gesture is. A press in the strip of names takes the nearest axis for
    // moving, however far off it is sideways; a press close to an axis line starts a brush; any
    // other press starts nothing.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || axes.empty())
            return;
        const QPointF at = event->position();
        const int axis = nearestAxis(at.x());
        pressAt_ = at;
        nowAt_ = at;
        if (axis < 0)
            return;
        if (at.y() < top() - 4) {
            dragAxis_ = axis;
        } else if (std::abs(at.x() - axisX(axis)) <= AxisReach && at.y() <= bottom() + 6) {
            brushAxis_ = axis;
        }
        update();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        nowAt_ = event->position();
        if (dragAxis_ >= 0 || brushAxis_ >= 0)
            update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        nowAt_ = event->position();
        // The gesture is ended before a callback runs, since a callback can rebuild the axes that
        // these indexes refer to.
        const int dragged = dragAxis_;
        const int brushed = brushAxis_;
        dragAxis_ = -1;
        brushAxis_ = -1;
        update();
        if (dragged >= 0) {
            const int to = nearestAxis(nowAt_.x());
            if (to >= 0 && to != dragged && moveAxis)
                moveAxis(dragged, to);
        } else if (brushed >= 0) {
            // Only vertical travel counts, as a brush runs along the axis: 4 pixels up or down is
            // still a click, 5 is a brush.
            if (std::abs(nowAt_.y() - pressAt_.y()) <= ClickSlack) {
                if (clicked)
                    clicked(brushed);
            } else if (this->brushed) {
                // The local `brushed` hides the callback of the same name, hence `this->`. The
                // places come in the order of the drag, so the first may be the greater.
                this->brushed(brushed, place(pressAt_.y()), place(nowAt_.y()));
            }
        }
    }

private:
    double left() const { return 60; }
    double right() const { return width() - 60.0; }
    double top() const { return 48; }
    double bottom() const { return height() - 30.0; }
    // Spreads the axes evenly between the side margins, with a lone axis in the middle, which also
    // avoids dividing by zero. On a canvas 620 wide, three axes stand at 60, 310 and 560.
    double axisX(int axis) const
    {
        const int n = int(axes.size());
        return n <= 1 ? (left() + right()) / 2 : left() + (right() - left()) * axis / (n - 1);
    }
    // Pixels grow downwards and places upwards. With height 278 the axis runs from 48 to 248, so
    // place 0.25 is at y = 198.
    double placeY(double place) const { return bottom() - place * (bottom() - top()); }
    // The inverse of placeY, held to 0..1, so a drag past an end of the axis selects up to that
    // end. The divisor is kept at 1 or more for canvases too low to hold an axis.
    double place(double y) const
    {
        return std::clamp((bottom() - y) / std::max(1.0, bottom() - top()), 0.0, 1.0);
    }
    // Returns -1 only when there are no axes; halfway between two axes the left one wins.
    int nearestAxis(double x) const
    {
        int best = -1;
        double distance = 1e300;
        for (int a = 0; a < int(axes.size()); ++a) {
            if (std::abs(x - axisX(a)) < distance) {
                distance = std::abs(x - axisX(a));
                best = a;
            }
        }
        return best;
    }

    void paintData(QPainter& painter)
    {
        painter.fillRect(rect(), palette().color(QPalette::Base));
        // A single axis is still drawn, with its labels but no lines, because a line needs two
        // places.
        if (axes.size() < 2 && axes.empty()) {
            painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Нет осей"));
            return;
        }
        if (drawsBands)
            paintBands(painter);
        else
            paintLines(painter);
        // Must come after the data: paintBands covers the whole picture with its image and would
        // hide axes drawn earlier.
        paintAxes(painter);
    }

    // One line per row, broken where the row has no place on an axis. With five axes and the third
    // one empty, the row gives two pieces, over axes 1–2 and 4–5; a place alone between gaps draws
    // nothing.
    void paintLines(QPainter& painter)
    {
        // Fainter the more lines there are, so that where they crowd shows.
        const int alpha =
            std::clamp(int(255.0 * 400 / std::max<std::size_t>(shown.size(), 1)), 25, 200);
        const double span = figureMax - figureMin;
        QPolygonF line;
        for (const int row : shown) {
            const double f = figure ? (*figure)[std::size_t(row)] : NAN;
            // With no spread in the figure (one value, no finite value or no figure at all) the
            // lines take the middle shade, which also avoids dividing by zero. With a spread, a
            // row whose figure is NaN is grey.
            painter.setPen(QPen(FigureShade(span > 0 ? (f - figureMin) / span : 0.5, alpha), 1));
            line.clear();
            for (std::size_t a = 0; a < axes.size(); ++a) {
                const double p = axes[a].Position((*sources[a].values)[std::size_t(row)]);
                if (std::isnan(p)) {
                    if (line.size() > 1)
                        painter.drawPolyline(line);
                    line.clear();
                    continue;
                }
                line.append(QPointF(axisX(int(a)), placeY(p)));
            }
            if (line.size() > 1)
                painter.drawPolyline(line);
        }
    }

    // The bands are laid into an image column by column here rather than painted as polygons:
    // a million passes make some ten thousand overlapping quadrilaterals, which a painter
    // composes far slower than this plain loop. Where bands cross, the denser one shows, so the
    // picture does not fill up however many overlap; the square root keeps a few passes visible
    // beside a crowd.
    void paintBands(QPainter& painter)
    {
        const qreal ratio = devicePixelRatioF();
        const int w = int(width() * ratio);
        const int h = int(height() * ratio);
        if (w <= 0 || h <= 0)
            return;
        // One byte per device pixel, 0 meaning that no band passes there. Colours are applied only
        // at the end, so overlaps can be settled by comparing plain numbers.
        std::vector<std::uint8_t> level(std::size_t(w) * std::size_t(h), 0);
        const double step = 1.0 / ParallelCoordinatesTab::Bins;
        for (std::size_t b = 0; b < bands.size(); ++b) {
            const DensityBand& band = bands[b];
            if (band.maxCount == 0)
                continue;
            // `xa` is the first pixel column of the band and `xb` the one past its last, so
            // neighbouring bands meet without sharing a column. When they coincide the band is
            // skipped, which also keeps the division for `t` away from zero.
            const int xa = std::clamp(int(std::lround(axisX(int(b)) * ratio)), 0, w - 1);
            const int xb = std::clamp(int(std::lround(axisX(int(b) + 1) * ratio)), 0, w);
            if (xb <= xa)
                continue;
            for (int i = 0; i < band.bins; ++i) {
                // Bin i covers the places from i * step to (i + 1) * step; as y grows downwards,
                // the upper place gives the smaller y. This relies on the bands having been
                // counted with the same Bins that `step` is made from.
                const double topA = placeY((i + 1) * step) * ratio;
                const double bottomA = placeY(i * step) * ratio;
                for (int j = 0; j < band.bins; ++j) {
                    const std::uint32_t count = band.Count(i, j);
                    if (count == 0)
                        continue;
                    // A lone pass in a large crowd still gets about 0.06. With a maximum of 100, a
                    // count of 25 gives 0.06 + 0.8 * 0.5 = 0.46, stored as 117; the maximum itself
                    // gives 0.86, stored as 219, so the byte cannot overflow.
                    const double share = 0.06 + 0.8 * std::sqrt(double(count) / band.maxCount);
                    const std::uint8_t value = std::uint8_t(std::lround(share * 255));
                    const double topB = placeY((j + 1) * step) * ratio;
                    const double bottomB = placeY(j * step) * ratio;
                    // The edges of the quadrilateral are interpolated for each pixel column, from
                    // bin i on the left axis to bin j on the right.
                    for (int x = xa; x < xb; ++x) {
                        const double t = double(x - xa) / double(xb - xa);
                        const int from = std::clamp(int(topA + (topB - topA) * t), 0, h - 1);
                        // At least one pixel is filled in each column, so thin bands on a low
                        // canvas do not vanish. As `from` is at most h - 1, the lower limit from +
                        // 1 never passes h.
                        const int to = std::clamp(int(std::ceil(bottomA + (bottomB - bottomA) * t)),
                                                  from + 1, h);
                        std::uint8_t* cell =
                            level.data() + std::size_t(from) * std::size_t(w) + std::size_t(x);
                        for (int y = from; y < to; ++y, cell += w)
                            *cell = std::max(*cell, value);
                    }
                }
            }
        }
        const QColor base = palette().color(QPalette::Base);
        const QColor dense(45, 95, 190);
        // A colour for each level, worked out once instead of for each pixel. Level 0 is exactly
        // the background, so pixels without a band blend with the rest of the widget.
        QRgb shades[256];
        for (int v = 0; v < 256; ++v) {
            const auto mix = [v](int from, int to) { return from + (to - from) * v / 255; };
            shades[v] = qRgb(mix(base.red(), dense.red()), mix(base.green(), dense.green()),
                             mix(base.blue(), dense.blue()));
        }
        // Created uninitialised; the loop below writes every pixel.
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const std::uint8_t* cells = level.data() + std::size_t(y) * std::size_t(w);
            for (int x = 0; x < w; ++x)
                line[x] = shades[cells[x]];
        }
        // The image is in device pixels; with the ratio set, it covers the canvas's logical size
        // when drawn at the origin.
        image.setDevicePixelRatio(ratio);
        painter.drawImage(QPointF(0, 0), image);
    }

    void paintAxes(QPainter& painter)
    {
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QFontMetrics metrics(font());
        for (std::size_t a = 0; a < axes.size(); ++a) {
            const double x = axisX(int(a));
            painter.setPen(QPen(QColor(40, 40, 40), 1.5));
            painter.drawLine(QPointF(x, top()), QPointF(x, bottom()));
            const ParallelAxis& axis = axes[a];
            painter.setPen(QColor(20, 20, 20));
            QFont bold = font();
            bold.setBold(true);
            painter.setFont(bold);
            // A name may be as wide as the gap between neighbouring axes, so long names are
            // shortened rather than run into each other.
            const double room = axes.size() > 1 ? (right() - left()) / (axes.size() - 1) : 200;
            const QString name = QFontMetrics(bold).elidedText(axis.name, Qt::ElideRight,
                                                               int(std::max(room, 40.0)) - 4);
            painter.drawText(QRectF(x - room / 2, 4, room, 20), Qt::AlignCenter, name);
            painter.setFont(font());
            std::vector<std::pair<double, QString>> ticks;
            if (axis.categorical) {
                for (const ParallelTick& tick : axis.ticks)
                    ticks.push_back({tick.position, tick.label});
            } else if (!std::isnan(axis.min)) {
                // Five labels from end to end, such as 0, 2.5, 5, 7.5 and 10 for a range of 0 to
                // 10, or one when all the values are equal. An axis without a range gets none.
                const int count = axis.max > axis.min ? 5 : 1;
                for (int t = 0; t < count; ++t) {
                    const double value =
                        count == 1 ? axis.min : axis.min + (axis.max - axis.min) * t / (count - 1);
                    ticks.push_back({axis.Position(value), NumberText(value)});
                }
            }
            // No more labels than fit one above the other.
            const int most = std::max(1, int((bottom() - top()) / (metrics.height() + 2)));
            // Rounded up: with 30 ticks and room for 12 labels, (30 + 11) / 12 gives 3, so every
            // third tick is drawn, ten in all. The skipped values lose their tick mark too but
            // stay on the axis for brushing.
            const std::size_t every = (ticks.size() + std::size_t(most) - 1) / std::size_t(most);
            for (std::size_t t = 0; t < ticks.size(); t += std::max<std::size_t>(every, 1)) {
                const double y = placeY(ticks[t].first);
                painter.drawLine(QPointF(x - 3, y), QPointF(x + 3, y));
                const QString label = metrics.elidedText(ticks[t].second, Qt::ElideRight, 80);
                const double wide = metrics.horizontalAdvance(label) + 2;
                // The last axis's labels on its left, inside the picture.
                const bool last = a + 1 == axes.size() && axes.size() > 1;
                const QRectF box(last ? x - 4 - wide : x + 4, y - metrics.height() / 2.0, wide,
                                 metrics.height());
                // A translucent white ground keeps the label readable over the lines and bands
                // already painted.
                painter.fillRect(box, QColor(255, 255, 255, 170));
                painter.setPen(QColor(20, 20, 20));
                painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, label);
            }
        }
    }

    // Draws what changes without the data changing. It runs on every paint and reads the query,
    // the selection and the mouse state directly, so a repaint is enough to show a change in them.
    void paintOverlay(QPainter& painter)
    {
        // The conditions in force on the axes' columns.
        for (std::size_t a = 0; query && a < axes.size(); ++a) {
            const ParallelAxis& axis = axes[a];
            const double x = axisX(int(a));
            if (!axis.categorical) {
                const std::optional<RangeCondition> range = query->RangeOf(axis.name);
                if (!range || std::isnan(axis.min))
                    continue;
                // An open side reaches the end of the axis: "from 5" on an axis of 0 to 10 marks
                // places 0.5 to 1. Bounds outside the range are pulled to the nearer end, and the
                // 4 extra pixels of height leave a mark even when both meet there.
                const double low =
                    range->from ? std::clamp(axis.Position(*range->from), 0.0, 1.0) : 0.0;
                const double high =
                    range->to ? std::clamp(axis.Position(*range->to), 0.0, 1.0) : 1.0;
                painter.fillRect(
                    QRectF(x - 7, placeY(high) - 2, 14, placeY(low) - placeY(high) + 4),
                    ConditionColour);
            } else {
                const QStringList values = query->OneOfValues(axis.name);
                for (const ParallelTick& tick : axis.ticks) {
                    if (values.contains(tick.label))
                        painter.fillRect(QRectF(x - 7, placeY(tick.position) - 5, 14, 10),
                                         ConditionColour);
                }
            }
        }
        // The selected pass on top of all.
        if (selected >= 0 && table && selected < table->RowCount()) {
            QPolygonF line;
            for (std::size_t a = 0; a < axes.size(); ++a) {
                const double p = axes[a].Position((*sources[a].values)[std::size_t(selected)]);
                // Unlike in paintLines, a missing place is skipped without breaking the line,
                // which then joins the axes on both sides of the gap.
                if (!std::isnan(p))
                    line.append(QPointF(axisX(int(a)), placeY(p)));
            }
            painter.setPen(QPen(MarkColour, 2.5));
            painter.drawPolyline(line);
        }
        if (brushAxis_ >= 0) {
            const double x = axisX(brushAxis_);
            // The preview is held to the length of the axis, as the places reported on release
            // are.
            const double y1 = std::clamp(pressAt_.y(), top(), bottom());
            const double y2 = std::clamp(nowAt_.y(), top(), bottom());
            painter.setPen(QPen(QColor(200, 90, 0), 1, Qt::DashLine));
            painter.setBrush(QColor(255, 140, 0, 60));
            painter.drawRect(QRectF(x - 9, std::min(y1, y2), 18, std::abs(y2 - y1)));
        }
        if (dragAxis_ >= 0) {
            painter.setPen(QPen(QColor(30, 70, 160), 2, Qt::DashLine));
            painter.drawLine(QPointF(nowAt_.x(), top()), QPointF(nowAt_.x(), bottom()));
        }
    }

    QPixmap picture_;
    QPointF pressAt_;
    QPointF nowAt_;
    // The axis being moved and the axis being brushed, -1 when idle. A press sets at most one of
    // them and a release clears both.
    int dragAxis_ = -1;
    int brushAxis_ = -1;
};

// Builds the widgets, which their Qt parents own, and connects the canvas. The canvas reports axis
// positions and places; the callbacks here turn them into column names and values for the signals.
ParallelCoordinatesTab::ParallelCoordinatesTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("parallelTab"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    axesButton_ = new QToolButton(this);
    axesButton_->setObjectName(QStringLiteral("parallelAxes"));
    axesButton_->setText(QStringLiteral("Оси…"));
    axesButton_->setPopupMode(QToolButton::InstantPopup);
    axesButton_->setMenu(new QMenu(axesButton_));
    bar->addWidget(axesButton_);
    auto* reset = new QPushButton(QStringLiteral("Оси по умолчанию"), this);
    reset->setObjectName(QStringLiteral("parallelDefaultAxes"));
    bar->addWidget(reset);
    bar->addStretch(1);
    layout->addLayout(bar);
    canvas_ = new ParallelCanvas(this);
    layout->addWidget(canvas_, 1);
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("parallelInfo"));
    info_->setWordWrap(true);
    layout->addWidget(info_);

    // Gives up the user's choice, so the axes follow the figure and the importance of the inputs
    // again.
    connect(reset, &QPushButton::clicked, this, [this] {
        customised_ = false;
        chooseDefaultAxes();
        rebuildAxes();
    });
    canvas_->moveAxis = [this](int from, int to) { MoveAxis(from, to); };
    // Emitted for any clicked axis, whether or not it has a condition.
    canvas_->clicked = [this](int axis) {
        emit ConditionRemoved(canvas_->axes[std::size_t(axis)].name);
    };
    canvas_->brushed = [this](int axis, double from, double to) {
        const ParallelAxis& a = canvas_->axes[std::size_t(axis)];
        const double low = std::min(from, to);
        const double high = std::max(from, to);
        // A value is taken when its tick lies within the brush. Four values have ticks at 0.125,
        // 0.375, 0.625 and 0.875, so a brush from 0.3 to 0.7 takes the second and third. A brush
        // between ticks takes none and removes the condition.
        if (a.categorical) {
            QStringList values;
            for (const ParallelTick& tick : a.ticks) {
                if (tick.position >= low && tick.position <= high)
                    values.append(tick.label);
            }
            if (values.isEmpty())
                emit ConditionRemoved(a.name);
            else
                emit ValuesRequested(a.name, values);
        } else if (!std::isnan(a.min)) {
            // Bounds to four digits of the axis's span: a drag is no finer than that.
            const double span = a.max - a.min;
            // For a span of 250, floor(log10) is 2 and the unit is 0.1, so a third of the way
            // along an axis from 0 gives 83.3. With a span of zero nothing is rounded, and both
            // bounds are the axis's one value.
            const double unit = span > 0 ? std::pow(10.0, std::floor(std::log10(span)) - 3) : 0.0;
            const auto round = [unit](double x) {
                return unit > 0 ? std::round(x / unit) * unit : x;
            };
            emit RangeRequested(a.name, round(a.min + low * span), round(a.min + high * span));
        }
    };
    updateInfo();
}

ParallelCoordinatesTab::~ParallelCoordinatesTab() = default;

// Keeps both pointers without owning them; they must stay valid until replaced, since painting
// reads through them. Axes are remembered by name, so a new table with the same columns keeps the
// user's choice.
void ParallelCoordinatesTab::SetTable(const AnalysisTable* table, const RowQuery* query)
{
    table_ = table;
    canvas_->table = table;
    canvas_->query = query;
    // Cleared before the default axes are chosen, because chooseDefaultAxes ranks over these rows
    // and they are numbers in the previous table. Being empty also makes the next SetShownRows
    // choose the defaults by importance.
    canvas_->shown.clear();
    canvas_->selected = -1;
    QStringList kept;
    for (const QString& name : chosen_) {
        if (table_ && table_->ColumnNamed(name) >= 0)
            kept.append(name);
    }
    chosen_ = kept;
    // Fewer than two surviving axes cannot show a line, so the defaults take over.
    if (!customised_ || chosen_.size() < 2)
        chooseDefaultAxes();
    rebuildAxes();
}

// A negative column means the profit column. Default axes are chosen again for the new figure; in
// a customised set only the old figure's axis is replaced, in its place, and only if the new one
// is not already there.
void ParallelCoordinatesTab::SetFigureColumn(int tableColumn)
{
    // Read before figureColumn_ changes, as it is needed to find the old figure's axis among the
    // chosen ones.
    const QString old = table_ && figureColumn_ >= 0 && figureColumn_ < table_->ColumnCount()
                            ? table_->Column(figureColumn_).name
                            : QString();
    figureColumn_ = tableColumn >= 0 ? tableColumn : int(AnalysisTable::ProfitColumn);
    if (!table_ || figureColumn_ >= table_->ColumnCount())
        return;
    const QString now = table_->Column(figureColumn_).name;
    if (!customised_) {
        chooseDefaultAxes();
    } else if (const qsizetype at = chosen_.indexOf(old); at >= 0 && !chosen_.contains(now)) {
        chosen_[at] = now; // the figure's axis follows the figure
    }
    rebuildAxes();
}

// Fills only `chosen_`; the caller must follow with rebuildAxes to bring it to the canvas. The
// inputs are ranked over the rows now shown, or stand in the table's order while there are none.
void ParallelCoordinatesTab::chooseDefaultAxes()
{
    chosen_.clear();
    if (!table_)
        return;
    const int figure = figureColumn_ < table_->ColumnCount() ? figureColumn_ : -1;
    for (const int c : DefaultParallelColumns(*table_, figure, canvas_->shown))
        chosen_.append(table_->Column(c).name);
}

// Carries the chosen names to the canvas as column numbers in the same order, which MoveAxis
// relies on. The costly part waits for Prepare, so several changes in a row cost one rebuild.
void ParallelCoordinatesTab::rebuildAxes()
{
    canvas_->columns.clear();
    for (const QString& name : chosen_) {
        const int c = table_ ? table_->ColumnNamed(name) : -1;
        if (c >= 0)
            canvas_->columns.push_back(c);
    }
    const bool figureValid = table_ && figureColumn_ >= 0 &&
                             figureColumn_ < table_->ColumnCount() &&
                             table_->Column(figureColumn_).numeric;
    // Points into the table's own column, so it is set again at each rebuild. A column that is not
    // numeric gives no figure, and the lines take one shade.
    canvas_->figure = figureValid ? &table_->Column(figureColumn_).numbers.Values() : nullptr;
    canvas_->axesDue = true;
    fillAxisMenu();
    if (isVisible())
        canvas_->update();
    updateInfo();
}

// Made again after each rebuild, so the check marks follow moves, resets and changes of figure as
// well as the menu itself.
void ParallelCoordinatesTab::fillAxisMenu()
{
    QMenu* menu = axesButton_->menu();
    menu->clear();
    for (int c = 0; table_ && c < table_->ColumnCount(); ++c) {
        const TableColumn& column = table_->Column(c);
        if (column.constant || column.role == ColumnRole::Pass)
            continue;
        QAction* action = menu->addAction(column.name);
        action->setCheckable(true);
        action->setChecked(chosen_.contains(column.name));
        // Connected after setChecked: the other way round, setting the marks would fire the
        // handler, which rebuilds the axes and this menu.
        connect(action, &QAction::toggled, this, [this, name = column.name](bool on) {
            customised_ = true;
            // Removed first so that a name cannot stand twice; a newly ticked column becomes the
            // rightmost axis.
            chosen_.removeAll(name);
            if (on)
                chosen_.append(name);
            rebuildAxes();
        });
    }
}

void ParallelCoordinatesTab::SetShownRows(const std::vector<int>& rows)
{
    // Must be read before the rows are replaced. It holds after SetTable, and also after a set of
    // conditions that left no rows.
    const bool firstRows = canvas_->shown.empty();
    canvas_->shown = rows;
    // The default axes follow the inputs' importance once the table's rows are known; later
    // conditions leave them where they are, so the picture does not jump about.
    if (firstRows && !customised_ && !rows.empty()) {
        chooseDefaultAxes();
        rebuildAxes();
    }
    // Only the bands and the figure's range are worked out again; the axes span all the listed
    // rows and do not depend on this set.
    canvas_->rowsDue = true;
    if (isVisible())
        canvas_->update();
    updateInfo();
}

// The selection belongs to the overlay, so the cached picture stays and the repaint is cheap.
void ParallelCoordinatesTab::SetSelectedRow(int storageRow)
{
    canvas_->selected = storageRow;
    if (isVisible())
        canvas_->update();
}

// Reads the column numbers, which are current without Prepare. Without a table they are empty, so
// the null pointer is not reached.
QStringList ParallelCoordinatesTab::AxisNames() const
{
    QStringList names;
    for (const int c : canvas_->columns)
        names.append(table_->Column(c).name);
    return names;
}

// Takes axis positions from the canvas and uses them on `chosen_`, which has the same order. A
// moved axis counts as the user's choice, so later changes of figure or rows no longer bring back
// the defaults.
void ParallelCoordinatesTab::MoveAxis(int from, int to)
{
    if (from < 0 || to < 0 || from >= chosen_.size() || to >= chosen_.size() || from == to)
        return;
    customised_ = true;
    chosen_.move(from, to);
    rebuildAxes();
}

// This and the two accessors below call Prepare first, or they would return results from before
// the last change when nothing has been painted since.
bool ParallelCoordinatesTab::DrawsBands() const
{
    canvas_->Prepare();
    return canvas_->drawsBands;
}

// The reference is to the canvas's own vector, whose contents change at the next Prepare that has
// work to do; copy it to keep it.
const std::vector<DensityBand>& ParallelCoordinatesTab::Bands() const
{
    canvas_->Prepare();
    return canvas_->bands;
}

const std::vector<ParallelAxis>& ParallelCoordinatesTab::Axes() const
{
    canvas_->Prepare();
    return canvas_->axes;
}

// Paints at once through repaint, where update would only queue a paint for the event loop.
void ParallelCoordinatesTab::Redraw()
{
    canvas_->Prepare();
    canvas_->repaint();
}

// Paints into an image through the same PaintAll as the screen, so it does not need the tab to be
// visible. The canvas keeps the size given here until something resizes it again.
QImage ParallelCoordinatesTab::Render(QSize size)
{
    if (canvas_->size() != size)
        canvas_->resize(size);
    canvas_->Invalidate();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    canvas_->PaintAll(painter);
    return image;
}

// Makes up for the updates that the setters skip while the tab is hidden.
void ParallelCoordinatesTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    canvas_->update();
}

void ParallelCoordinatesTab::updateInfo()
{
    // Tests the row count itself rather than the canvas's drawsBands, which may be out of date
    // until Prepare runs. The limit is the same, so the text agrees with what will be painted.
    const std::size_t shown = canvas_->shown.size();
    const QString how =
        shown > ParallelLinesAtMost
            ? QStringLiteral("%1 проходов — больше %2, поэтому вместо линий полосы плотности: "
                             "чем темнее полоса, тем больше проходов идёт этим путём.")
                  .arg(shown)
                  .arg(ParallelLinesAtMost)
            : QStringLiteral("%1 проходов, цвет линии — показатель «%2» (от тёмного к жёлтому).")
                  .arg(shown)
                  .arg(table_ && figureColumn_ < table_->ColumnCount()
                           ? table_->Column(figureColumn_).name
                           : QString());
    info_->setText(how + QStringLiteral(" Перетащите имя оси, чтобы переставить её; проведите "
                                        "мышью вдоль оси — условие на её столбец; щелчок по оси "
                                        "снимает его."));
}

} // namespace vantrel
