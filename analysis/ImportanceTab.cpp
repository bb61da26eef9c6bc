/*
 * Shows how much each input matters for a figure: a table, a second table of interactions, a bar
 * chart of shares and a chart of one input's values. SetResult stores the result, rebuilds both
 * tables and the note, draws the shares and ends by showing the first input. Bars, rows of the
 * main table and result_.inputs share one index, so a click on a bar or row goes straight to
 * ShowInput. SetComputing greys the tables until the next SetResult enables them again.
 */
#include "analysis/ImportanceTab.h"

#include "analysis/ResultTableWidget.h"
#include "analysis/TableBesidePlot.h"

#include <qcustomplot.h>

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantrel {

namespace {

// A table whose row, clicked, shows that input.
QTableWidget* AddRowTable(TableBesidePlot& shape, const QString& name, int stretch)
{
    QTableWidget* table = shape.AddTable(name, stretch);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    return table;
}

QString Number(double value, const QString& separator)
{
    // Goes through ResultCell so that numbers in the note and on the axis are formatted by the
    // same function as a numeric cell.
    return ResultCellText(ResultCell::Number(value), separator);
}

} // namespace

ImportanceTab::ImportanceTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("importanceTab"));
    TableBesidePlot shape(*this);
    note_ = new QLabel(shape.Left());
    note_->setObjectName(QStringLiteral("importanceNote"));
    note_->setWordWrap(true);
    shape.Column().addWidget(note_);
    view_ = AddRowTable(shape, QStringLiteral("importanceTable"), 3);
    interactionsCaption_ = new QLabel(
        QStringLiteral("Взаимодействия трех самых важных входов: доля дисперсии пары минус две "
                       "доли по отдельности."),
        shape.Left());
    interactionsCaption_->setWordWrap(true);
    shape.Column().addWidget(interactionsCaption_);
    interactionsView_ = AddRowTable(shape, QStringLiteral("interactionsTable"), 1);

    auto* right = new QSplitter(Qt::Vertical, shape.Splitter());
    sharesPlot_ = NewTitledPlot(right, QStringLiteral("sharesPlot"), 280, 180);
    valuesPlot_ = NewTitledPlot(right, QStringLiteral("inputValuesPlot"), 280, 180);
    right->addWidget(sharesPlot_);
    right->addWidget(valuesPlot_);
    shape.SetRight(right, 560, 440);

    // The signal's index is the bar's place in its data, which drawShares fills in the order of
    // result_.inputs. The row clicked in the table is used the same way, so ImportanceTable has to
    // keep that order too.
    connect(sharesPlot_, &QCustomPlot::plottableClick, this,
            [this](QCPAbstractPlottable*, int index, QMouseEvent*) { ShowInput(index); });
    connect(view_, &QTableWidget::cellClicked, this, [this](int row, int) { ShowInput(row); });
    SetResult({}, QString(), separator_);
}

void ImportanceTab::SetComputing()
{
    // Only the note and the tables change: result_ and both plots keep the previous result, and
    // its bars still answer clicks.
    note_->setText(QStringLiteral("Считается…"));
    view_->setEnabled(false);
    interactionsView_->setEnabled(false);
}

void ImportanceTab::SetResult(ImportanceResult result, const QString& figureName,
                              const QString& decimalSeparator)
{
    // Stored before anything is built, because the tables, the note, drawShares and ShowInput all
    // read the members and not the arguments.
    result_ = std::move(result);
    separator_ = decimalSeparator;
    table_ = ImportanceTable(result_);
    interactions_ = InteractionTable(result_);
    ShowResultTable(*view_, table_, separator_);
    ShowResultTable(*interactionsView_, interactions_, separator_);
    view_->setEnabled(true);
    interactionsView_->setEnabled(true);
    interactionsCaption_->setVisible(!result_.interactions.empty());
    interactionsView_->setVisible(!result_.interactions.empty());
    QString note;
    // Having no inputs is checked before having no passes, so a report without inputs gets that
    // reason even when its pass count is zero as well.
    if (result_.inputs.empty()) {
        note = QStringLiteral("В отчете нет входов: важность считать не по чему.");
    } else if (result_.passes == 0) {
        note = QStringLiteral("Ни у одного показанного прохода нет числового значения "
                              "показателя \"%1\".")
                   .arg(figureName);
    } else {
        // Each arg call fills the lowest-numbered marker left, so the calls must follow the order
        // %1 to %6. The plain percent sign after 10 has no digit behind it and is left alone.
        note = QStringLiteral("Какая доля разброса показателя \"%1\" приходится на каждый вход, по "
                              "%2 проходам (лучшие 10 %: %3 проходов со значением от %4). Вход "
                              "больше чем с %5 числовыми значениями разбит на %6 интервалов "
                              "поровну (столбец \"Интервалов\"); пустые ячейки - своя группа. "
                              "Щелчок по столбику или строке показывает значения входа.")
                   .arg(figureName)
                   .arg(result_.passes)
                   .arg(result_.topPasses)
                   .arg(Number(result_.topFrom, separator_))
                   .arg(MaxDistinctValues)
                   .arg(BinCount);
    }
    note_->setText(note);
    drawShares();
    // A new result may hold other inputs at the old place, so the choice returns to the first one;
    // -1 empties the lower chart.
    ShowInput(result_.inputs.empty() ? -1 : 0);
}

