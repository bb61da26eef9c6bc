/*
 * Draws the analysis table as a heatmap, a slice and a scatter chart on tabs, and marks the
 * selected pass in them. SetColumns and SetShownRows store what to draw; the update methods read
 * the boxes and hand a job to follow, which runs it at once or on a pool thread and passes the
 * result to the matching install method. A generation number per chart drops results that newer
 * choices have overtaken. Columns come first: new ones clear the selection, and rows and selection
 * are checked against their row count. Clicks leave the panel as signals.
 */
#include "charts/ChartPanel.h"

#include "charts/ChartNumbers.h"

#include "widgets/CommonDialog.h"
#include "platform/WholeFileWriter.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <type_traits>

namespace vantrel {

namespace {

// More distinct values than this on an input and the heatmap or slice bins it.
constexpr int AxisCap = 100;

const QColor MarkColour(220, 20, 60);

// Dark violet for the lowest values to yellow for the highest (close to viridis): the order of
// the colours reads the same in grey, and no hue stands for "good" or "bad" by itself.
QCPColorGradient Gradient()
{
    QCPColorGradient gradient;
    gradient.clearColorStops();
    gradient.setColorStopAt(0.0, QColor(68, 1, 84));
    gradient.setColorStopAt(0.25, QColor(59, 82, 139));
    gradient.setColorStopAt(0.5, QColor(33, 145, 140));
    gradient.setColorStopAt(0.75, QColor(94, 201, 98));
    gradient.setColorStopAt(1.0, QColor(253, 231, 37));
    // installHeatmap writes NaN into the cells that have no finite value; transparent, they show
    // the plot's background instead of passing for the lowest colour.
    gradient.setNanHandling(QCPColorGradient::nhTransparent);
    return gradient;
}

// Drawn as pixmaps: a pixmap per dot is several times faster than a painted disc (README).
QCPScatterStyle DotStyle(const QColor& colour, int diameter)
{
    QPixmap pixmap(diameter, diameter);
    // A new pixmap's content is undefined, so it is cleared before the disc is painted; otherwise
    // the corners around the disc could show.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    // Ended by hand because the style takes its copy of the pixmap on the next line, while the
    // painter itself would live until the function returns.
    painter.end();
    return QCPScatterStyle(pixmap);
}

QCPScatterStyle MarkStyle()
{
    return QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(MarkColour, 2.5), Qt::NoBrush, 17);
}

// An axis's labels with the window's decimal mark; on a scale of whole numbers (counts,
// integer inputs) whole steps only.
class MarkedTicker : public QCPAxisTicker {
public:
    MarkedTicker(QChar decimalMark, bool whole) : mark_(decimalMark), whole_(whole) {}

protected:
    double getTickStep(const QCPRange& range) override
    {
        // A step of 0.2 rounds to 0 and is raised to 1, and 2.5 becomes 3. Fractional steps would
        // repeat labels, since getTickLabel rounds a whole scale's ticks.
        const double step = QCPAxisTicker::getTickStep(range);
        return whole_ ? std::max(1.0, std::round(step)) : step;
    }
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override
    {
        // Ticks are computed in floating point, so 2.9999999 has to read as 3. The fixed format
        // also writes a million out in full, where the base class may use an exponent.
        if (whole_)
            return FixedChartNumber(std::round(tick), 0, mark_);
        // The base class formats with the locale that NewPlot set, which has no group separators,
        // so the point replaced here can only be the decimal one.
        return QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision)
            .replace(u'.', mark_);
    }

private:
    QChar mark_;
    bool whole_;
};

QCustomPlot* NewPlot(QWidget* parent, const QString& name)
{
    auto* plot = new QCustomPlot(parent);
    plot->setObjectName(name);
    plot->setMinimumSize(320, 200);
    // The tickers put the window's mark in place of the point.
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    plot->setLocale(locale);
    return plot;
}

QCPTextElement* AddTitle(QCustomPlot* plot)
{
    // The new row pushes the axis rectangle from row 0 to row 1. The colour scale is therefore
    // placed in row 1 and the slice's legend in row 2; both positions depend on this call having
    // come first.
    plot->plotLayout()->insertRow(0);
    auto* title =
        new QCPTextElement(plot, QString(), QFont(plot->font().family(), 10, QFont::Bold));
    plot->plotLayout()->addElement(0, 0, title);
    return title;
}

// The selected pass's ring, drawn whole also for a pass at the edge of the plot: it may reach
// over the axes, not beyond the widget.
class UnclippedGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    QRect clipRect() const override { return parentPlot()->viewport(); }
};

QCPGraph* AddMark(QCustomPlot* plot)
{
    // The plot of the axes takes ownership of the graph. Plottables of one layer are drawn in the
    // order they were made, so the mark must be added after the dots and lines it should lie over.
    QCPGraph* mark = new UnclippedGraph(plot->xAxis, plot->yAxis);
    mark->setLineStyle(QCPGraph::lsNone);
    mark->setScatterStyle(MarkStyle());
    mark->setName(QStringLiteral("выбранный проход"));
    return mark;
}

QLabel* NewInfo(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Axis labels of a chart drawn over axis positions: the values at up to about a dozen positions;
// interval centres are long numbers, so fewer of them, rounded to four digits.
QSharedPointer<QCPAxisTickerText> PositionTicker(const ChartAxis& axis,
                                                 const std::function<QString(double, int)>& number)
{
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    const int most = axis.Binned() ? 7 : 12;
    // Rounded up, so that the labels never exceed the limit. An axis of 30 plain values gets step
    // 3 and ten labels; one of 100 intervals gets step 15 and seven labels, at 0, 15 and so on to
    // 90. An empty axis gets step 1 and no label.
    const int step = std::max(1, (axis.Size() + most - 1) / most);
    for (int p = 0; p < axis.Size(); p += step) {
        // The centre of an interval of whole numbers is shown as the whole number nearest it.
        const double value = axis.Whole() ? std::round(axis.Value(p)) : axis.Value(p);
        ticker->addTick(p, number(value, axis.Binned() && !axis.Whole() ? 4 : 10));
    }
    return ticker;
}

} // namespace

