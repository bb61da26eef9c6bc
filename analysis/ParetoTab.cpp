/*
 * Shows passes as a zoomable scatter, coloured by front or by a third objective, and lets the user
 * choose the objectives. It ranks nothing itself: a choice goes out as ObjectivesChosen, and the
 * ranks are read from the table's front column when the picture is made. SetTable comes first,
 * then SetShownRows; both set due_, and the picture is remade at once if the tab is visible,
 * otherwise when it is next shown. The graphs, the legend, the texts and the search for a clicked
 * dot all work from picture_.
 */
#include "analysis/ParetoTab.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace vantrel {

namespace {

const QColor MarkColour(220, 20, 60);

// Front 1 darkest; later fronts paler, the last shade grey.
QColor FrontShade(int layer)
{
    if (layer == 0)
        return QColor(10, 40, 140, 230);
    // t runs from 0 at layer 1 to 1 at the last layer, which needs Shades above 2; opacity falls
    // from 200 to 120 on the way.
    const double t = double(layer - 1) / double(ParetoTab::Shades - 2);
    return QColor(int(40 + 150 * t), int(110 + 85 * t), int(220 - 20 * t), 200 - int(80 * t));
}

// From dark violet (least) to yellow (greatest), as the heatmap's colours.
QColor ThirdShade(int layer)
{
    static const QColor stops[5] = {QColor(68, 1, 84), QColor(59, 82, 139), QColor(33, 145, 140),
                                    QColor(94, 201, 98), QColor(253, 231, 37)};
    // t runs from 0 to 4 across the five stops. The last layer gives t = 4; holding i at 3 makes
    // it the far end of the last pair (f = 1) instead of reading past the array.
    const double t = double(layer) / double(ParetoTab::Shades - 1) * 4;
    const int i = std::min(int(t), 3);
    const double f = t - i;
    const auto mix = [f](int a, int b) { return int(a + (b - a) * f); };
    return QColor(mix(stops[i].red(), stops[i + 1].red()),
                  mix(stops[i].green(), stops[i + 1].green()),
                  mix(stops[i].blue(), stops[i + 1].blue()), 190);
}

// The dot is drawn once into a pixmap, which the plot then stamps at each point instead of drawing
// an antialiased ellipse every time.
QCPScatterStyle Dot(const QColor& colour, int diameter)
{
    QPixmap pixmap(diameter, diameter);
    // A new pixmap's content is undefined, so the corners around the circle must be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    painter.end();
    return QCPScatterStyle(pixmap);
}

// At most six significant digits, which keeps the legend's ranges short: 0.12345678 keeps the
// digits 0.123457, with the locale's decimal sign.
QString NumberText(double x)
{
    return QLocale().toString(x, 'g', 6);
}

} // namespace