void ImportanceTab::drawShares()
{
    // Deletes the previous bars, which the plot owns, so new ones are made on each call and no
    // pointer to them is kept.
    sharesPlot_->clearPlottables();
    SetPlotTitle(*sharesPlot_, QStringLiteral("Доля дисперсии по входам"));
    auto* bars = new QCPBars(sharesPlot_->xAxis, sharesPlot_->yAxis);
    bars->setBrush(QColor(0x40, 0x80, 0xc0));
    bars->setPen(Qt::NoPen);
    bars->setSelectable(QCP::stSingleData);
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    QVector<double> keys, values;
    for (std::size_t i = 0; i < result_.inputs.size(); ++i) {
        keys << double(i);
        values << result_.inputs[i].share;
        ticker->addTick(double(i), result_.inputs[i].name);
    }
    bars->setData(keys, values, true);
    sharesPlot_->xAxis->setTicker(ticker);
    sharesPlot_->xAxis->setTickLabelRotation(result_.inputs.size() > 6 ? 40 : 0);
    // Bars stand at 0, 1, 2 and so on, and the range leaves 0.6 beyond the outer ones: five inputs
    // give -0.6 to 4.6. The lower limit of 0.6 keeps the range from turning over when there are no
    // inputs, where the formula alone gives -0.4.
    sharesPlot_->xAxis->setRange(-0.6, std::max(0.6, double(result_.inputs.size()) - 0.4));
    double top = 0;
    for (const double v : values)
        top = std::max(top, v);
    // Leaves a tenth of free height above the tallest bar, so 0.4 gives 0 to 0.44. Without a
    // positive share the range would have no height, so 0 to 1 is used.
    sharesPlot_->yAxis->setRange(0, top > 0 ? top * 1.1 : 1);
    sharesPlot_->yAxis->setLabel(QStringLiteral("Доля дисперсии"));
    sharesPlot_->replot(QCustomPlot::rpQueuedReplot);
}

void ImportanceTab::ShowInput(int place)
{
    valuesPlot_->clearPlottables();
    // A place outside the inputs is stored as -1, so ShownInput reports either a real place or
    // none, and the indexing below stays in range.
    shownInput_ = place >= 0 && std::size_t(place) < result_.inputs.size() ? place : -1;
    if (shownInput_ < 0) {
        SetPlotTitle(*valuesPlot_, QString());
        valuesPlot_->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const InputImportance& input = result_.inputs[std::size_t(shownInput_)];
    SetPlotTitle(*valuesPlot_, QStringLiteral("%1: доля проходов по значениям, %").arg(input.name));
    auto* group = new QCPBarsGroup(valuesPlot_);
    auto* all = new QCPBars(valuesPlot_->xAxis, valuesPlot_->yAxis);
    all->setName(QStringLiteral("все проходы"));
    all->setBrush(QColor(0xa0, 0xa0, 0xa0));
    all->setPen(Qt::NoPen);
    auto* top = new QCPBars(valuesPlot_->xAxis, valuesPlot_->yAxis);
    top->setName(QStringLiteral("лучшие 10 %"));
    top->setBrush(QColor(0xe0, 0x70, 0x30));
    top->setPen(Qt::NoPen);
    // In axis units, where groups are 1 apart: the two bars take 0.8 together and leave a gap
    // before the next pair.
    const double width = 0.4;
    all->setWidth(width);
    top->setWidth(width);
    // Both series use the same keys, so without the common group the second would be drawn over
    // the first.
    all->setBarsGroup(group);
    top->setBarsGroup(group);
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    QVector<double> keys, allValues, topValues;
    double highest = 0;
    for (std::size_t g = 0; g < input.groups.size(); ++g) {
        const ImportanceGroup& values = input.groups[g];
        keys << double(g);
        // Each series is a percentage of its own total, which makes the heights comparable: 30 of
        // 200 passes is 15 %, while 10 of the best 20 is 50 %, so that value is commoner among the
        // best. A zero total gives 0 instead of a division by zero.
        allValues << (result_.passes > 0 ? 100.0 * values.passes / result_.passes : 0);
        topValues << (result_.topPasses > 0 ? 100.0 * values.top / result_.topPasses : 0);
        highest = std::max({highest, allValues.back(), topValues.back()});
        QString label;
        // The order matters: an empty group has no value to print, and a text input has no bounds,
        // so both are settled before from and to are read. A group from 1 to 5 is labelled "1…5",
        // and one with equal bounds by that single number.
        if (values.empty)
            label = QStringLiteral("пусто");
        else if (!input.numeric)
            label = values.textValue;
        else if (values.from == values.to)
            label = Number(values.from, separator_);
        else
            label = Number(values.from, separator_) + QStringLiteral("…") +
                    Number(values.to, separator_);
        ticker->addTick(double(g), label);
    }
    all->setData(keys, allValues, true);
    top->setData(keys, topValues, true);
    valuesPlot_->xAxis->setTicker(ticker);
    valuesPlot_->xAxis->setTickLabelRotation(input.groups.size() > 8 ? 40 : 0);
    // The same margins as in drawShares, so an input without groups still gives a valid range.
    valuesPlot_->xAxis->setRange(-0.6, std::max(0.6, double(input.groups.size()) - 0.4));
    valuesPlot_->yAxis->setRange(0, highest > 0 ? highest * 1.1 : 1);
    valuesPlot_->yAxis->setLabel(QStringLiteral("% проходов"));
    valuesPlot_->legend->setVisible(true);
    valuesPlot_->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace vantrel
