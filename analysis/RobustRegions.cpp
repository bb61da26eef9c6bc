/*
 * Finds groups of neighbouring parameter sets that score nearly as well as the best one, and lays
 * them out for display. FindRobustRegions scores the passes on a grid of the varying numeric
 * inputs, marks those that reach a threshold, joins their grid points with a union-find, gathers
 * one region per root, then measures and sorts the regions. RegionsTable needs the same table the
 * regions were found in, since they refer to its storage rows. Three kinds of index meet here and
 * must not be mixed: storage rows, pass positions within the grid, and grid points.
 */
#include "analysis/RobustRegions.h"

#include "charts/GridPoints.h"
#include "charts/StabilityScore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vantrel {

namespace {

constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

std::vector<int> VaryingNumericInputs(const AnalysisTable& table)
{
    std::vector<int> columns;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const TableColumn& column = table.Column(c);
        if (column.role == ColumnRole::Input && column.numeric && !column.constant)
            columns.push_back(c);
    }
    return columns;
}

// Finds the root of x's set. Each step also points x at its grandparent, which shortens the path
// for later calls, so even a lookup writes to parent.
int Find(std::vector<int>& parent, int x)
{
    while (parent[std::size_t(x)] != x) {
        parent[std::size_t(x)] = parent[std::size_t(parent[std::size_t(x)])];
        x = parent[std::size_t(x)];
    }
    return x;
}

// Merges two sets by hanging the larger root under the smaller, so a set's root is its lowest
// point index. Joining points already in one set changes nothing, so it does no harm that a pair
// may be met from both sides.
void Join(std::vector<int>& parent, int a, int b)
{
    a = Find(parent, a);
    b = Find(parent, b);
    if (a != b)
        parent[std::size_t(std::max(a, b))] = std::min(a, b);
}

// The figure the score is made of, as the table's stability columns choose it.
int ScoredFigure(const AnalysisTable& table, int figureColumn)
{
    const int stability = table.StabilityColumn();
    if (figureColumn < 0 || figureColumn >= table.ColumnCount() ||
        !table.Column(figureColumn).numeric ||
        (stability >= 0 && figureColumn >= stability && figureColumn < stability + 4))
        return AnalysisTable::ProfitColumn;
    return figureColumn;
}

} // namespace

QString PlateauMayContinueNote()
{
    return QStringLiteral("Область доходит до края проверенного диапазона: плато может "
                          "продолжаться за ним.");
}

