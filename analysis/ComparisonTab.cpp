/*
 * Joins the window's table and the loaded reports into one comparison and shows it sorted. A
 * change of input runs one way: main_ or added_ is altered, compare() remakes comparison_ from
 * them, and showComparison() redraws the widgets. The columns handed to the window come from that
 * same comparison_, while sorting touches the display only. ComparisonChanged goes out when
 * reports are added or removed, but not when the window's table changes, since the window may then
 * be the one asking.
 */
#include "analysis/ComparisonTab.h"

#include "analysis/ComparisonColumns.h"
#include "analysis/ResultTableOrder.h"
#include "analysis/ResultTableWidget.h"
#include "passes/PassRecords.h"
#include "report/PassFileLoad.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vantrel {

struct ComparisonTab::Added {
    QString path;
    AnalysisTable table;
};

ComparisonTab::ComparisonTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("comparisonTab"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    add_ = new QPushButton(QStringLiteral("Добавить отчёт для сравнения…"), this);
    add_->setObjectName(QStringLiteral("comparisonAdd"));
    remove_ = new QPushButton(QStringLiteral("Убрать отчёты"), this);
    remove_->setObjectName(QStringLiteral("comparisonRemove"));
    buttons->addWidget(add_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("comparisonInfo"));
    info_->setWordWrap(true);
    layout->addWidget(info_);
    view_ = new QTableWidget(this);
    view_->setObjectName(QStringLiteral("comparisonTable"));
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    layout->addWidget(view_, 1);

    connect(add_, &QPushButton::clicked, this, &ComparisonTab::AddRequested);
    connect(remove_, &QPushButton::clicked, this, &ComparisonTab::RemoveReports);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, &ComparisonTab::SortBy);
    showComparison();
}

// Defined here because deleting through unique_ptr needs the full type of Added, which the header
// only declares.
ComparisonTab::~ComparisonTab() = default;

QStringList ComparisonTab::ReportPaths() const
{
    QStringList paths;
    for (const auto& added : added_)
        paths << added->path;
    return paths;
}

// Keeps the pointer, not a copy, so the table has to live until the next call replaces it.
void ComparisonTab::SetMainTable(const AnalysisTable* table, const QString& decimalSeparator)
{
    main_ = table;
    separator_ = decimalSeparator;
    // The window's list changed under reports that fitted it: they fit it still (its inputs are
    // the same file's), so a refusal here leaves the table empty and says why.
    const QString error = compare();
    showComparison();
    // Set last, as showComparison() writes its own text into the label.
    if (!error.isEmpty())
        info_->setText(error);
}

std::vector<TableColumn> ComparisonTab::Columns() const
{
    if (!main_ || added_.empty())
        return {};
    return MakeComparisonColumns(*main_, comparison_, ReportPaths());
}

// Asked again for the same table and separator, it reuses the comparison made; adding or removing
// reports has remade it already.
std::vector<TableColumn> ComparisonTab::ColumnsFor(const AnalysisTable& table,
                                                   const QString& decimalSeparator)
{
    if (&table != main_ || decimalSeparator != separator_)
        SetMainTable(&table, decimalSeparator);
    return Columns();
}

QString ComparisonTab::AddReport(const QString& path)
{
    if (!main_ || main_->RowCount() == 0)
        return QStringLiteral("В окне анализа нет проходов: сравнивать не с чем.");
    const PassFileLoad file = LoadPassFile(path);
    if (!file.Ok())
        return file.error;
    if (file.order.empty())
        return QStringLiteral("В файле %1 нет проходов: сравнивать нечего.").arg(path);
    auto added = std::make_unique<Added>();
    added->path = path;
    added->table = AnalysisTable(file.records, u".");
    added->table.SetListed(file.order);
    // Added before the check because compare() works on added_ as it stands; a refusal takes it
    // out again.
    added_.push_back(std::move(added));
    const QString error = compare();
    if (!error.isEmpty()) {
        // Refused: the comparison stays as it was.
        added_.pop_back();
        // The refused attempt has emptied comparison_, so it is made again from the reports left.
        compare();
        return error;
    }
    showComparison();
    emit ComparisonChanged();
    return {};
}

void ComparisonTab::RemoveReports()
{
    added_.clear();
    compare();
    showComparison();
    emit ComparisonChanged();
}

// A first click on column 3 sorts ascending, a second descending, and a click on column 5 then
// ascending again. comparison_ keeps its order, so the window's columns are unaffected and no
// signal is sent.
void ComparisonTab::SortBy(int column)
{
    ascending_ = column == sortColumn_ ? !ascending_ : true;
    sortColumn_ = column;
    showComparison();
}

QString ComparisonTab::compare()
{
    // Emptied first: with no reports, or after a refusal, nothing of an older comparison stays to
    // be shown or turned into columns.
    comparison_ = {};
    if (!main_ || added_.empty())
        return {};
    // The order sets the numbers: the window's table is report 1 and added_[i] is report i + 2.
    std::vector<const AnalysisTable*> tables{main_};
    for (const auto& added : added_)
        tables.push_back(&added->table);
    ReportComparison comparison = CompareReports(tables);
    if (!comparison.Ok())
        return comparison.error;
    comparison_ = std::move(comparison);
    return {};
}

void ComparisonTab::showComparison()
{
    remove_->setEnabled(!added_.empty());
    if (added_.empty()) {
        info_->setText(QStringLiteral("Отчёт окна — отчёт 1. Добавьте отчёты той же оптимизации "
                                      "(другой период или символ): проходы сопоставятся по "
                                      "значениям входов."));
    } else {
        QStringList names;
        for (std::size_t i = 0; i < added_.size(); ++i)
            names << QStringLiteral("[%1] %2").arg(i + 2).arg(
                QFileInfo(added_[i]->path).fileName());
        info_->setText(QStringLiteral("[1] отчёт окна; ") + names.join(QStringLiteral("; ")));
    }
    const ResultTable& result = comparison_.table;
    ResultTable shown;
    shown.columns = result.columns;
    for (const int row : ResultRowOrder(result, sortColumn_, ascending_))
        shown.rows.push_back(result.rows[std::size_t(row)]);
    ShowResultTable(*view_, shown, separator_);
    QHeaderView* header = view_->horizontalHeader();
    // The sort column is kept when the columns change: once the reports are removed it may lie
    // past the end, and -1 then clears the arrow.
    if (sortColumn_ >= 0 && sortColumn_ < int(shown.columns.size()))
        header->setSortIndicator(sortColumn_,
                                 ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
    else
        header->setSortIndicator(-1, Qt::AscendingOrder);
}

} // namespace vantrel
