#pragma once

#include "analysis/Histogram.h"
#include "analysis/OptimizationProfile.h"
#include "analysis/ResultTable.h"

#include <QWidget>

class QCustomPlot;
class QCPItemStraightLine;
class QCPItemText;
class QLabel;
class QTableWidget;

namespace vantrel {

// "Профиль": the optimization profile of the chosen figure over the rows shown (the table, the
// verdict in words under it) and a histogram of the figure over those passes marking the
// selected pass and the expected maximum of as many passes of no skill. Shows what it is given.
class ProfileTab : public QWidget {
    Q_OBJECT
public:
    explicit ProfileTab(QWidget* parent = nullptr);

    void SetResult(const OptimizationProfile& profile, Histogram histogram,
                   const QString& figureName, const QString& decimalSeparator);
    void SetComputing();
    // The figure of the selected pass (NaN for none or no number): the mark on the histogram.
    void SetSelectedValue(double value);

    const ResultTable& Table() const { return table_; }
    QString Verdict() const;
    QCustomPlot* Plot() const { return plot_; }

private:
    void drawMarks();

    OptimizationProfile profile_;
    Histogram histogram_;
    ResultTable table_;
    QString separator_ = QStringLiteral(".");
    double selected_;

    QTableWidget* view_ = nullptr;
    QLabel* verdict_ = nullptr;
    QCustomPlot* plot_ = nullptr;
    QCPItemStraightLine* selectedLine_ = nullptr;
    QCPItemText* selectedText_ = nullptr;
    QCPItemStraightLine* expectedLine_ = nullptr;
    QCPItemText* expectedText_ = nullptr;
};

} // namespace vantrel
