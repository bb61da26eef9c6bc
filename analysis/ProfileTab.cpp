/*
 * Shows a computed profile as a table, a verdict and a histogram with two vertical marks.
 * SetResult stores what it is given, rebuilds the bars and sets the axes before drawMarks places
 * the marks, since their captions depend on the axis range. SetSelectedValue moves a mark without
 * rebuilding the bars. The last selected value is kept, so it is marked again on the next
 * histogram.
 */
#include "analysis/ProfileTab.h"

#include "analysis/ResultTableWidget.h"
#include "analysis/TableBesidePlot.h"

#include <qcustomplot.h>

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace vantrel {

namespace {

QCPItemStraightLine* NewLine(QCustomPlot* plot, const QColor& colour, Qt::PenStyle style)
{
    auto* line = new QCPItemStraightLine(plot);
    line->setPen(QPen(colour, 2, style));
    return line;
}

QCPItemText* NewText(QCustomPlot* plot, const QColor& colour)
{
    auto* text = new QCPItemText(plot);
    text->setColor(colour);
    text->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    // x stays in plot coordinates while y becomes a fraction of the axis rectangle's height from
    // its top, so a caption keeps its height whatever the counts are.
    text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    return text;
}

} // namespace

ProfileTab::ProfileTab(QWidget* parent)
    : QWidget(parent), selected_(std::numeric_limits<double>::quiet_NaN())
{
    setObjectName(QStringLiteral("profileTab"));
    TableBesidePlot shape(*this);
    view_ = shape.AddTable(QStringLiteral("profileTable"));
    verdict_ = shape.AddText(QStringLiteral("profileVerdict"));
    plot_ = NewTitledPlot(shape.Splitter(), QStringLiteral("profilePlot"));
    selectedLine_ = NewLine(plot_, QColor(0x20, 0x60, 0xd0), Qt::SolidLine);
    selectedText_ = NewText(plot_, QColor(0x20, 0x60, 0xd0));
    expectedLine_ = NewLine(plot_, QColor(0xc0, 0x20, 0x20), Qt::DashLine);
    expectedText_ = NewText(plot_, QColor(0xc0, 0x20, 0x20));
    shape.SetRight(plot_);
    // Gives the empty tab a table, verdict and axes. It has to come last, because it uses every
    // widget and mark made above.
    SetResult(ComputeProfile({}, {}, {}), {}, QString(), separator_);
}

// The old table and histogram stay in view, the table disabled, until SetResult enables it again.
void ProfileTab::SetComputing()
{
    verdict_->setText(QStringLiteral("Считается…"));
    view_->setEnabled(false);
}

QString ProfileTab::Verdict() const
{
    return verdict_->text();
}

void ProfileTab::SetResult(const OptimizationProfile& profile, Histogram histogram,
                           const QString& figureName, const QString& decimalSeparator)
{
    profile_ = profile;
    histogram_ = std::move(histogram);
    separator_ = decimalSeparator;
    table_ = ProfileTable(profile_);
    ShowResultTable(*view_, table_, separator_);
    view_->setEnabled(true);
    verdict_->setText(ProfileVerdict(profile_, separator_));

    // Removes the old bars; the marks are items, not plottables, and survive.
    plot_->clearPlottables();
    SetPlotTitle(*plot_, figureName.isEmpty()
                             ? QString()
                             : QStringLiteral("%1: проходов по значениям").arg(figureName));
    auto* bars = new QCPBars(plot_->xAxis, plot_->yAxis);
    bars->setBrush(QColor(0x90, 0xb0, 0xd0));
    bars->setPen(QPen(QColor(0x60, 0x80, 0xa0)));
    bars->setWidth(histogram_.width);
    QVector<double> keys, values;
    double highest = 0;
    for (std::size_t b = 0; b < histogram_.counts.size(); ++b) {
        // A bar stands at the middle of its bin: from 10 with width 2 the first two keys are 11
        // and 13.
        keys << histogram_.from + (double(b) + 0.5) * histogram_.width;
        values << histogram_.counts[b];
        highest = std::max(highest, double(histogram_.counts[b]));
    }
    bars->setData(keys, values, true);
    const double span =
        histogram_.width * double(std::max<std::size_t>(1, histogram_.counts.size()));
    // Leaves 2% of the span free on each side: 40 bins of width 5 from 0 give the range -4 to 204.
    plot_->xAxis->setRange(histogram_.from - span * 0.02, histogram_.from + span * 1.02);
    plot_->xAxis->setLabel(figureName);
    plot_->yAxis->setRange(0, highest > 0 ? highest * 1.15 : 1);
    plot_->yAxis->setLabel(QStringLiteral("Проходов"));
    drawMarks();
}

void ProfileTab::SetSelectedValue(double value)
{
    selected_ = value;
    drawMarks();
}

void ProfileTab::drawMarks()
{
    const auto place = [this](QCPItemStraightLine* line, QCPItemText* text, double x, double y,
                              const QString& caption) {
        // A mark needs a finite value and at least one bin, so NaN for no selection hides both
        // line and caption.
        const bool shown = std::isfinite(x) && !histogram_.counts.empty();
        line->setVisible(shown);
        text->setVisible(shown);
        if (!shown)
            return;
        // A straight line item runs on without end through its two points; the same x in both
        // makes it vertical.
        line->point1->setCoords(x, 0);
        line->point2->setCoords(x, 1);
        text->position->setCoords(x, y);
        // Beside the line, on the side where the plot has room for it.
        const QCPRange range = plot_->xAxis->range();
        // In the right half the caption ends at the line instead of starting there: on an axis
        // from 0 to 100, a mark at 80 has its text on the left.
        const bool left = x > range.center();
        text->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        const QString value = ResultCellText(ResultCell::Number(x), separator_);
        text->setText(left ? caption + value + u' ' : u' ' + caption + value);
    };
    place(selectedLine_, selectedText_, selected_, 0.02, QStringLiteral("выбранный проход: "));
    place(expectedLine_, expectedText_, profile_.expectedMaximum, 0.1,
          QStringLiteral("ожидаемый максимум случайных: "));
    // Queued, so that SetResult followed at once by SetSelectedValue draws the plot once.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace vantrel
