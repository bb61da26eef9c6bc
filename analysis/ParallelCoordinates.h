#pragma once

#include "analysis/AnalysisTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vantrel {

// Up to this many passes the parallel coordinates draw one line per pass; above it, density
// bands, which stay readable and cost the same however many passes there are.
inline constexpr std::size_t ParallelLinesAtMost = 20'000;

// What an axis is made of: a column by storage row. A numeric column's values as they are (NaN
// where empty); a categorical one (texts, true/false) as the index of its value among
// `categories` (NaN where empty).
struct ParallelAxisSource {
    QString name;
    const std::vector<double>* values = nullptr;
    QStringList categories; // in the order of the axis, bottom to top; empty: numeric
};

// A value's place on an axis from 0 (bottom) to 1 (top).
struct ParallelTick {
    double position = 0;
    QString label;
};

// An axis over the rows drawn: a numeric one spans the values' range (a single value sits in the
// middle); a categorical one has one tick per value, evenly spaced, (i + 0.5) / count.
struct ParallelAxis {
    QString name;
    bool categorical = false;
    double min = 0; // numeric: the range of the rows' values; both NaN when none has one
    double max = 0;
    std::vector<ParallelTick> ticks; // categorical: one per value

    // The place of a value (NaN for NaN, or on an axis without a range); values outside the
    // range lie beyond 0 or 1.
    double Position(double value) const;
};

ParallelAxis MakeParallelAxis(const ParallelAxisSource& source, const std::vector<int>& rows);

// The passes between two neighbouring axes as a bins × bins histogram of their places:
// counts[left * bins + right] is the number of rows whose place on the left axis falls in bin
// `left` and on the right axis in bin `right` (bin = floor(place · bins), the top edge in the
// last bin). A row without a place on either axis is left out of that band.
struct DensityBand {
    int bins = 0;
    std::vector<std::uint32_t> counts;
    std::uint32_t maxCount = 0;

    std::uint32_t Count(int left, int right) const
    {
        return counts[std::size_t(left) * std::size_t(bins) + std::size_t(right)];
    }
};

// One band per pair of neighbouring axes (sources and axes alike, in the same order).
std::vector<DensityBand> DensityBands(const std::vector<ParallelAxisSource>& sources,
                                      const std::vector<ParallelAxis>& axes,
                                      const std::vector<int>& rows, int bins);

// The axes by default: every input that varies, then the figure's column. With rows, the inputs
// stand in the order of their importance for the figure over those rows (the largest share
// first; over a regular sample of 100,000 of them when there are more); without, in the table's.
std::vector<int> DefaultParallelColumns(const AnalysisTable& table, int figureColumn,
                                        const std::vector<int>& rows = {});

// The source of an axis over a table column. A text column's values are made into `indexes`
// (natural order, as the table sorts them), which must outlive the source.
ParallelAxisSource ParallelSourceOf(const TableColumn& column, std::vector<double>& indexes);

} // namespace vantrel