// Graphs are drawn in the order they are added here: the later shades, the earlier ones, the line
// of front 1, then the mark on top of everything.
ParetoTab::ParetoTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paretoTab"));
    auto* layout = new QVBoxLayout(this);
    // One objective to a row: side by side they would make the panel wider than a low screen
    // leaves beside the table.
    auto* bar = new QGridLayout;
    for (int k = 0; k < 3; ++k) {
        const int row = k;
        const int column = 0;
        bar->addWidget(new QLabel(QStringLiteral("Цель %1:").arg(k + 1), this), row, column);
        objective_[k] = new QComboBox(this);
        objective_[k]->setObjectName(QStringLiteral("objective%1").arg(k + 1));
        objective_[k]->setMinimumContentsLength(12);
        // The width follows the 12 characters set above rather than the longest column name, so a
        // long name cannot widen the panel.
        objective_[k]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        objective_[k]->setMaxVisibleItems(25);
        bar->addWidget(objective_[k], row, column + 1);
        direction_[k] = new QComboBox(this);
        direction_[k]->setObjectName(QStringLiteral("direction%1").arg(k + 1));
        // The item data is the maximise flag. fillChoices selects by index and relies on this
        // order: 0 for more, 1 for less.
        direction_[k]->addItem(QStringLiteral("больше — лучше"), true);
        direction_[k]->addItem(QStringLiteral("меньше — лучше"), false);
        bar->addWidget(direction_[k], row, column + 2);
        // activated is sent when the user picks an item, not on setCurrentIndex, so filling the
        // boxes does not come back as a choice.
        connect(objective_[k], &QComboBox::activated, this, &ParetoTab::choiceChanged);
        connect(direction_[k], &QComboBox::activated, this, &ParetoTab::choiceChanged);
    }
    // The empty fourth column takes the spare width, so the boxes stay together on the left.
    bar->setColumnStretch(3, 1);
    layout->addLayout(bar);

    plot_ = new QCustomPlot(this);
    plot_->setObjectName(QStringLiteral("paretoPlot"));
    plot_->setMinimumSize(320, 240);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    plot_->setLocale(locale);
    // The new row 0 moves the axes down to row 1 and leaves row 2 for the legend.
    plot_->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(plot_, QString(), QFont(plot_->font().family(), 10, QFont::Bold));
    plot_->plotLayout()->addElement(0, 0, title_);
    // The later fronts first, so front 1 lies on top.
    layers_.resize(Shades);
    for (int layer = Shades - 1; layer >= 0; --layer) {
        QCPGraph* graph = plot_->addGraph();
        graph->setLineStyle(QCPGraph::lsNone);
        // Stored by layer number although added in reverse, so layers_[0] belongs to
        // picture_.layers[0].
        layers_[std::size_t(layer)] = graph;
    }
    line_ = plot_->addGraph();
    line_->setPen(QPen(QColor(220, 60, 20), 1.6));
    line_->setLineStyle(QCPGraph::lsLine);
    line_->setName(QStringLiteral("линия фронта 1"));
    mark_ = plot_->addGraph();
    mark_->setLineStyle(QCPGraph::lsNone);
    mark_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(MarkColour, 2.5), Qt::NoBrush, 17));
    mark_->setName(QStringLiteral("выбранный проход"));
    plot_->legend->setVisible(true);
    plot_->legend->setFont(QFont(plot_->font().family(), 8));
    // Across in rows of four, so the legend covers little of the dots and keeps the tab narrow.
    plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    plot_->legend->setWrap(4);
    plot_->legend->setRowSpacing(0);
    plot_->legend->setBrush(QColor(255, 255, 255, 200));
    // Below the axes rather than over the dots: no corner of the plot is sure to be empty.
    plot_->axisRect()->insetLayout()->take(plot_->legend);
    // take released the legend from the inset layout without deleting it; a layout element can sit
    // in one layout at a time.
    plot_->plotLayout()->addElement(2, 0, plot_->legend);
    // A tiny stretch factor leaves nearly all the height to the axes.
    plot_->plotLayout()->setRowStretchFactor(2, 0.001);
    plot_->legend->setMargins(QMargins(4, 2, 4, 2));
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    layout->addWidget(plot_, 1);
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("paretoInfo"));
    info_->setWordWrap(true);
    layout->addWidget(info_);

    // Dragging the plot starts with a press too, so the press is remembered for plotClick to tell
    // a click from the end of a drag.
    connect(plot_, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* event) { click_.Pressed(*event); });
    connect(plot_, &QCustomPlot::mouseRelease, this, &ParetoTab::plotClick);
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] {
        plot_->rescaleAxes();
        plot_->replot(QCustomPlot::rpQueuedReplot);
    });
}

// The table is kept by pointer and must outlive its use here. The old rows and selection are
// storage rows of the previous table, so they are dropped; nothing is drawn until new rows arrive,
// the tab is shown or Redraw is called.
void ParetoTab::SetTable(const AnalysisTable* table, const std::vector<ParetoObjective>& objectives)
{
    table_ = table;
    shown_.clear();
    selected_ = -1;
    fillChoices(objectives);
    due_ = true;
}

// Offers the numeric columns except the front column, the pass column and those marked constant.
// The name is stored as item data, and choiceChanged and values() read it back from there.
void ParetoTab::fillChoices(const std::vector<ParetoObjective>& objectives)
{
    for (int k = 0; k < 3; ++k) {
        const QSignalBlocker blocker(objective_[k]);
        const QSignalBlocker directionBlocker(direction_[k]);
        objective_[k]->clear();
        if (k == 2)
            objective_[k]->addItem(QStringLiteral("(нет)"), QString());
        for (int c = 0; table_ && c < table_->ColumnCount(); ++c) {
            const TableColumn& column = table_->Column(c);
            if (column.numeric && c != table_->FrontColumn() && !column.constant &&
                column.role != ColumnRole::Pass)
                objective_[k]->addItem(column.name, column.name);
        }
        const bool given = std::size_t(k) < objectives.size();
        // findData gives -1 for a column that is not offered; the max below then takes the first
        // item, which is "(нет)" for the third objective and the first usable column for the other
        // two.
        const int index = given ? objective_[k]->findData(objectives[std::size_t(k)].column) : 0;
        objective_[k]->setCurrentIndex(std::max(index, 0));
        direction_[k]->setCurrentIndex(given && !objectives[std::size_t(k)].maximise ? 1 : 0);
        direction_[k]->setEnabled(k < 2 || given);
    }
}

