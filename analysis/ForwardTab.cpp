/*
 * Shows a forward-test verdict as a table and text beside a scatter plot with three graphs: the
 * dots, the fitted line and a ring round the selected pass. SetResult replaces rows_, back_ and
 * forward_ together, and these parallel vectors then serve the fit, the ring and the click lookup
 * until its next call. SetSelectedRow stores a row and redraws the ring, so data and selection may
 * arrive in either order. Clicks travel the other way: plotClick turns a dot into its storage row
 * and emits it, leaving selected_ as it was.
 */
#include "analysis/ForwardTab.h"

#include "analysis/ResultTableWidget.h"
#include "analysis/TableBesidePlot.h"

#include <qcustomplot.h>

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// The least-squares line of y on x over the finite pairs: {intercept, slope}, NaN when x is
// constant or there are fewer than two pairs.
std::pair<double, double> LeastSquares(const std::vector<double>& x, const std::vector<double>& y)
{
    double n = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        n += 1;
        sx += x[i];
        sy += y[i];
    }
    if (n < 2)
        return {NAN, NAN};
    const double mx = sx / n, my = sy / n;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    // Written as a negated comparison so that a NaN sum is refused as well as the zero that equal
    // x values give.
    if (!(sxx > 0))
        return {NAN, NAN};
    // The line passes through the point of means. For x = {1, 3} and y = {2, 6}: mx = 2, my = 4,
    // sxx = 2, sxy = 4, so the slope is 2 and the intercept 4 - 2·2 = 0.
    const double slope = sxy / sxx;
    return {my - slope * mx, slope};
}

} // namespace

ForwardTab::ForwardTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("forwardTab"));
    TableBesidePlot shape(*this);
    view_ = shape.AddTable(QStringLiteral("forwardTable"));
    // The figures' values stay in sight however narrow the tab: the names give way first.
    view_->horizontalHeader()->setStretchLastSection(false);
    verdict_ = shape.AddText(QStringLiteral("forwardVerdict"));
    limits_ = new QLabel(ForwardVerdictLimits(), shape.Left());
    limits_->setObjectName(QStringLiteral("forwardLimits"));
    limits_->setWordWrap(true);
    limits_->setStyleSheet(QStringLiteral("color: #606060; font-style: italic;"));
    shape.Column().addWidget(limits_);

    plot_ = new QCustomPlot(shape.Splitter());
    plot_->setObjectName(QStringLiteral("forwardPlot"));
    plot_->setMinimumSize(320, 220);
    // Graphs on one layer are painted in the order they were added, so the line lies over the dots
    // and the ring over both.
    dots_ = plot_->addGraph();
    dots_->setLineStyle(QCPGraph::lsNone);
    dots_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, QColor(40, 90, 180, 150),
                                           QColor(40, 90, 180, 150), 5));
    dots_->setName(QStringLiteral("проходы"));
    line_ = plot_->addGraph();
    line_->setPen(QPen(QColor(220, 120, 20), 2));
    line_->setName(QStringLiteral("линия наименьших квадратов"));
    mark_ = plot_->addGraph();
    mark_->setLineStyle(QCPGraph::lsNone);
    mark_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle,
                                           QPen(QColor(220, 20, 60), 2.5), Qt::NoBrush, 17));
    mark_->setName(QStringLiteral("выбранный проход"));
    plot_->legend->setVisible(true);
    plot_->legend->setFont(QFont(plot_->font().family(), 8));
    plot_->legend->setBrush(QColor(255, 255, 255, 200));
    plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignLeft | Qt::AlignTop);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    shape.SetRight(plot_);

    // Dragging pans this plot, so the press is handed to click_ first and plotClick asks it at the
    // release whether the two make a click.
    connect(plot_, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* event) { click_.Pressed(*event); });
    connect(plot_, &QCustomPlot::mouseRelease, this, &ForwardTab::plotClick);
    // Must stay last: SetResult uses the widgets and graphs created above. The default verdict has
    // zero passes, so the tab starts with the text for too few passes.
    SetResult({}, {}, {}, {}, QString(), QString(), QStringLiteral("."));
}

QString ForwardTab::Verdict() const
{
    return verdict_->text();
}