ChartPanel::ChartPanel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Показатель:"), this));
    figureBox_ = new QComboBox(this);
    figureBox_->setObjectName(QStringLiteral("figure"));
    figureBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    bar->addWidget(figureBox_);
    working_ = new QLabel(QStringLiteral("Графики строятся…"), this);
    working_->setObjectName(QStringLiteral("chartsWorking"));
    working_->hide();
    bar->addWidget(working_);
    bar->addStretch(1);
    saveButton_ = new QPushButton(QStringLiteral("Сохранить изображение"), this);
    saveButton_->setObjectName(QStringLiteral("saveImage"));
    bar->addWidget(saveButton_);
    layout->addLayout(bar);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("chartTabs"));
    // Many tabs (the analyses add theirs): the bar scrolls rather than widening the panel, so the
    // table beside it keeps its share of a low screen's width.
    tabs_->setUsesScrollButtons(true);
    tabs_->setElideMode(Qt::ElideNone);
    layout->addWidget(tabs_, 1);
    message_ = NewInfo(this, QStringLiteral("message"));
    layout->addWidget(message_);

    // Tab values serve as tab indexes all over the class, so the pages must be added in this
    // order: heatmap, slice, scatter. Render treats the indexes after these as tabs added from
    // elsewhere.
    buildHeatmapPage();
    buildSlicePage();
    buildScatterPage();

    // The activated signal comes from the user's choice alone, so SetColumnsWithoutDrawing can
    // refill the box without starting charts. The scatter chart has boxes of its own and is left
    // as it is.
    connect(figureBox_, &QComboBox::activated, this, [this] {
        const int figure = chosen(figureBox_);
        if (figure == figure_)
            return;
        figure_ = figure;
        updateHeatmap();
        updateSlice();
        emit FigureColumnChanged(figure_);
    });
    connect(saveButton_, &QPushButton::clicked, this, &ChartPanel::saveImage);
    // Makes up for the work that SetShownRows and ValuesChanged put off while the scatter tab was
    // out of sight; updateScatter clears the flag.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == ScatterTab && scatterDue_)
            updateScatter();
    });
    // The tab the user looks at is kept across tables where it can be shown.
    connect(tabs_, &QTabWidget::tabBarClicked, this, [this](int index) {
        // A click beside the tabs gives index -1. Switching tabs from code does not emit
        // tabBarClicked, so a tab that SetColumnsWithoutDrawing falls back to does not become the
        // preferred one.
        if (index >= 0 && tabs_->isTabEnabled(index))
            preferredTab_ = static_cast<Tab>(index);
    });
    // The code that reads shown_ dereferences it without a null check, so it points to an empty
    // list from the start.
    shown_ = std::make_shared<const std::vector<int>>();
    // Last, because it fills the boxes and touches the plots made above. Without columns it brings
    // the panel to its empty state: heatmap and slice tabs disabled, the scatter tab in front.
    SetColumns({}, -1);
}

ChartPanel::~ChartPanel() = default;

void ChartPanel::buildHeatmapPage()
{
    auto* page = new QWidget(tabs_);
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    heatXBox_ = new QComboBox(page);
    heatXBox_->setObjectName(QStringLiteral("heatmapX"));
    heatYBox_ = new QComboBox(page);
    heatYBox_->setObjectName(QStringLiteral("heatmapY"));
    foldBox_ = new QComboBox(page);
    foldBox_->setObjectName(QStringLiteral("fold"));
    for (const Fold fold : AllFolds)
        foldBox_->addItem(FoldName(fold), static_cast<int>(fold));
    bar->addWidget(new QLabel(QStringLiteral("По горизонтали:"), page));
    bar->addWidget(heatXBox_);
    bar->addWidget(new QLabel(QStringLiteral("По вертикали:"), page));
    bar->addWidget(heatYBox_);
    bar->addWidget(new QLabel(QStringLiteral("Проходы в клетке:"), page));
    bar->addWidget(foldBox_);
    bar->addStretch(1);
    layout->addLayout(bar);

    heatPlot_ = NewPlot(page, QStringLiteral("heatmapPlot"));
    heatTitle_ = AddTitle(heatPlot_);
    colorMap_ = new QCPColorMap(heatPlot_->xAxis, heatPlot_->yAxis);
    colorMap_->setGradient(Gradient());
    // Each cell keeps its own flat colour; blended colours would suggest values between the inputs
    // that no pass has.
    colorMap_->setInterpolate(false);
    // The map's range ends at the centres of the outer cells. A tight boundary would cut those
    // cells in half.
    colorMap_->setTightBoundary(false);
    colorScale_ = new QCPColorScale(heatPlot_);
    heatPlot_->plotLayout()->addElement(1, 1, colorScale_);
    colorScale_->setType(QCPAxis::atRight);
    colorMap_->setColorScale(colorScale_);
    // Attaching the scale made the map take over the scale's gradient, so the colours are set on
    // the scale afterwards and reach the map through it.
    colorScale_->setGradient(Gradient());
    // One shared margin group keeps the colour bar's ends level with the axis rectangle, however
    // much room the axis labels take.
    auto* margins = new QCPMarginGroup(heatPlot_);
    heatPlot_->axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
    colorScale_->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
    // Grid lines would cross the cells, so the heatmap has none.
    heatPlot_->xAxis->grid()->setVisible(false);
    heatPlot_->yAxis->grid()->setVisible(false);
    heatMark_ = AddMark(heatPlot_);
    // Cells that carry their values are framed instead: a ring would cover the value.
    heatFrame_ = new QCPItemRect(heatPlot_);
    heatFrame_->setPen(QPen(MarkColour, 3));
    heatFrame_->setBrush(Qt::NoBrush);
    heatFrame_->setVisible(false);
    heatPlot_->setMouseTracking(true);
    layout->addWidget(heatPlot_, 1);
    // Shares the page with the plot. updateHeatmap shows this text when no map is possible, and
    // installHeatmap switches back to the plot.
    heatEmpty_ = NewInfo(page, QStringLiteral("heatmapEmpty"));
    heatEmpty_->setAlignment(Qt::AlignCenter);
    layout->addWidget(heatEmpty_, 1);
    heatInfo_ = NewInfo(page, QStringLiteral("heatmapInfo"));
    layout->addWidget(heatInfo_);
    tabs_->addTab(page, QStringLiteral("Тепловая карта"));

    const auto changed = [this] { updateHeatmap(); };
    connect(heatXBox_, &QComboBox::activated, this,
            [this] { heatmapAxisChosen(heatXBox_, heatYBox_, heatmapX_); });
    connect(heatYBox_, &QComboBox::activated, this,
            [this] { heatmapAxisChosen(heatYBox_, heatXBox_, heatmapY_); });
    connect(foldBox_, &QComboBox::activated, this, changed);
    connect(heatPlot_, &QCustomPlot::mouseMove, this, &ChartPanel::heatmapHover);
    connect(heatPlot_, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* event) { click_.Pressed(*event); });
    connect(heatPlot_, &QCustomPlot::mouseRelease, this, &ChartPanel::heatmapClick);
}

void ChartPanel::heatmapAxisChosen(QComboBox* box, QComboBox* other, int before)
{
    // One input on both axes is a line, not a map: never both. The input of the other axis
    // chosen here swaps the axes (with two inputs there is no other way to swap them).
    QString note;
    if (box->currentIndex() >= 0 && box->currentIndex() == other->currentIndex()) {
        // Both boxes list the same inputs in the same order, so equal indexes mean the same input.
        // With A across and B up, choosing B across finds A, the column the drawn map has on that
        // axis, and puts it on the vertical one. Setting the index from code emits no activated
        // signal, so this does not call itself again.
        const int previous = other->findData(before);
        if (previous < 0 || previous == box->currentIndex()) {
            box->setCurrentIndex(box->findData(before));
            return;
        }
        other->setCurrentIndex(previous);
        note = QStringLiteral("Оси поменялись местами: один параметр не может стоять на обеих.");
    }
    // The wanted names outlive a table that lacks them. The boxes then fall back to other inputs,
    // but the next table that has the wanted ones gets them back, because SetColumnsWithoutDrawing
    // prefers these names to the ones shown.
    wantedX_ = heatXBox_->currentText();
    wantedY_ = heatYBox_->currentText();
    // Said with the heatmap of the new axes, once it is made.
    heatmapNote_ = note;
    updateHeatmap();
}

