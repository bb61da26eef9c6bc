#pragma once

#include "analysis/InputImportance.h"
#include "analysis/ResultTable.h"

#include <QWidget>

class QCustomPlot;
class QLabel;
class QTableWidget;

namespace vantrel {

// "Важность": the importance of every input for the chosen figure over the rows shown (the table,
// the interactions under it), a bar chart of the shares beside them, and under the chart, for the
// input whose bar (or row) was clicked, the shares of its values among all passes and among the
// top 10 %. Shows what it is given; the computing is done elsewhere.
class ImportanceTab : public QWidget {
    Q_OBJECT
public:
    explicit ImportanceTab(QWidget* parent = nullptr);

    void SetResult(ImportanceResult result, const QString& figureName,
                   const QString& decimalSeparator);
    // While a result is being made: the old one greyed, a line saying so.
    void SetComputing();

    // What the tab shows, as the command line prints it.
    const ResultTable& Table() const { return table_; }
    const ResultTable& Interactions() const { return interactions_; }
    // Shows the values of the input at that place in the table (as a click on its bar does).
    void ShowInput(int place);
    int ShownInput() const { return shownInput_; }
    QCustomPlot* SharesPlot() const { return sharesPlot_; }
    QCustomPlot* ValuesPlot() const { return valuesPlot_; }

private:
    void drawShares();

    ImportanceResult result_;
    ResultTable table_;
    ResultTable interactions_;
    QString separator_ = QStringLiteral(".");
    int shownInput_ = -1;

    QLabel* note_ = nullptr;
    QTableWidget* view_ = nullptr;
    QLabel* interactionsCaption_ = nullptr;
    QTableWidget* interactionsView_ = nullptr;
    QCustomPlot* sharesPlot_ = nullptr;
    QCustomPlot* valuesPlot_ = nullptr;
};

} // namespace vantrel