QString ForwardTab::Limits() const
{
    return limits_->text();
}

void ForwardTab::SetResult(const ForwardVerdict& verdict, std::vector<int> rows,
                           std::vector<double> back, std::vector<double> forward,
                           const QString& backName, const QString& forwardName,
                           const QString& decimalSeparator)
{
    rows_ = std::move(rows);
    back_ = std::move(back);
    forward_ = std::move(forward);
    table_ = ForwardVerdictTable(verdict);
    ShowResultTable(*view_, table_, decimalSeparator);
    // Resize modes belong to existing header sections, so they are set after the table is filled
    // and only when both columns are there.
    if (view_->columnCount() == 2) {
        view_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        view_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    }
    // The verdict ends with what the figures cannot tell, which stands on its own line below.
    QString text = ForwardVerdictText(verdict, decimalSeparator);
    const QString limits = ForwardVerdictLimits();
    // The limits already stand in limits_, so the same sentence is cut off here; trimmed() then
    // drops the space that joined it to the text.
    if (text.endsWith(limits))
        text.chop(limits.size());
    verdict_->setText(text.trimmed());

    // Sorted by the back result, so the plot need not sort the dots again.
    std::vector<std::size_t> order(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The places are sorted, not the vectors, which must stay aligned with rows_. The comparison
    // is a valid ordering only while back_ holds no NaN.
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return back_[a] < back_[b]; });
    QVector<double> keys, values;
    keys.reserve(qsizetype(order.size()));
    values.reserve(qsizetype(order.size()));
    for (const std::size_t i : order) {
        keys << back_[i];
        values << forward_[i];
    }
    dots_->setData(keys, values, true);
    line_->data()->clear();
    const auto [intercept, slope] = LeastSquares(back_, forward_);
    // Two points draw the whole line, and the keys are sorted, so the first and last are its ends.
    // With intercept 1, slope 0.5 and keys from 10 to 30 it runs from (10, 6) to (30, 16).
    if (!keys.isEmpty() && std::isfinite(slope)) {
        line_->addData(keys.front(), intercept + slope * keys.front());
        line_->addData(keys.back(), intercept + slope * keys.back());
    }
    plot_->xAxis->setLabel(backName.isEmpty() ? QString()
                                              : backName + QStringLiteral(" (история)"));
    plot_->yAxis->setLabel(forwardName.isEmpty() ? QString()
                                                 : forwardName + QStringLiteral(" (вперёд)"));
    // Tick labels in the window's decimal mark, without group separators.
    QLocale locale = decimalSeparator == u"," ? QLocale(QLocale::Russian) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    plot_->setLocale(locale);
    plot_->rescaleAxes();
    // Widens each range about its centre so that the outermost dots are not cut by the frame: 0 to
    // 100 becomes -3 to 103.
    plot_->xAxis->scaleRange(1.06);
    plot_->yAxis->scaleRange(1.06);
    // Results run to five digits and more: a few ticks, so that their labels do not run together.
    plot_->xAxis->ticker()->setTickCount(4);
    // Places the ring for the new rows and queues the replot that shows everything set above.
    drawMark();
}

void ForwardTab::SetSelectedRow(int storageRow)
{
    selected_ = storageRow;
    drawMark();
}

void ForwardTab::drawMark()
{
    mark_->data()->clear();
    // A selected row that is not among the rows shown just leaves no ring; selected_ is kept, so
    // the ring returns once SetResult brings that row back.
    const auto found = std::find(rows_.begin(), rows_.end(), selected_);
    if (selected_ >= 0 && found != rows_.end()) {
        const std::size_t i = std::size_t(found - rows_.begin());
        mark_->addData(back_[i], forward_[i]);
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ForwardTab::plotClick(QMouseEvent* event)
{
    if (!click_.IsClick(*event))
        return;
    const std::ptrdiff_t found =
        NearestDotOnScreen(*plot_, event->position(), rows_.size(),
                           [this](std::size_t i) { return QPointF(back_[i], forward_[i]); });
    // The lookup gives a place in rows_, or a negative number for no dot, so it is translated to
    // the storage row before it leaves the tab.
    if (found >= 0)
        emit RowActivated(rows_[std::size_t(found)]);
}

} // namespace vantrel
