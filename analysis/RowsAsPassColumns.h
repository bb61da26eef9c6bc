#pragma once

#include "analysis/AnalysisSource.h"
#include "passes/InputColumns.h"
#include "passes/PassColumns.h"

#include <QString>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace vantrel {

// The records of a list given as texts (SourceRows): record r is row r of the texts. For what
// is read without the pass store (a report file read for the command line, the fixtures of
// tests and benchmarks) the analysis table takes its columns from here as from the store.
// Numbers and inputs are made on first use, once per separator, under a lock.
class RowsAsPassColumns final : public PassColumns {
public:
    // furtherSeparator: the decimal mark of the further figures' texts besides ".".
    explicit RowsAsPassColumns(SourceRows rows, QString furtherSeparator = QStringLiteral("."));

    std::size_t RecordCount() const override { return rows_.pass.size(); }
    QString Text(std::size_t record, int column) const override;
    const std::vector<double>& Numbers(int column, QStringView decimalSeparator) const override;
    QString ParameterText(std::size_t record) const override;
    const std::vector<InputColumn>& Inputs(QStringView decimalSeparator) const override;
    const std::vector<FurtherFigure>& FurtherFigures() const override;
    QString FurtherFigureText(std::size_t figure, std::size_t record) const override;

private:
    const SourceRows rows_;
    const QString furtherSeparator_;
    mutable std::mutex lock_;
    mutable InputParser parser_;
    mutable std::map<std::pair<int, QString>, std::vector<double>> numbers_;
    mutable std::map<QString, std::vector<InputColumn>> inputs_;
    mutable std::vector<FurtherFigure> further_;
    mutable bool furtherMade_ = false;
};

// A list's texts read as figures: locale numbers with the separator, "." taken too; NaN where the
// text is no number.
double FigureNumber(QStringView text, QStringView decimalSeparator);

} // namespace vantrel
