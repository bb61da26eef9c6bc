/*
 * Builds a tab as a splitter whose left pane stacks tables and texts from top to bottom in the
 * order they are added, and whose right pane comes later through SetRight. The two free functions
 * make a plot with a title cell and fill that cell.
 */
#include "analysis/TableBesidePlot.h"

#include <qcustomplot.h>

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantrel {

TableBesidePlot::TableBesidePlot(QWidget& tab)
{
    auto* layout = new QVBoxLayout(&tab);
    splitter_ = new QSplitter(Qt::Horizontal, &tab);
    layout->addWidget(splitter_);
    left_ = new QWidget(splitter_);
    column_ = new QVBoxLayout(left_);
    column_->setContentsMargins(0, 0, 0, 0);
    // The left pane goes in first, so that it takes the first of the sizes given in SetRight.
    splitter_->addWidget(left_);
}

QTableWidget* TableBesidePlot::AddTable(const QString& objectName, int stretch)
{
    auto* table = new QTableWidget(left_);
    table->setObjectName(objectName);
    table->verticalHeader()->hide();
    column_->addWidget(table, stretch);
    return table;
}

QLabel* TableBesidePlot::AddText(const QString& objectName)
{
    auto* text = new QLabel(left_);
    text->setObjectName(objectName);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column_->addWidget(text);
    return text;
}

// Meant for one call, as the two sizes cover just two panes. They act as proportions: 420 and 580
// share a wider splitter in that ratio.
void TableBesidePlot::SetRight(QWidget* right, int leftWidth, int rightWidth)
{
    splitter_->addWidget(right);
    splitter_->setSizes({leftWidth, rightWidth});
}

QCustomPlot* NewTitledPlot(QWidget* parent, const QString& objectName, int minimumWidth,
                           int minimumHeight)
{
    auto* plot = new QCustomPlot(parent);
    plot->setObjectName(objectName);
    plot->setMinimumSize(minimumWidth, minimumHeight);
    // A new plot has its axes in cell (0, 0); the inserted row moves them down and frees that cell
    // for the title.
    plot->plotLayout()->insertRow(0);
    plot->plotLayout()->addElement(
        0, 0, new QCPTextElement(plot, QString(), QFont(plot->font().family(), 10, QFont::Bold)));
    return plot;
}

// Does nothing when cell (0, 0) holds no text element. There is no replot here, so the new title
// shows at the next one.
void SetPlotTitle(QCustomPlot& plot, const QString& title)
{
    if (auto* element = qobject_cast<QCPTextElement*>(plot.plotLayout()->element(0, 0)))
        element->setText(title);
}

} // namespace vantrel