void ChartPanel::scatterMarkInSight()
{
    // Unclipped, a ring outside the zoomed range would be drawn over the axes.
    bool inside = false;
    // Runs on every range change of the scatter axes and from updateMarks. The point itself stays
    // in the graph, so the ring comes back once the user zooms or drags its place into view again.
    if (scatterMark_->dataCount() > 0) {
        const auto point = scatterMark_->data()->constBegin();
        inside = scatterPlot_->xAxis->range().contains(point->key) &&
                 scatterPlot_->yAxis->range().contains(point->value);
    }
    scatterMark_->setVisible(inside);
}

void ChartPanel::buildSlicePage()
{
    auto* page = new QWidget(tabs_);
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    sliceBox_ = new QComboBox(page);
    sliceBox_->setObjectName(QStringLiteral("sliceInput"));
    bar->addWidget(new QLabel(QStringLiteral("Параметр:"), page));
    bar->addWidget(sliceBox_);
    bar->addStretch(1);
    layout->addLayout(bar);

    slicePlot_ = NewPlot(page, QStringLiteral("slicePlot"));
    sliceTitle_ = AddTitle(slicePlot_);
    // Made first, so the dots lie under the four lines, and the ring added last lies over both.
    sliceDots_ = slicePlot_->addGraph();
    sliceDots_->setLineStyle(QCPGraph::lsNone);
    sliceDots_->setScatterStyle(DotStyle(QColor(70, 110, 190, 110), 5));
    sliceDots_->setName(QStringLiteral("проходы"));
    struct Line {
        const char16_t* name;
        QPen pen;
    };
    // The order is a contract with installSlice, which fills sliceLines_ by index from its own
    // array of minimum, median, mean and maximum. A change here alone would put a name and pen on
    // the wrong series.
    const Line lines[4] = {
        {u"минимум", QPen(QColor(120, 120, 120), 1.5, Qt::DashLine)},
        {u"медиана", QPen(QColor(230, 120, 0), 2.5)},
        {u"среднее", QPen(QColor(0, 140, 60), 2, Qt::DashDotLine)},
        {u"максимум", QPen(QColor(40, 40, 40), 1.5)},
    };
    for (int i = 0; i < 4; ++i) {
        sliceLines_[i] = slicePlot_->addGraph();
        sliceLines_[i]->setName(QString::fromUtf16(lines[i].name));
        sliceLines_[i]->setPen(lines[i].pen);
        sliceLines_[i]->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssDisc, lines[i].pen.color(), 4));
    }
    sliceMark_ = AddMark(slicePlot_);
    // The legend in a row of its own under the plot: inside it would cover the dots.
    slicePlot_->legend->setVisible(true);
    slicePlot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    slicePlot_->legend->setBorderPen(Qt::NoPen);
    auto* legendRow = new QCPLayoutGrid;
    slicePlot_->plotLayout()->addElement(2, 0, legendRow);
    // Adding the legend to this layout takes it out of the axis rectangle's inset layout, where
    // QCustomPlot puts it by default.
    legendRow->addElement(0, 0, slicePlot_->legend);
    legendRow->setMargins(QMargins(5, 0, 5, 5));
    // Keeps the legend row at the height it needs. With the default factor it would share the
    // plot's height evenly with the chart; a factor of zero is not accepted.
    slicePlot_->plotLayout()->setRowStretchFactor(2, 0.001);
    layout->addWidget(slicePlot_, 1);
    sliceInfo_ = NewInfo(page, QStringLiteral("sliceInfo"));
    layout->addWidget(sliceInfo_);
    tabs_->addTab(page, QStringLiteral("Срез"));

    connect(sliceBox_, &QComboBox::activated, this, [this] { updateSlice(); });
}

void ChartPanel::buildScatterPage()
{
    auto* page = new QWidget(tabs_);
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    scatterXBox_ = new QComboBox(page);
    scatterXBox_->setObjectName(QStringLiteral("scatterX"));
    scatterYBox_ = new QComboBox(page);
    scatterYBox_->setObjectName(QStringLiteral("scatterY"));
    bar->addWidget(new QLabel(QStringLiteral("По горизонтали:"), page));
    bar->addWidget(scatterXBox_);
    bar->addWidget(new QLabel(QStringLiteral("По вертикали:"), page));
    bar->addWidget(scatterYBox_);
    bar->addStretch(1);
    layout->addLayout(bar);

    scatterPlot_ = NewPlot(page, QStringLiteral("scatterPlot"));
    scatterTitle_ = AddTitle(scatterPlot_);
    scatterDots_ = scatterPlot_->addGraph();
    scatterDots_->setLineStyle(QCPGraph::lsNone);
    scatterDots_->setScatterStyle(DotStyle(QColor(40, 90, 180, 130), 5));
    scatterMark_ = AddMark(scatterPlot_);
    // Dragging and choosing a dot both begin with a press, so the press is reported to click_ and
    // scatterClick asks it at the release whether this was a click.
    scatterPlot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    layout->addWidget(scatterPlot_, 1);
    scatterInfo_ = NewInfo(page, QStringLiteral("scatterInfo"));
    scatterInfo_->setText(QStringLiteral("Колесо мыши — масштаб, перетаскивание — сдвиг, двойной "
                                         "щелчок — весь график, щелчок по точке выбирает проход."));
    layout->addWidget(scatterInfo_);
    tabs_->addTab(page, QStringLiteral("Точечная диаграмма"));

    const auto changed = [this] { updateScatter(); };
    connect(scatterXBox_, &QComboBox::activated, this, changed);
    connect(scatterYBox_, &QComboBox::activated, this, changed);
    connect(scatterPlot_, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* event) { click_.Pressed(*event); });
    connect(scatterPlot_, &QCustomPlot::mouseRelease, this, &ChartPanel::scatterClick);
    // Zooming and dragging change the ranges without going through updateMarks, so the ring's
    // visibility is tied to the axes themselves.
    for (QCPAxis* axis : {scatterPlot_->xAxis, scatterPlot_->yAxis})
        connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                &ChartPanel::scatterMarkInSight);
    connect(scatterPlot_, &QCustomPlot::mouseDoubleClick, this, [this] {
        scatterPlot_->rescaleAxes();
        scatterPlot_->replot(QCustomPlot::rpQueuedReplot);
    });
    // updateMarks redraws only the plot in view, so a plot whose content changed behind another
    // tab is brought up to date here.
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this] { currentPlot()->replot(QCustomPlot::rpQueuedReplot); });
}

const std::vector<double>& ChartPanel::column(int index) const
{
    // Static, because callers keep a reference or take its address. A missing index and a column
    // without values both read as an empty column.
    static const std::vector<double> none;
    if (index < 0 || static_cast<std::size_t>(index) >= columns_.size() ||
        columns_[static_cast<std::size_t>(index)].values == nullptr)
        return none;
    return *columns_[static_cast<std::size_t>(index)].values;
}

bool ChartPanel::offThread() const
{
    // A negative threshold counts as 0, which sends even an empty list of rows to the pool. One
    // update asks this twice, in shared and in follow, and both answers must agree: a column lent
    // without a copy may be read only on this thread.
    return shown_->size() >= static_cast<std::size_t>(std::max(backgroundFrom_, 0));
}

std::shared_ptr<const std::vector<double>> ChartPanel::shared(int index) const
{
    const std::vector<double>& values = column(index);
    const std::shared_ptr<const void> owner =
        index >= 0 && static_cast<std::size_t>(index) < columns_.size()
            ? columns_[static_cast<std::size_t>(index)].owner
            : nullptr;
    // The pointer returned leads to the values but shares the owner's reference count, so a
    // running job keeps the whole owner alive even when columns_ is replaced meanwhile.
    if (owner)
        return {owner, &values};
    // Read at once on this thread, the caller's vector will do; off the thread a copy, since
    // the caller may change its values meanwhile.
    if (!offThread())
        return {std::shared_ptr<const void>(), &values};
    return std::make_shared<const std::vector<double>>(values);
}