// Does not redraw or set due_: the ranks in the table still belong to the old objectives, so the
// picture waits for the next SetShownRows or SetTable.
void ParetoTab::choiceChanged()
{
    std::vector<ParetoObjective> objectives;
    for (int k = 0; k < 3; ++k) {
        const QString name = objective_[k]->currentData().toString();
        // "(нет)" carries an empty name and is left out, so the list has two objectives or three.
        if (!name.isEmpty())
            objectives.push_back({name, direction_[k]->currentData().toBool()});
    }
    direction_[2]->setEnabled(objectives.size() == 3);
    emit ObjectivesChosen(objectives);
}

// The pointer leads into the table's own column, so it is fetched anew for each use and not kept.
// Null means no table or no numeric column of that name; for the third box Redraw takes null as no
// third objective.
const std::vector<double>* ParetoTab::values(const QComboBox* box) const
{
    if (!table_)
        return nullptr;
    const int column = table_->ColumnNamed(box->currentData().toString());
    return column >= 0 && table_->Column(column).numeric ? &table_->Column(column).numbers.Values()
                                                         : nullptr;
}

// The rows are copied, so the caller's vector may change afterwards. Several calls while the tab
// is hidden cost one redraw, made by showEvent.
void ParetoTab::SetShownRows(const std::vector<int>& rows)
{
    shown_ = rows;
    due_ = true;
    if (isVisible())
        Redraw();
}

void ParetoTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Returns at once when nothing changed while the tab was hidden.
    Redraw();
}

void ParetoTab::Redraw()
{
    if (!due_)
        return;
    due_ = false;
    const std::vector<double>* x = values(objective_[0]);
    const std::vector<double>* y = values(objective_[1]);
    const std::vector<double>* z = values(objective_[2]);
    // Without a front column there are no ranks to colour by, so the picture is left empty and the
    // title says there are no passes.
    if (table_ && table_->FrontColumn() >= 0 && x && y) {
        picture_ = MakeParetoPicture(*x, *y, z, table_->Column(table_->FrontColumn()).numbers,
                                     shown_, Shades);
    } else {
        picture_ = {};
    }
    // Smaller dots where there are many, so the fronts stay apart.
    const int dot = shown_.size() > 20'000 ? 4 : 6;
    for (int layer = 0; layer < Shades; ++layer) {
        QCPGraph* graph = layers_[std::size_t(layer)];
        const QColor colour = z ? ThirdShade(layer) : FrontShade(layer);
        // Front 1 gets dots 3 pixels wider. With a third objective layer 0 is the lowest band of
        // values, not front 1, so it gets no extra size.
        graph->setScatterStyle(Dot(colour, layer == 0 && !z ? dot + 3 : dot));
        if (std::size_t(layer) < picture_.layers.size()) {
            const ParetoLayer& l = picture_.layers[std::size_t(layer)];
            // setData sorts the points by x, so a graph's order may differ from the layer's rows;
            // plotClick therefore looks dots up in picture_, not in the graph.
            graph->setData(QVector<double>(l.x.begin(), l.x.end()),
                           QVector<double>(l.y.begin(), l.y.end()));
        } else {
            // An empty picture has no layers at all, and the dots of the previous one must go.
            graph->data()->clear();
        }
        QString name;
        if (z) {
            // The same equal bands as in MakeParetoPicture: with a least value of 100 and bands 5
            // wide, layer 2 reads 110…115. Changing one without the other would make the legend
            // wrong.
            const double span = (picture_.thirdMax - picture_.thirdMin) / Shades;
            name =
                QStringLiteral("%1: %2…%3")
                    .arg(objective_[2]->currentText(), NumberText(picture_.thirdMin + span * layer),
                         NumberText(picture_.thirdMin + span * (layer + 1)));
        } else if (std::size_t(layer) < picture_.layers.size()) {
            const ParetoLayer& l = picture_.layers[std::size_t(layer)];
            name = l.firstFront == l.lastFront
                       ? QStringLiteral("фронт %1").arg(l.firstFront)
                       : QStringLiteral("фронты %1–%2").arg(l.firstFront).arg(l.lastFront);
        }
        graph->setName(name);
    }
    // The legend in the order of the fronts, the line last.
    plot_->legend->clearItems();
    // Layers without dots get no entry, so the names made for them above, NaN ranges included,
    // stay unseen.
    for (int layer = 0; layer < Shades; ++layer) {
        if (std::size_t(layer) < picture_.layers.size() &&
            !picture_.layers[std::size_t(layer)].rows.empty())
            layers_[std::size_t(layer)]->addToLegend();
    }
    if (!picture_.frontLine.rows.empty())
        line_->addToLegend();
    mark_->addToLegend();
    // The line is a curve through front 1 in the order across, not a function of x: keys kept
    // as given, already sorted.
    line_->setData(QVector<double>(picture_.frontLine.x.begin(), picture_.frontLine.x.end()),
                   QVector<double>(picture_.frontLine.y.begin(), picture_.frontLine.y.end()), true);
    plot_->xAxis->setLabel(objective_[0]->currentText());
    plot_->yAxis->setLabel(objective_[1]->currentText());
    std::size_t dots = 0;
    for (const ParetoLayer& l : picture_.layers)
        dots += l.rows.size();
    title_->setText(dots == 0 ? QStringLiteral("Нет проходов с числами обеих целей")
                              : QStringLiteral("%1 по вертикали, %2 по горизонтали (%3 проходов)")
                                    .arg(objective_[1]->currentText(), objective_[0]->currentText())
                                    .arg(dots));
    info_->setText(
        QStringLiteral("Фронт 1: %1 проходов, фронтов: %2. Столбец «Фронт» таблицы — номер фронта "
                       "по проходам, которые оставляют условия на другие столбцы; условие "
                       "«Фронт ≤ 1» оставит только фронт. Щелчок по точке выбирает проход, "
                       "колесо — масштаб, двойной щелчок — весь график.")
            .arg(picture_.frontOne)
            .arg(picture_.fronts));
    // Every redraw resets the user's zoom to the data, then widens it by 4% on each side so that
    // the outermost dots clear the frame: 0 to 100 becomes -4 to 104.
    plot_->rescaleAxes();
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
        const QCPRange range = axis->range();
        const double margin = range.size() > 0 ? range.size() * 0.04 : 0.5;
        axis->setRange(range.lower - margin, range.upper + margin);
    }
    // Also queues the replot that brings everything set above to the screen, so it must come last.
    updateMark();
}

