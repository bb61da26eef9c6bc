#pragma once

#include "analysis/RowQuery.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

namespace vantrel {

// The analysis table as the view sees it: one row per shown storage row, in the query's order.
// Display texts are made only for the cells painted. The query and its table belong to the
// caller; call Reset() after any change of either.
class AnalysisModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The raw number of a numeric cell (NaN when empty), for delegates and tests.
    static constexpr int NumberRole = Qt::UserRole + 1;
    // The storage row of a model row.
    static constexpr int StorageRowRole = Qt::UserRole + 2;

    explicit AnalysisModel(const RowQuery& query, QObject* parent = nullptr);

    void SetDecimalSeparator(const QString& separator) { separator_ = separator; }
    // Runs a change of the query (or its table) inside a model reset.
    void Change(const std::function<void()>& change);
    void Reset();
    int StorageRow(int modelRow) const;
    // The model row showing the storage row, or -1.
    int ModelRow(int storageRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void remap();

    const RowQuery& query_;
    QString separator_ = QStringLiteral(",");
    std::vector<int> modelRowOf_; // per storage row, -1 when hidden
};

// The statistics footer: four rows (minimum, maximum, mean, median) under the same columns; the
// pass column holds the captions.
class StatisticsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StatisticsModel(const RowQuery& query, QObject* parent = nullptr);

    void SetDecimalSeparator(const QString& separator) { separator_ = separator; }
    // Computes the figures afresh over the rows shown.
    void Reset();
    // Takes the figures made already (of the query's rows shown).
    void Reset(std::vector<ColumnStatistics> figures);
    const std::vector<ColumnStatistics>& Figures() const { return figures_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The rows' names: "Минимум", "Максимум", "Среднее", "Медиана".
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const RowQuery& query_;
    QString separator_ = QStringLiteral(",");
    std::vector<ColumnStatistics> figures_;
};

} // namespace vantrel