RegionsResult FindRobustRegions(const AnalysisTable& table, const std::vector<int>& rows,
                                int figureColumn, double level)
{
    RegionsResult result;
    result.maxScore = NoValue;
    result.threshold = NoValue;
    const std::vector<int> inputColumns = VaryingNumericInputs(table);
    std::vector<const std::vector<double>*> inputs;
    for (const int c : inputColumns)
        inputs.push_back(&table.Column(c).numbers.Values());
    const int figure = ScoredFigure(table, figureColumn);
    const std::vector<double>& figureValues = table.Column(figure).numbers;
    std::vector<int> taken;
    taken.reserve(rows.size());
    // Row numbers outside the table are dropped here, because the rows kept are used below as
    // plain indexes into the columns and scores.
    for (const int row : rows) {
        if (row >= 0 && row < table.RowCount())
            taken.push_back(row);
    }
    const GridPoints grid(inputs, taken);
    const StabilityResult scores =
        ComputeStability(grid, figureValues, table.Column(AnalysisTable::ProfitColumn).numbers);
    for (std::size_t i = 0; i < grid.PassCount(); ++i) {
        const double score = scores.score[std::size_t(grid.Row(i))];
        // The test is negated because maxScore starts as NaN, with which every comparison is
        // false: a plain score > maxScore would never let the first score in.
        if (std::isfinite(score) && !(score <= result.maxScore))
            result.maxScore = score;
    }
    // No pass has a finite score, so the result goes back with no regions and a NaN threshold.
    if (std::isnan(result.maxScore))
        return result;
    level = std::clamp(level, 0.0, 1.0);
    // The absolute value keeps the bound at or below the maximum when scores are negative. With
    // level 0.8, a maximum of 10 gives 8 and a maximum of -10 gives -12, whereas -10 * 0.8 = -8
    // would shut out the best pass itself.
    result.threshold = result.maxScore - (1.0 - level) * std::fabs(result.maxScore);

    // Candidate passes, and the points that hold them joined with their candidate neighbours.
    std::vector<char> candidate(grid.PassCount(), 0);
    std::vector<char> candidatePoint(grid.PointCount(), 0);
    for (std::size_t i = 0; i < grid.PassCount(); ++i) {
        const double score = scores.score[std::size_t(grid.Row(i))];
        if (std::isfinite(score) && score >= result.threshold) {
            candidate[i] = 1;
            candidatePoint[std::size_t(grid.PointOf(i))] = 1;
            ++result.candidates;
        }
    }
    // Every point starts as its own root. Only candidate points are joined, so a path between two
    // good areas that leads through a weaker point does not connect them.
    std::vector<int> parent(grid.PointCount());
    std::iota(parent.begin(), parent.end(), 0);
    for (std::size_t p = 0; p < grid.PointCount(); ++p) {
        if (!candidatePoint[p])
            continue;
        grid.ForEachNeighbour(int(p), [&](int neighbour) {
            if (candidatePoint[std::size_t(neighbour)])
                Join(parent, int(p), neighbour);
        });
    }

    // The tested range of each input: over all passes of the list.
    std::vector<std::pair<double, double>> tested;
    for (const int c : inputColumns) {
        double low = NoValue, high = NoValue;
        // All listed rows count here, not just the ones taken: otherwise the limits of a filter
        // would pass for the limits of the tested range.
        for (const int row : table.ListedRows()) {
            const double x = table.Column(c).numbers[std::size_t(row)];
            if (!std::isfinite(x))
                continue;
            low = std::isnan(low) ? x : std::min(low, x);
            high = std::isnan(high) ? x : std::max(high, x);
        }
        tested.emplace_back(low, high);
    }

    std::vector<int> regionOfRoot(grid.PointCount(), -1);
    for (std::size_t i = 0; i < grid.PassCount(); ++i) {
        if (!candidate[i])
            continue;
        const int root = Find(parent, grid.PointOf(i));
        // This is a reference into regionOfRoot, so the assignment below also records the new
        // region for later passes with the same root.
        int& region = regionOfRoot[std::size_t(root)];
        if (region < 0) {
            region = int(result.regions.size());
            RobustRegion fresh;
            // The ranges start as NaN, meaning no value yet. A start of 0 would be taken for a
            // real value by the min and max below.
            for (std::size_t k = 0; k < inputColumns.size(); ++k)
                fresh.ranges.push_back(
                    {table.Column(inputColumns[k]).name, inputColumns[k], NoValue, NoValue});
            result.regions.push_back(std::move(fresh));
        }
        result.regions[std::size_t(region)].rows.push_back(grid.Row(i));
    }

    // A pass without a number counts as infinity, so it loses ties to numbered ones and the sort
    // below never compares NaN.
    const auto passNumber = [&table](int row) {
        const double number = table.Number(row, AnalysisTable::PassColumn);
        return std::isnan(number) ? std::numeric_limits<double>::infinity() : number;
    };
    for (RobustRegion& region : result.regions) {
        double sum = 0;
        int numbers = 0;
        region.minimum = NoValue;
        for (const int row : region.rows) {
            const double score = scores.score[std::size_t(row)];
            // The bestRow < 0 test takes the first row whatever its score; against the initial
            // bestScore of 0, a region of negative scores would otherwise find no best row.
            if (region.bestRow < 0 || score > region.bestScore ||
                (score == region.bestScore && passNumber(row) < passNumber(region.bestRow))) {
                region.bestRow = row;
                region.bestScore = score;
            }
            const double f = figureValues[std::size_t(row)];
            // Passes whose figure is not finite stay in the region but are left out of the mean
            // and the minimum, so the sum is divided by numbers and not by the row count.
            if (std::isfinite(f)) {
                sum += f;
                ++numbers;
                region.minimum = std::isnan(region.minimum) ? f : std::min(region.minimum, f);
            }
            for (std::size_t k = 0; k < region.ranges.size(); ++k) {
                const double x = table.Number(row, region.ranges[k].column);
                if (!std::isfinite(x))
                    continue;
                RobustRegion::InputRange& range = region.ranges[k];
                range.from = std::isnan(range.from) ? x : std::min(range.from, x);
                range.to = std::isnan(range.to) ? x : std::max(range.to, x);
            }
        }
        region.mean = numbers ? sum / numbers : NoValue;
        for (std::size_t k = 0; k < region.ranges.size(); ++k) {
            const RobustRegion::InputRange& range = region.ranges[k];
            // Exact comparison works because both sides are values copied from the same column,
            // never computed. An input with a single tested value is skipped, as every region
            // would touch its edge; NaN bounds fail the first test as well.
            if (tested[k].first < tested[k].second &&
                (range.from == tested[k].first || range.to == tested[k].second))
                region.edge = true;
        }
    }
    std::stable_sort(result.regions.begin(), result.regions.end(),
                     [&](const RobustRegion& a, const RobustRegion& b) {
                         if (a.rows.size() != b.rows.size())
                             return a.rows.size() > b.rows.size();
                         if (a.bestScore != b.bestScore)
                             return a.bestScore > b.bestScore;
                         return passNumber(a.bestRow) < passNumber(b.bestRow);
                     });
    return result;
}

ResultTable RegionsTable(const RegionsResult& result, const AnalysisTable& table)
{
    ResultTable out;
    out.columns = {QStringLiteral("Область"),       QStringLiteral("Проходов"),
                   QStringLiteral("Лучший проход"), QStringLiteral("Лучшая устойчивость"),
                   QStringLiteral("Среднее"),       QStringLiteral("Минимум"),
                   QStringLiteral("Край")};
    // The first region can name the columns for all, because each region gets the same inputs in
    // the same order. With no regions only the seven fixed columns remain.
    if (!result.regions.empty()) {
        for (const RobustRegion::InputRange& range : result.regions.front().ranges) {
            out.columns.append(range.name + QStringLiteral(" от"));
            out.columns.append(range.name + QStringLiteral(" до"));
        }
    }
    for (std::size_t r = 0; r < result.regions.size(); ++r) {
        const RobustRegion& region = result.regions[r];
        // The cells must follow the order of the headings above. The region number is its place
        // after sorting, so 1 is the largest.
        std::vector<ResultCell> row = {
            ResultCell::Number(double(r + 1)),
            ResultCell::Number(double(region.rows.size())),
            ResultCell::Text(table.Text(region.bestRow, AnalysisTable::PassColumn, u".")),
            ResultCell::Number(region.bestScore),
            ResultCell::Number(region.mean),
            ResultCell::Number(region.minimum),
            ResultCell::Text(region.edge ? QStringLiteral("да") : QString())};
        for (const RobustRegion::InputRange& range : region.ranges) {
            row.push_back(ResultCell::Number(range.from));
            row.push_back(ResultCell::Number(range.to));
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

} // namespace vantrel