// Runs make and hands its result to install, either in this call or later. Make may run on a pool
// thread, so it must hold its data by value and touch neither the panel nor a widget; install runs
// on the window's thread and may do both.
template <typename Make, typename Install>
void ChartPanel::follow(Tab chart, Make make, Install install)
{
    // Raised before the work begins, so whatever is still being made for this chart is out of date
    // from now on, even if the new result is installed at once.
    const int generation = ++generation_[chart];
    if (!offThread()) {
        // On this path the chart is in place when the caller's update method returns.
        // ChartInstalled is emitted, but ChartsFollowed is not, as it marks the end of background
        // work.
        install(make());
        emit ChartInstalled(chart);
        return;
    }
    using Content = std::invoke_result_t<Make>;
    auto* watcher = new QFutureWatcher<Content>(this);
    ++running_;
    showWorking();
    // Connected before setFuture, so a job that ends at once is not missed. The watcher lives on
    // the window's thread and its signal is delivered there.
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, chart, generation, install = std::move(install)]() mutable {
                watcher->deleteLater();
                // Counted down for overtaken results too; otherwise the note about charts in the
                // making would never go away.
                --running_;
                // Made for rows, columns or choices that changed meanwhile: the newer one
                // follows.
                if (generation == generation_[chart]) {
                    install(watcher->future().takeResult());
                    emit ChartInstalled(chart);
                }
                showWorking();
                // Emitted when the last running job has ended, whether its result was installed or
                // dropped.
                if (running_ == 0)
                    emit ChartsFollowed();
            });
    watcher->setFuture(QtConcurrent::run(std::move(make)));
}

void ChartPanel::showWorking()
{
    working_->setVisible(running_ > 0);
}