void ParetoTab::SetSelectedRow(int storageRow)
{
    selected_ = storageRow;
    // When a redraw is due, it will place the mark itself; until then the plot still shows the old
    // picture.
    if (!due_)
        updateMark();
}

// The place is read from the table's columns, not from picture_, so a selected row that the
// conditions hide is still marked. A negative row, or one without finite values in both
// objectives, leaves no mark.
void ParetoTab::updateMark()
{
    mark_->data()->clear();
    const std::vector<double>* x = values(objective_[0]);
    const std::vector<double>* y = values(objective_[1]);
    if (selected_ >= 0 && x && y && std::size_t(selected_) < x->size() &&
        std::isfinite((*x)[std::size_t(selected_)]) && std::isfinite((*y)[std::size_t(selected_)]))
        mark_->addData((*x)[std::size_t(selected_)], (*y)[std::size_t(selected_)]);
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ParetoTab::plotClick(QMouseEvent* event)
{
    if (!click_.IsClick(*event))
        return;
    // The layers' dots one after the other, as one run of dots.
    std::vector<std::pair<const ParetoLayer*, std::size_t>> dots;
    for (const ParetoLayer& layer : picture_.layers) {
        for (std::size_t i = 0; i < layer.rows.size(); ++i)
            dots.emplace_back(&layer, i);
    }
    // The distance is measured on screen, so the current zoom counts. The index refers to the
    // joined run, and a negative one means no dot was found.
    const std::ptrdiff_t found =
        NearestDotOnScreen(*plot_, event->position(), dots.size(), [&dots](std::size_t d) {
            const auto& [layer, i] = dots[d];
            return QPointF(layer->x[i], layer->y[i]);
        });
    if (found >= 0) {
        const auto& [layer, i] = dots[std::size_t(found)];
        // Sends the storage row and leaves selected_ as it is; the mark moves when SetSelectedRow
        // is called.
        emit RowActivated(layer->rows[i]);
    }
}

} // namespace vantrel
