/*
 * Prepares the data of a parallel coordinates plot: which columns become axes, where a value lies
 * on an axis, and how many rows run between neighbouring axes. A column is first turned into a
 * source, numbers or category indexes alike as doubles, from which an axis with its range or ticks
 * is made. DensityBands then needs sources and axes in the same order, as it pairs them by
 * position. NaN means "no place" throughout, and such values are left out of ranges and counts.
 */
#include "analysis/ParallelCoordinates.h"

#include "analysis/InputImportance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel {

namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Gives 0 to 1 for values within the axis and does not clamp others. Category 1 of 4 lies at (1 +
// 0.5) / 4 = 0.375, the middle of its quarter; a numeric axis with a single value puts it at 0.5.
double ParallelAxis::Position(double value) const
{
    if (std::isnan(value))
        return NoValue;
    if (categorical) {
        const double count = double(ticks.size());
        return count > 0 ? (value + 0.5) / count : NoValue;
    }
    if (std::isnan(min))
        return NoValue;
    return max > min ? (value - min) / (max - min) : 0.5;
}

ParallelAxis MakeParallelAxis(const ParallelAxisSource& source, const std::vector<int>& rows)
{
    ParallelAxis axis;
    axis.name = source.name;
    axis.categorical = !source.categories.isEmpty();
    // Categories come from the source, not the rows, so an axis keeps its ticks even where no
    // given row has that category. Its min and max are not set, and Position does not read them.
    if (axis.categorical) {
        const double count = double(source.categories.size());
        for (qsizetype i = 0; i < source.categories.size(); ++i)
            axis.ticks.push_back({(double(i) + 0.5) / count, source.categories[i]});
        return axis;
    }
    // The bounds start crossed, so lo <= hi holds afterwards only if at least one finite value was
    // met.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const int row : rows) {
        const double x = (*source.values)[std::size_t(row)];
        // An infinite value would flatten every other one to an end of the axis.
        if (std::isfinite(x)) {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    }
    axis.min = lo <= hi ? lo : NoValue;
    axis.max = lo <= hi ? hi : NoValue;
    return axis;
}

// Returns one band per pair of neighbouring axes, none for fewer than two axes. Bin numbers are
// kept as 16-bit integers, so bins must not exceed 32768.
std::vector<DensityBand> DensityBands(const std::vector<ParallelAxisSource>& sources,
                                      const std::vector<ParallelAxis>& axes,
                                      const std::vector<int>& rows, int bins)
{
    std::vector<DensityBand> bands;
    const std::size_t count = std::min(sources.size(), axes.size());
    if (count < 2 || bins < 1)
        return bands;
    // Each axis's bin per row once, so every band is one pass of integer work; -1: no place.
    // The places as Position makes them, (value - from) / span, without its branches.
    std::vector<std::vector<std::int16_t>> binOf(count, std::vector<std::int16_t>(rows.size()));
    for (std::size_t a = 0; a < count; ++a) {
        const ParallelAxis& axis = axes[a];
        // An axis without ticks or range matches no case below, since comparisons with NaN are
        // false; its span stays 0 and every row gets -1.
        double from = 0;
        double span = 0;
        bool middle = false;
        if (axis.categorical && !axis.ticks.empty()) {
            // Subtracting -0.5 and dividing by the tick count gives the same (value + 0.5) / count
            // as Position.
            from = -0.5;
            span = double(axis.ticks.size());
        } else if (!axis.categorical && axis.max > axis.min) {
            from = axis.min;
            span = axis.max - axis.min;
        } else if (!axis.categorical && axis.max == axis.min) {
            middle = true;
        }
        const std::vector<double>& values = *sources[a].values;
        std::int16_t* out = binOf[a].data();
        const double top = double(bins - 1);
        // The middle bin of 10 is 5; with a single bin the cap brings 0.5 down to 0.
        const std::int16_t middleBin = std::int16_t(std::min(0.5 * bins, top));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double x = values[std::size_t(rows[i])];
            // With span 0 this is infinite or NaN, and the branches below then do not use it. On
            // an axis from 0 to 10 with 5 bins, 3 gives 1.5 and so bin 1, while 10 gives 5 and is
            // capped to 4; infinite values go to the end bins.
            const double bin = (x - from) / span * bins;
            if (std::isnan(x) || (span == 0 && !middle))
                out[i] = -1;
            else if (middle)
                out[i] = middleBin;
            else
                out[i] = bin > 0 ? std::int16_t(std::min(bin, top)) : std::int16_t(0);
        }
    }
    for (std::size_t a = 0; a + 1 < count; ++a) {
        DensityBand band;
        band.bins = bins;
        band.counts.assign(std::size_t(bins) * std::size_t(bins), 0);
        const std::vector<std::int16_t>& left = binOf[a];
        const std::vector<std::int16_t>& right = binOf[a + 1];
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Counts are laid out by left bin, then right bin. A row with no place on one axis is
            // missing only from the bands touching that axis.
            if (left[i] >= 0 && right[i] >= 0)
                ++band.counts[std::size_t(left[i]) * std::size_t(bins) + std::size_t(right[i])];
        }
        // The list has at least one entry because bins is 1 or more, but the maximum is 0 when no
        // row was counted.
        band.maxCount = *std::max_element(band.counts.begin(), band.counts.end());
        bands.push_back(std::move(band));
    }
    return bands;
}

