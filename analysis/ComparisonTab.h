#pragma once

#include "analysis/AnalysisTable.h"
#include "passes/InputColumns.h"
#include "analysis/ReportComparison.h"
#include "analysis/ResultTable.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vantrel {

// "Сравнение": the analysis window's report (report 1, all its passes) beside the reports added
// to it (2, 3, ...), joined by their inputs' values as CompareReports joins them, in a table a
// header click sorts (numbers as numbers, empty cells last). The buttons ask the caller through
// signals; the reports are read here, without a window.
class ComparisonTab : public QWidget {
    Q_OBJECT
public:
    explicit ComparisonTab(QWidget* parent = nullptr);
    ~ComparisonTab() override;

    // The window's table (all its rows), or null while there is none; the comparison is made
    // again over it.
    void SetMainTable(const AnalysisTable* table, const QString& decimalSeparator);
    // Reads the report and adds it to the comparison. Why it was not added, in Russian (a file
    // that cannot be read, inputs other than the window's report's); empty when it was.
    QString AddReport(const QString& path);
    // Leaves only the window's report.
    void RemoveReports();
    // Sorts the table shown by the column (a header click: again the other way).
    void SortBy(int column);

    // The comparison as made (in CompareReports' order of rows), and the paths added.
    const ResultTable& Table() const { return comparison_.table; }
    // The comparison as columns of the window's table (see MakeComparisonColumns); none while
    // no report is added.
    std::vector<TableColumn> Columns() const;
    // The same for the table given, compared first when it is not the table compared last: the
    // window asks for the columns of every table it builds before it shows it.
    std::vector<TableColumn> ColumnsFor(const AnalysisTable& table,
                                        const QString& decimalSeparator);
    QStringList ReportPaths() const;
    QTableWidget* View() const { return view_; }
    QPushButton* AddButton() const { return add_; }
    QPushButton* RemoveButton() const { return remove_; }

signals:
    void AddRequested();
    // A report was added or the reports were taken away: Columns() changed.
    void ComparisonChanged();

private:
    struct Added;

    // Makes the comparison over the window's table and the reports added; its error when the
    // reports are refused.
    QString compare();
    void showComparison();

    const AnalysisTable* main_ = nullptr;
    QString separator_ = QStringLiteral(".");
    std::vector<std::unique_ptr<Added>> added_;
    ReportComparison comparison_;
    int sortColumn_ = -1;
    bool ascending_ = true;

    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QLabel* info_ = nullptr;
    QTableWidget* view_ = nullptr;
};

} // namespace vantrel