void ChartPanel::WaitForCharts()
{
    // A finished job is installed by a signal that arrives through the event loop, so blocking on
    // the future would leave the charts as they were. User input is handled meanwhile as well, so
    // callers must expect the panel's state to change during the wait.
    while (Working())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int ChartPanel::chosen(const QComboBox* box) const
{
    // Gives a column index, not a position in the box. With inputs in columns 2 and 5, the second
    // entry of an input box gives 5. Without a choice it gives -1, which the callers check or pass
    // to column, where it reads as empty.
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

QString ChartPanel::number(double value, int digits) const
{
    if (std::isnan(value))
        return QStringLiteral("нет");
    return ChartNumber(value, digits, mark_);
}

void ChartPanel::SetDecimalSeparator(const QString& separator)
{
    // Only the first character counts. Labels and tickers already made keep the earlier mark until
    // their chart is installed again.
    mark_ = separator.isEmpty() ? QChar(u'.') : separator.front();
}

void ChartPanel::SetColumns(std::vector<ChartColumn> columns, int profitColumn)
{
    SetColumnsWithoutDrawing(std::move(columns), profitColumn);
    // The call before has set shown_ to every row and columnsDue_ to true, so the same list passed
    // back here is still drawn.
    SetShownRows(*shown_);
}

void ChartPanel::SetColumnsWithoutDrawing(std::vector<ChartColumn> columns, int profitColumn)
{
    // Choices are kept by column name across tables.
    const auto nameOf = [this](const QComboBox* box) {
        const int index = chosen(box);
        return index >= 0 && static_cast<std::size_t>(index) < columns_.size()
                   ? columns_[static_cast<std::size_t>(index)].name
                   : QString();
    };
    const auto wantedOr = [](const QString& wanted, const QString& shown) {
        return wanted.isEmpty() ? shown : wanted;
    };
    // Gathered before columns_ is replaced and the boxes are cleared, since the names are looked
    // up through both.
    const QString keep[] = {nameOf(figureBox_),
                            wantedOr(wantedX_, nameOf(heatXBox_)),
                            wantedOr(wantedY_, nameOf(heatYBox_)),
                            nameOf(sliceBox_),
                            nameOf(scatterXBox_),
                            nameOf(scatterYBox_)};

    columns_ = std::move(columns);
    const int count = static_cast<int>(columns_.size());
    profit_ = profitColumn >= 0 && profitColumn < count ? profitColumn : -1;
    inputs_.clear();
    // Starts at the largest number and falls to the shortest column's length, so a row below
    // rowCount_ can be read in every column. Columns of 1000, 1000 and 998 values give 998; one
    // column without values gives 0.
    rowCount_ = columns_.empty() ? 0 : std::numeric_limits<std::size_t>::max();
    for (int i = 0; i < count; ++i) {
        if (columns_[static_cast<std::size_t>(i)].isInput)
            inputs_.push_back(i);
        rowCount_ = std::min(rowCount_, column(i).size());
    }

    QComboBox* const all[] = {figureBox_, scatterXBox_, scatterYBox_};
    for (QComboBox* box : all) {
        box->clear();
        for (int i = 0; i < count; ++i)
            box->addItem(columns_[static_cast<std::size_t>(i)].name, i);
    }
    QComboBox* const inputBoxes[] = {heatXBox_, heatYBox_, sliceBox_};
    for (QComboBox* box : inputBoxes) {
        box->clear();
        for (const int i : inputs_)
            box->addItem(columns_[static_cast<std::size_t>(i)].name, i);
    }
    const auto choose = [](QComboBox* box, const QString& name, int fallback) {
        // A name that is gone gives way to the fallback, held within the box. An empty box gets
        // index -1, which chosen reports as no column.
        const int byName = name.isEmpty() ? -1 : box->findText(name);
        box->setCurrentIndex(byName >= 0 ? byName : std::min(fallback, box->count() - 1));
    };
    const int firstFigure = profit_ >= 0 ? profit_ : 0;
    choose(figureBox_, keep[0], firstFigure);
    choose(heatXBox_, keep[1], 0);
    choose(heatYBox_, keep[2], 1);
    // An input that is gone from the table leaves its axis to another one, never to the input
    // of the other axis.
    if (heatYBox_->count() > 1 && heatYBox_->currentIndex() == heatXBox_->currentIndex()) {
        // Say the new inputs are B and A, the horizontal axis keeps A, and the vertical one's C is
        // gone. Its fallback is entry 1, again A. The kept axis stays and the other moves to entry
        // 0, which is B.
        const bool xKept = heatXBox_->currentText() == keep[1];
        QComboBox* moved = xKept ? heatYBox_ : heatXBox_;
        const QComboBox* stays = xKept ? heatXBox_ : heatYBox_;
        moved->setCurrentIndex(stays->currentIndex() == 0 ? 1 : 0);
    }
    choose(sliceBox_, keep[3], 0);
    // Drawdown in per cent against profit unless the user chose otherwise.
    int percent = -1;
    for (int i = 0; i < count && percent < 0; ++i) {
        if (!columns_[static_cast<std::size_t>(i)].isInput && i != profit_ &&
            columns_[static_cast<std::size_t>(i)].name.contains(u'%'))
            percent = i;
    }
    // Without such a column the horizontal axis takes the first column that differs from the
    // vertical default, or column 0 when there is just one.
    if (percent < 0)
        percent = firstFigure == 0 && count > 1 ? 1 : 0;
    choose(scatterXBox_, keep[4], percent);
    choose(scatterYBox_, keep[5], firstFigure);
    figure_ = chosen(figureBox_);

    // With fewer than two inputs there is no heatmap: the slice takes its place.
    const bool heatmap = inputs_.size() >= 2;
    tabs_->setTabEnabled(HeatmapTab, heatmap);
    tabs_->setTabEnabled(SliceTab, !inputs_.empty());
    // The fallback is not stored in preferredTab_, so the user's tab returns with a later table
    // that can show it.
    Tab tab = preferredTab_;
    if (!tabs_->isTabEnabled(tab))
        tab = heatmap ? HeatmapTab : !inputs_.empty() ? SliceTab : ScatterTab;
    tabs_->setCurrentIndex(tab);

    std::vector<int> every(rowCount_);
    std::iota(every.begin(), every.end(), 0);
    shown_ = std::make_shared<const std::vector<int>>(std::move(every));
    // The charts drawn stay up until the new ones come, but they are of columns that are gone:
    // nothing maps through them any more, and anything being made for them is dropped.
    columnsDue_ = true;
    for (int& generation : generation_)
        ++generation;
    heatmapX_ = heatmapY_ = -1;
    sliceInput_ = sliceFigure_ = -1;
    scatterXColumn_ = scatterYColumn_ = -1;
    scatterRows_.clear();
    // A row number of the old table means nothing in the new one. The owner has to call
    // SetSelectedRow again after the columns are set.
    selected_ = -1;
    message_->clear();
}

void ChartPanel::SetShownRows(std::vector<int> rows)
{
    // Rows beyond the shortest column are dropped here once, so the jobs get only indexes that
    // exist in every column.
    std::erase_if(
        rows, [this](int row) { return row < 0 || static_cast<std::size_t>(row) >= rowCount_; });
    // Announced again with nothing new (a score that came, a list step of the same passes):
    // a million rows' charts are not made over again.
    if (!columnsDue_ && rows == *shown_)
        return;
    columnsDue_ = false;
    // A new list replaces the old one instead of changing it, because jobs still running read the
    // old list through their own pointer. The comparison above respects order, so the same rows in
    // another order count as new.
    shown_ = std::make_shared<const std::vector<int>>(std::move(rows));
    updateHeatmap();
    updateSlice();
    // The scatter of a million dots takes long: in sight it follows at once, out of sight when
    // its tab is chosen.
    if (isVisible() && tabs_->currentIndex() != ScatterTab)
        scatterDue_ = true;
    else
        updateScatter();
}

void ChartPanel::ValuesChanged(const std::vector<int>& columns)
{
    // Before the charts of these columns are first drawn there is nothing to make again.
    if (columnsDue_)
        return;
    // Boxes without a choice give -1, which is passed over, so it never matches a changed column.
    const auto among = [&columns](std::initializer_list<int> used) {
        return std::any_of(used.begin(), used.end(), [&columns](int c) {
            return c >= 0 && std::find(columns.begin(), columns.end(), c) != columns.end();
        });
    };
    if (among({figure_, chosen(heatXBox_), chosen(heatYBox_)}))
        updateHeatmap();
    if (among({figure_, chosen(sliceBox_)}))
        updateSlice();
    if (among({chosen(scatterXBox_), chosen(scatterYBox_)})) {
        // The same rule as in SetShownRows: a visible panel with another tab in front puts the
        // scatter off; a hidden panel makes it now.
        if (isVisible() && tabs_->currentIndex() != ScatterTab)
            scatterDue_ = true;
        else
            updateScatter();
    }
    // The ring of the selected pass stands where its values are now.
    updateMarks();
}

void ChartPanel::SetSelectedRow(int storageRow)
{
    // A storage row of the table, not a place in the shown list. Whether the row is among those
    // shown is not checked, so a pass filtered out of the charts still gets its marks. A row out
    // of range clears the selection.
    selected_ =
        storageRow >= 0 && static_cast<std::size_t>(storageRow) < rowCount_ ? storageRow : -1;
    updateMarks();
}

void ChartPanel::updateHeatmap()
{
    const int x = chosen(heatXBox_);
    const int y = chosen(heatYBox_);
    const int figure = figure_;
    const auto fold = static_cast<Fold>(foldBox_->currentData().toInt());
    const bool possible = inputs_.size() >= 2 && figure >= 0;
    if (!possible) {
        // No new job starts on this path, so the number is raised here; a map still being made
        // would otherwise be installed over this message.
        ++generation_[HeatmapTab];
        heatPlot_->setVisible(false);
        heatEmpty_->setVisible(true);
        heatmap_ = HeatmapGrid();
        heatmapX_ = heatmapY_ = -1;
        heatmapNote_.clear();
        heatEmpty_->setText(inputs_.size() == 1
                                ? QStringLiteral("Оптимизировался один числовой параметр: "
                                                 "тепловая карта уступает место срезу.")
                                : QStringLiteral("В таблице нет двух числовых параметров для "
                                                 "тепловой карты."));
        heatInfo_->clear();
        return;
    }
    // The column indexes travel with the result instead of being read from the boxes at the end,
    // so labels and conditions name the columns the map was made of. InStorageOrder is called
    // inside the job, so its cost leaves the window's thread together with the rest.
    follow(
        HeatmapTab,
        [xs = shared(x), ys = shared(y), figures = shared(figure), rows = shown_,
         rowCount = rowCount_, fold] {
            return BuildHeatmap(*xs, *ys, *figures, *InStorageOrder(rows, rowCount), fold, AxisCap);
        },
        [this, x, y, figure](HeatmapGrid grid) { installHeatmap(std::move(grid), x, y, figure); });
}

void ChartPanel::installHeatmap(HeatmapGrid made, int x, int y, int figure)
{
    heatPlot_->setVisible(true);
    heatEmpty_->setVisible(false);
    heatmap_ = std::move(made);
    heatmapX_ = x;
    heatmapY_ = y;
    const HeatmapGrid& grid = heatmap_;
    const Fold fold = grid.fold;
    const int nx = grid.x.Size();
    const int ny = grid.y.Size();
    // The map spans its cells' centres, which one position does not span: an axis of one
    // position is drawn as two half cells of the same value.
    QCPColorMapData* data = colorMap_->data();
    const int mapX = nx == 1 ? 2 : std::max(nx, 1);
    const int mapY = ny == 1 ? 2 : std::max(ny, 1);
    const auto span = [](int n) {
        // Five positions give the range 0 to 4 with cells one unit wide, each centred on its
        // position. A single position gives two cells centred at -0.25 and 0.25, each half a unit
        // wide, which together fill -0.5 to 0.5 like any other cell.
        return n == 1 ? QCPRange(-0.25, 0.25) : QCPRange(0, std::max(n - 1, 0));
    };
    data->setSize(mapX, mapY);
    data->setRange(span(nx), span(ny));
    data->fill(std::numeric_limits<double>::quiet_NaN());
    for (int my = 0; my < mapY && ny > 0; ++my) {
        for (int mx = 0; mx < mapX && nx > 0; ++mx) {
            // The clamp makes both halves of a doubled axis read position 0. Infinite values
            // become NaN as well, so they cannot upset the colours.
            const double value = grid.Value(std::min(mx, nx - 1), std::min(my, ny - 1));
            data->setCell(mx, my,
                          std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN());
        }
    }
    // A flat figure still gets a scale: one colour, the value in the middle of it.
    double low = grid.minimum;
    double high = grid.maximum;
    if (grid.Flat() || !grid.anyValue) {
        // A flat value of 200 gets the scale 198 to 202, and a flat 0 gets -0.5 to 0.5. The spread
        // also keeps high above low, so the division that picks a label's colour below is never by
        // zero.
        const double spread = std::max(std::abs(low) * 0.01, 0.5);
        low -= spread;
        high += spread;
    }
    colorMap_->setDataRange(QCPRange(low, high));
    // A small grid is read cell by cell, so its cells carry their values; on the dark lower
    // part of the scale in white.
    for (QCPItemText* label : cellLabels_)
        heatPlot_->removeItem(label);
    // removeItem has deleted the labels, so their pointers must go too. An empty list also tells
    // updateMarks to use the ring and not the frame.
    cellLabels_.clear();
    if (nx <= 12 && ny <= 12) {
        // One precision for all the cells, so that their values read as one column of figures.
        const int decimals = SharedDecimals(grid.values, 4);
        for (int yp = 0; yp < ny; ++yp) {
            for (int xp = 0; xp < nx; ++xp) {
                const double value = grid.Value(xp, yp);
                if (!std::isfinite(value))
                    continue;
                auto* label = new QCPItemText(heatPlot_);
                label->position->setCoords(xp, yp);
                label->setText(FixedChartNumber(value, decimals, mark_));
                label->setClipToAxisRect(true);
                // On a scale from 0 to 100, a value of 59 is written in white and 60 in black. The
                // value of a flat map sits at 0.5 and is therefore white.
                const bool dark = (value - low) / (high - low) < 0.6;
                label->setColor(dark ? Qt::white : Qt::black);
                cellLabels_.push_back(label);
            }
        }
    }
    // These indexes fit columns_ because SetColumnsWithoutDrawing raises every generation number,
    // so follow drops a result made for earlier columns before it gets here.
    const QString figureName = columns_[static_cast<std::size_t>(figure)].name;
    const QString xName = columns_[static_cast<std::size_t>(x)].name;
    const QString yName = columns_[static_cast<std::size_t>(y)].name;
    const bool count = fold == Fold::Count;
    // A count is of passes, whatever the figure: a scale of whole numbers.
    colorScale_->axis()->setLabel(count ? FoldName(fold)
                                        : figureName + QStringLiteral(", ") + FoldName(fold));
    colorScale_->axis()->setTicker(QSharedPointer<MarkedTicker>::create(mark_, count));
    const auto format = [this](double v, int digits) { return number(v, digits); };
    heatPlot_->xAxis->setTicker(PositionTicker(grid.x, format));
    heatPlot_->yAxis->setTicker(PositionTicker(grid.y, format));
    heatPlot_->xAxis->setLabel(xName);
    heatPlot_->yAxis->setLabel(yName);
    // Half a unit beyond the outer centres shows the outer cells whole: ten positions span -0.5 to
    // 9.5. An empty axis is given the room of one cell.
    heatPlot_->xAxis->setRange(-0.5, std::max(nx, 1) - 0.5);
    heatPlot_->yAxis->setRange(-0.5, std::max(ny, 1) - 0.5);

    QStringList notes;
    if (grid.x.Binned())
        notes << QStringLiteral("%1: %2 значений сведены в %3 интервалов")
                     .arg(xName)
                     .arg(grid.x.DistinctCount())
                     .arg(nx);
    if (grid.y.Binned())
        notes << QStringLiteral("%1: %2 значений сведены в %3 интервалов")
                     .arg(yName)
                     .arg(grid.y.DistinctCount())
                     .arg(ny);
    if (grid.Flat())
        notes << QStringLiteral("во всех клетках одно значение: %1").arg(number(grid.minimum));
    if (!grid.anyValue)
        notes << QStringLiteral("нет ни одного значения");
    QString title =
        count ? QStringLiteral("Число проходов по %1 и %2").arg(xName, yName)
              : QStringLiteral("%1 (%2) по %3 и %4").arg(figureName, FoldName(fold), xName, yName);
    if (!notes.isEmpty())
        title += QStringLiteral("\n") + notes.join(QStringLiteral("\n"));
    heatTitle_->setText(title);
    const QString info =
        QStringLiteral("%1 проходов на карте; белые клетки — без проходов. Наведите на "
                       "клетку, чтобы увидеть её значение; щелчок задаёт условия "
                       "по клетке.")
            .arg(std::accumulate(grid.passes.begin(), grid.passes.end(), 0));
    // The note about swapped axes is shown with one map and then cleared, so the next installation
    // does not repeat it. Hovering over a cell replaces the whole text.
    heatInfo_->setText(heatmapNote_.isEmpty() ? info : heatmapNote_ + QStringLiteral(" ") + info);
    heatmapNote_.clear();
    updateMarks();
}

void ChartPanel::updateSlice()
{
    const int input = chosen(sliceBox_);
    const int figure = figure_;
    if (input < 0 || figure < 0) {
        // As in updateHeatmap, a slice still in the making must not appear after the plot has been
        // emptied. The columns are set to -1 so that updateMarks puts no ring on it.
        ++generation_[SliceTab];
        sliceInput_ = sliceFigure_ = -1;
        for (QCPGraph* graph : sliceLines_)
            graph->data()->clear();
        sliceDots_->data()->clear();
        sliceTitle_->setText(QStringLiteral("Нет числового параметра для среза"));
        slicePlot_->replot(QCustomPlot::rpQueuedReplot);
        updateMarks();
        return;
    }
    follow(
        SliceTab,
        [inputs = shared(input), figures = shared(figure), rows = shown_, rowCount = rowCount_] {
            return MakeSlice(*inputs, *figures, *InStorageOrder(rows, rowCount), AxisCap);
        },
        [this, input, figure](SliceContent content) {
            installSlice(std::move(content), input, figure);
        });
}

namespace {

// As QCustomPlot's rescale sets an axis to what its plottables span, then a margin on both
// sides so that no dot sits on the frame.
void SpanAxis(QCPAxis* axis, const std::optional<ValueSpan>& span)
{
    if (span) {
        if (span->low < span->high) {
            axis->setRange(span->low, span->high);
        } else {
            // One value: centred in a range of the size shown.
            const double half = axis->range().size() / 2;
            axis->setRange(span->low - half, span->low + half);
        }
    }
    const QCPRange range = axis->range();
    // Four per cent of the range on either side: 0 to 100 becomes -4 to 104.
    const double margin = range.size() > 0 ? range.size() * 0.04 : 0.5;
    axis->setRange(range.lower - margin, range.upper + margin);
}

} // namespace

void ChartPanel::installSlice(SliceContent content, int input, int figure)
{
    sliceInput_ = input;
    sliceFigure_ = figure;
    const SliceSeries& slice = content.series;
    // The graph takes over the container filled by the job, so the points are not copied one by
    // one on the window's thread.
    sliceDots_->setData(content.dots);
    const std::vector<double>* lines[4] = {&slice.minimum, &slice.median, &slice.mean,
                                           &slice.maximum};
    QVector<double> positions(slice.axis.Size());
    // The slice is drawn over the input's real values, unlike the heatmap, which uses positions.
    // Uneven steps of the input therefore show as uneven distances.
    for (int p = 0; p < slice.axis.Size(); ++p)
        positions[p] = slice.axis.Value(p);
    for (int i = 0; i < 4; ++i) {
        // The last argument tells QCustomPlot that the keys are already in ascending order and
        // need no sorting. It holds as long as the axis values rise with their position.
        sliceLines_[i]->setData(positions, QVector<double>(lines[i]->begin(), lines[i]->end()),
                                true);
    }
    const QString figureName = columns_[static_cast<std::size_t>(figure)].name;
    const QString inputName = columns_[static_cast<std::size_t>(input)].name;
    QString title = QStringLiteral("%1 по %2").arg(figureName, inputName);
    if (slice.axis.Binned())
        title += QStringLiteral("\n%1 значений параметра сведены в %2 интервалов")
                     .arg(slice.axis.DistinctCount())
                     .arg(slice.axis.Size());
    sliceTitle_->setText(title);
    slicePlot_->xAxis->setLabel(inputName);
    slicePlot_->yAxis->setLabel(figureName);
    slicePlot_->xAxis->setTicker(
        QSharedPointer<MarkedTicker>::create(mark_, slice.axis.Whole() && !slice.axis.Empty()));
    slicePlot_->yAxis->setTicker(QSharedPointer<MarkedTicker>::create(mark_, content.figureWhole));
    // The spans come with the content, so a long list of dots is not scanned again here to find
    // its limits.
    SpanAxis(slicePlot_->xAxis, content.keys);
    SpanAxis(slicePlot_->yAxis, content.values);
    sliceInfo_->setText(QStringLiteral("Точки — проходы (%1); линии — минимум, медиана, среднее и "
                                       "максимум по каждому значению параметра.")
                            .arg(content.dotCount));
    updateMarks();
}

void ChartPanel::updateScatter()
{
    const int x = chosen(scatterXBox_);
    const int y = chosen(scatterYBox_);
    // Cleared before the early return, since emptying the plot settles the postponed update just
    // as a new chart does.
    scatterDue_ = false;
    if (x < 0 || y < 0) {
        ++generation_[ScatterTab];
        scatterXColumn_ = scatterYColumn_ = -1;
        scatterRows_.clear();
        scatterDots_->data()->clear();
        // Before the table's columns arrive there is nothing to tell about them.
        scatterTitle_->setText(columns_.empty() ? QString()
                                                : QStringLiteral("Нет числовых столбцов"));
        SpanAxis(scatterPlot_->xAxis, std::nullopt);
        SpanAxis(scatterPlot_->yAxis, std::nullopt);
        updateMarks();
        return;
    }
    follow(
        ScatterTab,
        [xs = shared(x), ys = shared(y), rows = shown_] { return MakeScatter(*xs, *ys, *rows); },
        [this, x, y](ScatterContent content) { installScatter(std::move(content), x, y); });
}

void ChartPanel::installScatter(ScatterContent content, int x, int y)
{
    scatterXColumn_ = x;
    scatterYColumn_ = y;
    // The rows and the dots come from the same job and must be replaced together: scatterClick
    // takes the index of a dot as the index of its row.
    scatterRows_ = std::move(content.rows);
    scatterDots_->setData(content.dots);
    const QString xName = columns_[static_cast<std::size_t>(x)].name;
    const QString yName = columns_[static_cast<std::size_t>(y)].name;
    scatterTitle_->setText(QStringLiteral("%1 по вертикали, %2 по горизонтали (%3 проходов)")
                               .arg(yName, xName)
                               .arg(scatterRows_.size()));
    scatterPlot_->xAxis->setLabel(xName);
    scatterPlot_->yAxis->setLabel(yName);
    scatterPlot_->xAxis->setTicker(QSharedPointer<MarkedTicker>::create(mark_, content.xWhole));
    scatterPlot_->yAxis->setTicker(QSharedPointer<MarkedTicker>::create(mark_, content.yWhole));
    SpanAxis(scatterPlot_->xAxis, content.keys);
    SpanAxis(scatterPlot_->yAxis, content.values);
    updateMarks();
}

void ChartPanel::updateMarks()
{
    // All marks are rebuilt from selected_ and the present column values, not moved. This makes
    // the call repeatable, and each install method ends with it, because new content may place the
    // pass elsewhere.
    for (QCPGraph* mark : {heatMark_, sliceMark_, scatterMark_})
        mark->data()->clear();
    heatFrame_->setVisible(false);
    if (selected_ >= 0) {
        const auto row = static_cast<std::size_t>(selected_);
        const auto at = [&](int columnIndex) {
            const std::vector<double>& values = column(columnIndex);
            // A column that is missing or too short gives NaN, so the tests below leave the mark
            // out instead of reading past the end.
            return row < values.size() ? values[row] : std::numeric_limits<double>::quiet_NaN();
        };
        if (heatmapX_ >= 0 && heatmapY_ >= 0 && !heatmap_.x.Empty()) {
            // The heatmap's axes count positions, so the value is turned into one first; on a
            // binned axis the mark falls on the interval's cell. A negative position means the
            // value has no place on the axis and nothing is marked.
            const int xp = heatmap_.x.PositionOf(at(heatmapX_));
            const int yp = heatmap_.y.PositionOf(at(heatmapY_));
            if (xp >= 0 && yp >= 0) {
                heatMark_->addData(xp, yp);
                // The vertical axis grows upwards, so the top edge is the larger coordinate. For
                // the cell at 3, 2 the corners are 2.5, 2.5 and 3.5, 1.5.
                heatFrame_->topLeft->setCoords(xp - 0.5, yp + 0.5);
                heatFrame_->bottomRight->setCoords(xp + 0.5, yp - 0.5);
            }
        }
        if (sliceInput_ >= 0 && std::isfinite(at(sliceInput_)) && std::isfinite(at(sliceFigure_)))
            sliceMark_->addData(at(sliceInput_), at(sliceFigure_));
        if (scatterXColumn_ >= 0 && scatterYColumn_ >= 0 && std::isfinite(at(scatterXColumn_)) &&
            std::isfinite(at(scatterYColumn_)))
            scatterMark_->addData(at(scatterXColumn_), at(scatterYColumn_));
    }
    // Has to follow the loop of additions above, because it looks at the point just added to
    // decide whether the ring shows.
    scatterMarkInSight();
    // Frame and ring exclude each other: the frame where cells carry text, the ring otherwise.
    // Without a marked cell the ring is switched on but has no point to draw.
    const bool framed = !cellLabels_.empty() && heatMark_->dataCount() > 0;
    heatFrame_->setVisible(framed);
    heatMark_->setVisible(!framed);
    // Only the chart in view is drawn; the others are drawn when their tab comes up.
    currentPlot()->replot(QCustomPlot::rpQueuedReplot);
}

void ChartPanel::heatmapHover(QMouseEvent* event)
{
    const HeatmapGrid& grid = heatmap_;
    // A cell reaches half a unit to either side of its position, so rounding finds it: coordinates
    // from 2.5 up to 3.5 belong to position 3.
    const int xp = static_cast<int>(std::lround(heatPlot_->xAxis->pixelToCoord(event->pos().x())));
    const int yp = static_cast<int>(std::lround(heatPlot_->yAxis->pixelToCoord(event->pos().y())));
    // The column indexes are tested first: new columns set them to -1 while the old map is still
    // on screen, and its cells must not be read with the new names.
    if (heatmapX_ < 0 || heatmapY_ < 0 || grid.x.Empty() || grid.y.Empty() || xp < 0 || yp < 0 ||
        xp >= grid.x.Size() || yp >= grid.y.Size() ||
        !heatPlot_->axisRect()->rect().contains(event->pos())) {
        QToolTip::hideText();
        return;
    }
    const auto place = [this](const ChartAxis& axis, int p) {
        return axis.Binned()
                   ? QStringLiteral("от %1 до %2").arg(number(axis.Low(p)), number(axis.High(p)))
                   : number(axis.Value(p));
    };
    const int passes = grid.Passes(xp, yp);
    // The texts are filled in by one call on purpose. Separate calls would search the result
    // again, and a column name holding a per cent sign and a digit would be taken for a place
    // marker.
    QString text = QStringLiteral("%1 = %2\n%3 = %4\n")
                       .arg(columns_[static_cast<std::size_t>(heatmapX_)].name, place(grid.x, xp),
                            columns_[static_cast<std::size_t>(heatmapY_)].name, place(grid.y, yp));
    text += passes == 0 ? QStringLiteral("нет проходов")
                        : QStringLiteral("%1: %2\nпроходов: %3")
                              .arg(FoldName(grid.fold), number(grid.Value(xp, yp)))
                              .arg(passes);
    heatInfo_->setText(QString(text).replace(u'\n', QStringLiteral("; ")));
    QToolTip::showText(event->globalPosition().toPoint(), text, heatPlot_);
}

void ChartPanel::heatmapClick(QMouseEvent* event)
{
    if (!click_.IsClick(*event) || heatmapX_ < 0 || heatmapY_ < 0)
        return;
    const HeatmapGrid& grid = heatmap_;
    const int xp = static_cast<int>(std::lround(heatPlot_->xAxis->pixelToCoord(event->pos().x())));
    const int yp = static_cast<int>(std::lround(heatPlot_->yAxis->pixelToCoord(event->pos().y())));
    // An empty cell is ignored, since conditions made from it would match no pass.
    if (xp < 0 || yp < 0 || xp >= grid.x.Size() || yp >= grid.y.Size() || grid.Passes(xp, yp) == 0)
        return;
    // One binned axis is enough to refuse, because the cell's value on it is the centre of an
    // interval, which need not occur in the table. An equality condition on it could leave out the
    // very passes the cell counts.
    if (grid.x.Binned() || grid.y.Binned()) {
        heatInfo_->setText(QStringLiteral("Клетка объединяет несколько значений параметра: "
                                          "условие «равно» по ней не задаётся. Выберите "
                                          "параметр с меньшим числом значений."));
        return;
    }
    emit CellConditionsRequested(heatmapX_, grid.x.Value(xp), heatmapY_, grid.y.Value(yp));
}

void ChartPanel::scatterClick(QMouseEvent* event)
{
    if (!click_.IsClick(*event) || scatterRows_.empty())
        return;
    // The dots are the plot's own, one per row of scatterRows_ in the same order.
    const QSharedPointer<QCPGraphDataContainer> dots = scatterDots_->data();
    // The smaller of the two sizes bounds the search, so the index found is valid in both the dots
    // and the rows.
    const std::size_t count = std::min(scatterRows_.size(), std::size_t(dots->size()));
    const std::ptrdiff_t found =
        NearestDotOnScreen(*scatterPlot_, event->position(), count, [&dots](std::size_t i) {
            const QCPGraphData& dot = *(dots->constBegin() + qsizetype(i));
            return QPointF(dot.key, dot.value);
        });
    // The search yields the place of a dot, which scatterRows_ turns into the table's storage row.
    // A negative result means no dot was found, and the selection stays as it is.
    if (found >= 0)
        emit RowActivated(scatterRows_[std::size_t(found)]);
}

QCustomPlot* ChartPanel::currentPlot() const
{
    switch (tabs_->currentIndex()) {
    case HeatmapTab:
        return heatPlot_;
    case SliceTab:
        return slicePlot_;
    // Tabs added from elsewhere end here too, so callers always get a plot and need no null check.
    default:
        return scatterPlot_;
    }
}

void ChartPanel::ShowTab(Tab tab)
{
    if (tabs_->isTabEnabled(tab)) {
        tabs_->setCurrentIndex(tab);
        // setCurrentIndex emits no tabBarClicked, so the choice is recorded here to survive the
        // next table, just like a click. A disabled tab changes nothing, but the plot in view is
        // still redrawn.
        preferredTab_ = tab;
    }
    ReplotNow();
}

void ChartPanel::ReplotNow()
{
    // Draws within the call, unlike the queued replots elsewhere, which wait for the event loop.
    // It does not wait for charts still being made; WaitForCharts does that.
    currentPlot()->replot(QCustomPlot::rpImmediateRefresh);
}

QImage ChartPanel::Render(QSize atLeast) const
{
    // A tab an analysis put beside the charts: its own chart, or the page as it is shown.
    if (tabs_->currentIndex() > ScatterTab) {
        if (QWidget* page = tabs_->currentWidget()) {
            if (auto* own = page->findChild<QCustomPlot*>()) {
                const QSize size = atLeast.expandedTo(own->size()).expandedTo(QSize(320, 240));
                return own->toPixmap(size.width(), size.height()).toImage();
            }
            return page->grab().toImage();
        }
    }
    QCustomPlot* plot = currentPlot();
    // Each side takes the largest of the three sizes. An invalid size, as saveImage passes, leaves
    // the plot's own: 600 by 180 becomes 600 by 240.
    const QSize size = atLeast.expandedTo(plot->size()).expandedTo(QSize(320, 240));
    return plot->toPixmap(size.width(), size.height()).toImage();
}

void ChartPanel::SetFileDialog(std::unique_ptr<CommonDialog> dialog)
{
    // The panel owns the dialog from here on. One set before the first save replaces the standard
    // dialog, which saveImage creates only when there is none, and then keeps.
    dialog_ = std::move(dialog);
}

void ChartPanel::saveImage()
{
    if (!dialog_)
        dialog_ = std::make_unique<QtCommonDialog>(this);
    dialog_->SetFilter(QStringLiteral("Изображение PNG|*.png"));
    dialog_->SetFileName(tabs_->tabText(tabs_->currentIndex()) + QStringLiteral(".png"));
    dialog_->ShowSave();
    QString path = dialog_->FileName();
    if (path.isEmpty())
        return;
    // The case is ignored, so a name ending in .PNG stays as it is, while "map" becomes "map.png".
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    // The picture is made in memory first: only a whole PNG goes to the file.
    QByteArray png;
    QBuffer buffer(&png);
    std::optional<QString> error;
    // The buffer must open before the picture is rendered into it. If either step fails,
    // WriteWholeFile is not called and the file is left untouched.
    if (!buffer.open(QIODevice::WriteOnly) || !Render(QSize()).save(&buffer, "PNG"))
        error = QStringLiteral("изображение не записалось");
    else
        error = WriteWholeFile(path, png);
    // An empty optional means success; otherwise it holds the reason shown to the user. FileUsed
    // is called only after a successful write.
    if (error) {
        message_->setText(
            QStringLiteral("Не удалось сохранить изображение «%1»: %2").arg(path, *error));
        return;
    }
    dialog_->FileUsed();
    message_->setText(QStringLiteral("Изображение сохранено: %1").arg(path));
}

} // namespace vantrel