// Gives the inputs that vary, ordered by falling importance where it can be computed, followed by
// the figure.
std::vector<int> DefaultParallelColumns(const AnalysisTable& table, int figureColumn,
                                        const std::vector<int>& rows)
{
    std::vector<int> columns;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const TableColumn& column = table.Column(c);
        if (column.role == ColumnRole::Input && !column.constant)
            columns.push_back(c);
    }
    if (!rows.empty() && figureColumn >= 0 && figureColumn < table.ColumnCount() &&
        table.Column(figureColumn).numeric && columns.size() > 1) {
        // The order is a hint for the eye: a sample of a huge list orders as well as all of it.
        constexpr std::size_t MaxSample = 100'000;
        std::vector<int> sample;
        // Rounded up so the sample never exceeds the limit: 250,000 rows give a stride of 3 and
        // 83,334 rows, and up to 100,000 rows are all taken.
        const std::size_t stride = (rows.size() + MaxSample - 1) / MaxSample;
        for (std::size_t i = 0; i < rows.size(); i += stride)
            sample.push_back(rows[i]);
        const ImportanceResult importance = ComputeImportance(
            ImportanceColumnsOf(table), table.Column(figureColumn).numbers, sample);
        // Indexed by table column so the sort can look shares up directly; an input with no result
        // keeps 0.
        std::vector<double> share(std::size_t(table.ColumnCount()), 0);
        for (const InputImportance& input : importance.inputs) {
            const int c = table.ColumnNamed(input.name);
            if (c >= 0)
                share[std::size_t(c)] = input.share;
        }
        // Stable, so inputs of equal share keep their table order.
        std::stable_sort(columns.begin(), columns.end(), [&share](int a, int b) {
            return share[std::size_t(a)] > share[std::size_t(b)];
        });
    }
    // The figure may itself be one of the inputs; it then keeps its place and is not added twice.
    if (figureColumn >= 0 && figureColumn < table.ColumnCount() &&
        std::find(columns.begin(), columns.end(), figureColumn) == columns.end())
        columns.push_back(figureColumn);
    return columns;
}

// The source only points to its values: the column's own numbers, or indexes for a text column.
// Whichever it is must outlive the source, and each text column needs its own indexes, as a second
// call would overwrite them.
ParallelAxisSource ParallelSourceOf(const TableColumn& column, std::vector<double>& indexes)
{
    if (column.numeric)
        return {column.name, &column.numbers.Values(), {}};
    // Places in natural order: the value of rank k is category k.
    QStringList categories;
    // Inverts textRank, which must be a permutation of the text ids: ranks 2, 0, 1 give the ids 1,
    // 2, 0 in category order, and a row with id 0 gets index 2.
    std::vector<qint32> byRank(column.texts.size());
    for (std::size_t i = 0; i < column.texts.size(); ++i)
        byRank[std::size_t(column.textRank[i])] = qint32(i);
    for (const qint32 id : byRank)
        categories.append(column.texts[std::size_t(id)]);
    indexes.resize(column.textIds.size());
    for (std::size_t r = 0; r < indexes.size(); ++r) {
        const qint32 id = column.textIds[r];
        // A negative id means the row has no text, so it gets no place on the axis.
        indexes[r] = id < 0 ? NoValue : double(column.textRank[std::size_t(id)]);
    }
    return {column.name, &indexes, categories};
}

} // namespace vantrel
