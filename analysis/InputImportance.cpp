/*
 * Measures how much of a figure's variation each input accounts for, and how pairs of the leading
 * inputs act together. ComputeImportance first reduces the rows to the passes with a finite
 * figure, then groups those passes by each input's values, texts or bins, and derives the share,
 * the rank correlation and the range among the top passes from the groups. The groupings are kept
 * so that the three leading inputs can be crossed afterwards. Arrays per pass are indexed by
 * position among the counted passes, and Passes::rows leads from there to the storage row. The
 * last two functions lay the results out as tables.
 */
#include "analysis/InputImportance.h"

#include "analysis/AnalysisTable.h"
#include "analysis/ValueOrder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <thread>
#include <unordered_map>

namespace vantrel {

namespace {

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();

// Centred average ranks (rank − (m + 1) / 2, ranks from 1, ties sharing their mean rank) of the
// values, by position.
std::vector<double> CentredRanks(const std::vector<double>& values)
{
    // The values must hold no NaN: it does not equal itself, so the tie loop below would never
    // move past it. Callers pass finite figures only.
    const std::size_t m = values.size();
    std::vector<PlacedValue> order(m);
    for (std::size_t i = 0; i < m; ++i)
        order[i] = {values[i], std::uint32_t(i)};
    SortByValue(order);
    std::vector<double> ranks(m);
    // Subtracting the mean rank makes the ranks sum to zero, so a correlation needs only sums of
    // products, with no means to take off.
    const double centre = (double(m) + 1) / 2;
    for (std::size_t i = 0; i < m;) {
        std::size_t j = i;
        while (j < m && order[j].value == order[i].value)
            ++j;
        // Positions i to j − 1 hold one run of equal values, whose ranks i + 1 to j average to
        // this. For 5, 7, 7, 9 the centre is 2.5, and the sevens get (2 + 3) / 2 − 2.5 = 0, with
        // −1.5 and 1.5 at the ends.
        const double rank = (double(i + 1) + double(j)) / 2 - centre;
        for (std::size_t t = i; t < j; ++t)
            ranks[order[t].place] = rank;
        i = j;
    }
    return ranks;
}

// What every input's analysis shares: the counted passes' figures, their centred ranks and which
// of them are among the top.
struct Passes {
    // rows, y, ranks and top run in parallel: the same index means the same pass in all four.
    std::vector<int> rows; // storage rows of the counted passes
    std::vector<double> y;
    std::vector<double> ranks;
    // Holds 0 or 1, so the entries can be added straight into counts of top passes.
    std::vector<char> top;
    double mean = 0;
    double total = 0;   // Σ (y − ȳ)²
    double squares = 0; // Σ of the centred ranks' squares
};

Passes CountedPasses(std::span<const double> figure, std::span<const int> rows,
                     ImportanceResult& result)
{
    Passes p;
    p.rows.reserve(rows.size());
    p.y.reserve(rows.size());
    for (const int row : rows) {
        const double y = figure[std::size_t(row)];
        if (std::isfinite(y)) {
            p.rows.push_back(row);
            p.y.push_back(y);
        }
    }
    const std::size_t n = p.y.size();
    result.passes = int(n);
    // With no counted pass this NaN stays, topPasses remains 0 and the vectors are empty, which
    // the later steps handle as inputs without groups.
    result.topFrom = Nan;
    if (n == 0)
        return p;
    p.mean = std::accumulate(p.y.begin(), p.y.end(), 0.0) / double(n);
    for (const double y : p.y)
        p.total += (y - p.mean) * (y - p.mean);
    p.ranks = CentredRanks(p.y);
    for (const double r : p.ranks)
        p.squares += r * r;
    // The k-th largest figure is the one whose centred rank is the k-th largest.
    const std::size_t k = std::max<std::size_t>(1, (n + 9) / 10);
    // nth_element reorders what it works on, and p.y must stay aligned with p.rows, so it gets a
    // copy. For n = 25, k is (25 + 9) / 10 = 3.
    std::vector<double> copy = p.y;
    // Afterwards index n − k holds the k-th largest figure: with n = 25 and k = 3 that is index
    // 22, with two figures after it that are no smaller.
    std::nth_element(copy.begin(), copy.begin() + std::ptrdiff_t(n - k), copy.end());
    result.topFrom = copy[n - k];
    p.top.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Comparing with the edge value instead of taking k positions lets ties in, so topPasses
        // can be larger than k.
        p.top[i] = p.y[i] >= result.topFrom;
        result.topPasses += p.top[i];
    }
    return p;
}

// One input's grouping of the counted passes and the sums the figures need.
struct Grouping {
    // Holds −1 for passes not yet placed while a grouping is being built; once finished, each
    // entry is a valid index into groups.
    std::vector<std::int32_t> of; // group per counted pass
    std::vector<ImportanceGroup> groups;
};

// The η² of a grouping: Σ_g n_g (ȳ_g − ȳ)² / total.
double Share(const std::vector<double>& sums, const std::vector<int>& counts, const Passes& p)
{
    // A figure that never varies has nothing to explain, and the division below would be by zero.
    if (!(p.total > 0))
        return 0;
    int used = 0;
    double between = 0;
    for (std::size_t g = 0; g < sums.size(); ++g) {
        // Cells of a pair grouping may hold no pass, and their mean would divide by zero.
        if (counts[g] == 0)
            continue;
        ++used;
        const double d = sums[g] / counts[g] - p.mean;
        between += counts[g] * d * d;
    }
    // A single group explains nothing, so rounding noise must not show as a share, and the clamp
    // removes rounding past the ends. Figures 1, 1, 3, 3 split by value give 2 · 1 + 2 · 1 = 4 of
    // a total of 4, a share of 1; split into two groups of 1 and 3 they give 0.
    return used <= 1 ? 0 : std::clamp(between / p.total, 0.0, 1.0);
}

// ρ from the sums of the centred ranks' products and squares.
double Correlation(double sxy, double sxx, double syy)
{
    // A zero sum of squares means that all ranks on that side are tied, so the correlation is
    // undefined.
    if (!(sxx > 0) || !(syy > 0))
        return Nan;
    return std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
}

// Spearman's ρ where some input cells are empty: the input's centred ranks among the passes that
// have a value (NaN for an empty cell), the figure ranked again among those passes.
double RankCorrelation(const std::vector<double>& inputRanks, const Passes& p)
{
    std::vector<double> x, y;
    for (std::size_t i = 0; i < inputRanks.size(); ++i) {
        if (!std::isnan(inputRanks[i])) {
            x.push_back(inputRanks[i]);
            y.push_back(p.y[i]);
        }
    }
    if (x.size() < 2)
        return Nan;
    // p.ranks cannot be reused here: those ranks are centred over all counted passes and need not
    // sum to zero over this subset.
    const std::vector<double> figureRanks = CentredRanks(y);
    double sxy = 0, sxx = 0, syy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += x[i] * figureRanks[i];
        sxx += x[i] * x[i];
        syy += figureRanks[i] * figureRanks[i];
    }
    return Correlation(sxy, sxx, syy);
}

// The input's range among the top passes: from the groups where each holds one value (or text),
// from the passes where the values are binned.
void TopRange(const Grouping& grouping, const Passes& p, InputImportance& out,
              const ImportanceColumn& column, bool byValue)
{
    out.topFrom = out.topTo = Nan;
    // A bin's bounds cover all its passes, not just the top ones, so for binned inputs the range
    // has to come from the passes themselves.
    if (column.numeric && !byValue) {
        for (std::size_t i = 0; i < p.y.size(); ++i) {
            const double v = column.numbers[std::size_t(p.rows[i])];
            if (!p.top[i] || std::isnan(v))
                continue;
            if (std::isnan(out.topFrom) || v < out.topFrom)
                out.topFrom = v;
            if (std::isnan(out.topTo) || v > out.topTo)
                out.topTo = v;
        }
        return;
    }
    // The groups are in sorted order: the first and last group with a top pass.
    const ImportanceGroup* first = nullptr;
    const ImportanceGroup* last = nullptr;
    for (const ImportanceGroup& g : grouping.groups) {
        // Relies on the top counts having been filled in beforehand. The group of empty cells is
        // left out because it has no value to report.
        if (g.empty || g.top == 0)
            continue;
        if (!first)
            first = &g;
        last = &g;
    }
    if (!first)
        return;
    if (column.numeric) {
        // In a value group from and to are equal, so the first and last group give the exact
        // bounds.
        out.topFrom = first->from;
        out.topTo = last->to;
    } else {
        out.topFromText = column.texts[std::size_t(first->text)];
        out.topToText = column.texts[std::size_t(last->text)];
    }
}

// Groups by text, in the texts' sorted order.
Grouping TextGrouping(const ImportanceColumn& column, const Passes& p)
{
    const std::size_t n = p.y.size();
    // Serves two purposes: during the first scan 0 only marks a text as seen, and after sorting it
    // holds the text's group number. Texts that occur in no counted pass keep −1 and get no group.
    std::vector<std::int32_t> groupOfText(column.texts.size(), -1);
    Grouping g;
    g.of.resize(n);
    std::vector<qint32> present;
    bool anyEmpty = false;
    for (std::size_t i = 0; i < n; ++i) {
        const qint32 id = column.textIds[std::size_t(p.rows[i])];
        if (id < 0) {
            anyEmpty = true;
            continue;
        }
        if (groupOfText[std::size_t(id)] < 0) {
            groupOfText[std::size_t(id)] = 0;
            present.push_back(id);
        }
    }
    std::sort(present.begin(), present.end(), [&](qint32 a, qint32 b) {
        return column.textRank[std::size_t(a)] < column.textRank[std::size_t(b)];
    });
    // Group numbers follow the sorted order, on which TopRange depends when it takes the first and
    // last group.
    for (std::size_t k = 0; k < present.size(); ++k) {
        groupOfText[std::size_t(present[k])] = std::int32_t(k);
        ImportanceGroup group;
        group.text = present[k];
        group.textValue = column.texts[std::size_t(present[k])];
        g.groups.push_back(group);
    }
    if (anyEmpty) {
        ImportanceGroup group;
        group.empty = true;
        g.groups.push_back(group);
    }
    // The number right after the text groups. It is used only when some cell is empty, and in that
    // case the group was added just above.
    const auto emptyGroup = std::int32_t(present.size());
    // A second scan is needed because the group numbers are not known until all texts present have
    // been collected and sorted.
    for (std::size_t i = 0; i < n; ++i) {
        const qint32 id = column.textIds[std::size_t(p.rows[i])];
        g.of[i] = id < 0 ? emptyGroup : groupOfText[std::size_t(id)];
    }
    return g;
}

// Groups a numeric input by value when it has at most MaxDistinctValues values; nothing when it
// has more. Gives the centred average rank of each value's group through rankOf, and where some
// cells are empty the centred rank of every pass through ranks (NaN for an empty cell).
bool ValueGrouping(const ImportanceColumn& column, const Passes& p, Grouping& g, int& distinct,
                   std::vector<double>& rankOf, std::vector<double>& ranks, bool& complete)
{
    const std::size_t n = p.y.size();
    std::vector<double> values; // distinct, as met
    g.of.assign(n, -1);
    // Remembers the previous value's number, so runs of equal values skip the search.
    std::int32_t last = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = column.numbers[std::size_t(p.rows[i])];
        if (std::isnan(v))
            continue;
        if (last >= 0 && values[std::size_t(last)] == v) {
            g.of[i] = last;
            continue;
        }
        last = std::int32_t(std::find(values.begin(), values.end(), v) - values.begin());
        if (std::size_t(last) == values.size()) {
            // The value that would be number 21 ends the attempt. g.of is then partly filled and
            // the other outputs are not set, so the caller has to replace the grouping. The limit
            // also keeps the linear search short.
            if (values.size() == std::size_t(MaxDistinctValues))
                return false;
            values.push_back(v);
        }
        g.of[i] = last;
    }
    distinct = int(values.size());
    std::vector<std::int32_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return values[std::size_t(a)] < values[std::size_t(b)]; });
    // Turns the numbers given in order of meeting into places in sorted order. For values met as
    // 9, 2, 5, order is 1, 2, 0 and place is 2, 0, 1.
    std::vector<std::int32_t> place(values.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        place[std::size_t(order[k])] = std::int32_t(k);
        ImportanceGroup group;
        group.from = group.to = values[std::size_t(order[k])];
        g.groups.push_back(group);
    }
    std::vector<int> counts(values.size());
    const auto emptyGroup = std::int32_t(values.size());
    complete = true;
    // Moves every pass from its value's number as met to the sorted group, and sends the passes
    // left at −1 to the empty group. Counts cover filled cells only.
    for (std::size_t i = 0; i < n; ++i) {
        if (g.of[i] < 0) {
            g.of[i] = emptyGroup;
            complete = false;
        } else {
            g.of[i] = place[std::size_t(g.of[i])];
            ++counts[std::size_t(g.of[i])];
        }
    }
    if (!complete) {
        ImportanceGroup group;
        group.empty = true;
        g.groups.push_back(group);
    }
    // Average ranks by value: the values below, then the middle of the value's own run.
    rankOf.assign(values.size(), 0);
    // The ranks are centred among the filled cells, so m leaves the empty ones out. Counts 2, 1, 3
    // give m = 6 and the ranks −2, −0.5 and 1.5, which sum to zero when weighted by their counts.
    const int m = std::accumulate(counts.begin(), counts.end(), 0);
    double below = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        rankOf[k] = below + (counts[k] + 1) / 2.0 - (m + 1) / 2.0;
        below += counts[k];
    }
    // Ranks per pass are needed only for the correlation over a subset; a complete input is
    // handled group by group in AnalyseInput.
    if (!complete) {
        ranks.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            ranks[i] = g.of[i] == emptyGroup ? Nan : rankOf[std::size_t(g.of[i])];
    }
    return true;
}

// Bins a numeric input with many values (see ComputeImportance).
Grouping BinnedGrouping(const ImportanceColumn& column, const Passes& p, int& distinct, int& bins,
                        std::vector<double>& ranks, bool& complete)
{
    const std::size_t n = p.y.size();
    std::vector<PlacedValue> order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = column.numbers[std::size_t(p.rows[i])];
        if (!std::isnan(v))
            order.push_back({v, std::uint32_t(i)});
    }
    SortByValue(order);
    const std::size_t m = order.size();
    // No value was dropped as NaN, so every counted pass has a place in the order.
    complete = m == n;
    Grouping g;
    g.of.assign(n, -1);
    ranks.assign(n, Nan);
    distinct = 0;
    std::int32_t lastBin = -1;
    const double centre = (double(m) + 1) / 2;
    for (std::size_t i = 0; i < m;) {
        std::size_t j = i;
        while (j < m && order[j].value == order[i].value)
            ++j;
        ++distinct;
        // The position of a run's first value decides the bin for the whole run, so equal values
        // are never split. With m = 25, a run starting at i = 7 falls into bin 10 · 7 / 25 = 2.
        // The product is taken in 64 bits so that it cannot overflow.
        const auto bin = std::int32_t(std::uint64_t(BinCount) * i / m);
        // A long run can jump over bin numbers: if the lowest 50 of 100 values are equal, the next
        // run starts in bin 5. Groups are created only for bins reached and numbered without gaps,
        // so there may be fewer than BinCount.
        if (bin != lastBin) {
            ImportanceGroup group;
            group.from = order[i].value;
            g.groups.push_back(group);
            lastBin = bin;
        }
        // Runs arrive in ascending order, so each one added to the bin moves its upper bound up.
        g.groups.back().to = order[j - 1].value;
        const auto group = std::int32_t(g.groups.size() - 1);
        const double rank = (double(i + 1) + double(j)) / 2 - centre;
        for (std::size_t t = i; t < j; ++t) {
            g.of[order[t].place] = group;
            ranks[order[t].place] = rank;
        }
        i = j;
    }
    // Taken before the group for empty cells is added, so that group is not counted as a bin.
    bins = int(g.groups.size());
    if (!complete) {
        const auto emptyGroup = std::int32_t(g.groups.size());
        ImportanceGroup group;
        group.empty = true;
        g.groups.push_back(group);
        for (std::int32_t& of : g.of) {
            if (of < 0)
                of = emptyGroup;
        }
    }
    return g;
}

// The η² of the cells of two groupings.
double PairShare(const Grouping& a, const Grouping& b, const Passes& p)
{
    if (!(p.total > 0))
        return 0;
    const std::uint64_t width = b.groups.size();
    // A pair of groups maps to the cell a · width + b: with width 4, groups 2 and 3 share cell 11.
    const std::uint64_t cells = a.groups.size() * width;
    std::vector<double> sums;
    std::vector<int> counts;
    // Up to 4,194,304 cells are kept as a full table, which needs no hashing; cells without passes
    // are skipped later by Share.
    if (cells <= (std::uint64_t(1) << 22)) {
        sums.assign(cells, 0);
        counts.assign(cells, 0);
        for (std::size_t i = 0; i < p.y.size(); ++i) {
            const std::uint64_t cell = std::uint64_t(a.of[i]) * width + std::uint64_t(b.of[i]);
            sums[cell] += p.y[i];
            ++counts[cell];
        }
    } else {
        // Texts of many values: only the cells that hold passes.
        std::unordered_map<std::uint64_t, std::size_t> index;
        for (std::size_t i = 0; i < p.y.size(); ++i) {
            const std::uint64_t cell = std::uint64_t(a.of[i]) * width + std::uint64_t(b.of[i]);
            // The next free index is offered before the vectors grow, so a new cell gets exactly
            // the slot pushed below, and a known cell keeps its own.
            const auto [at, added] = index.try_emplace(cell, sums.size());
            if (added) {
                sums.push_back(0);
                counts.push_back(0);
            }
            sums[at->second] += p.y[i];
            ++counts[at->second];
        }
    }
    return Share(sums, counts, p);
}

// The importance of one input; its grouping is left in g for the interactions.
InputImportance AnalyseInput(const ImportanceColumn& column, int index, const Passes& p,
                             Grouping& g)
{
    InputImportance out;
    out.name = column.name;
    out.column = index;
    out.numeric = column.numeric;
    out.rankCorrelation = Nan;
    std::vector<double> rankOf; // by value group, when grouped by value
    std::vector<double> ranks;  // by pass, when binned or some cells are empty
    bool complete = true;
    bool byValue = false;
    if (column.numeric) {
        // A false result means too many distinct values; the binned grouping then overwrites g
        // entirely.
        byValue = ValueGrouping(column, p, g, out.distinct, rankOf, ranks, complete);
        if (!byValue)
            g = BinnedGrouping(column, p, out.distinct, out.bins, ranks, complete);
    } else {
        g = TextGrouping(column, p);
        // The group for empty cells can only be last and is no distinct text, so it is taken off
        // the count as 1.
        out.distinct = int(g.groups.size()) - (!g.groups.empty() && g.groups.back().empty);
    }
    // One pass for every sum the figures need, by group.
    const std::size_t groups = g.groups.size();
    std::vector<double> sums(groups), rankSums(groups);
    std::vector<int> counts(groups);
    for (std::size_t i = 0; i < g.of.size(); ++i) {
        // Every entry of g.of is a valid group by now, including those of passes with empty cells.
        const auto k = std::size_t(g.of[i]);
        sums[k] += p.y[i];
        rankSums[k] += p.ranks[i];
        ++counts[k];
        g.groups[k].top += p.top[i];
    }
    for (std::size_t k = 0; k < groups; ++k)
        g.groups[k].passes = counts[k];
    out.share = Share(sums, counts, p);
    // With no empty cell the input's ranks cover the same passes as p.ranks, so the figure's ranks
    // and p.squares can be reused.
    if (column.numeric && complete) {
        double sxy = 0, sxx = 0;
        if (byValue) {
            for (std::size_t k = 0; k < rankOf.size(); ++k) {
                // All passes of a value group share one input rank, so the sum of products over
                // the passes collapses to that rank times the group's sum of figure ranks.
                sxy += rankOf[k] * rankSums[k];
                sxx += counts[k] * rankOf[k] * rankOf[k];
            }
        } else {
            for (std::size_t i = 0; i < ranks.size(); ++i) {
                sxy += ranks[i] * p.ranks[i];
                sxx += ranks[i] * ranks[i];
            }
        }
        out.rankCorrelation = Correlation(sxy, sxx, p.squares);
    } else if (column.numeric) {
        // Over a subset of the passes the figure has to be ranked anew, which needs the input's
        // ranks by pass.
        out.rankCorrelation = RankCorrelation(ranks, p);
    }
    // Must follow the loop over the passes, which fills the groups' top counts.
    TopRange(g, p, out, column, byValue);
    out.groups = g.groups;
    return out;
}

} // namespace

std::vector<ImportanceColumn> ImportanceColumnsOf(const AnalysisTable& table)
{
    std::vector<ImportanceColumn> out;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const TableColumn& column = table.Column(c);
        // Other roles are left out, so a position in the result is not the table's column number.
        // When this list goes to ComputeImportance, InputImportance::column counts within it.
        if (column.role != ColumnRole::Input)
            continue;
        ImportanceColumn input;
        input.name = column.name;
        input.numeric = column.numeric;
        // These are views into the table's storage, not copies, so the table must stay alive and
        // unchanged while the columns are in use.
        input.numbers = column.numbers.Values();
        input.textIds = column.textIds.Values();
        input.texts = column.texts;
        input.textRank = column.textRank;
        out.push_back(input);
    }
    return out;
}

ImportanceResult ComputeImportance(std::span<const ImportanceColumn> inputs,
                                   std::span<const double> figure, std::span<const int> rows)
{
    ImportanceResult result;
    const Passes p = CountedPasses(figure, rows, result);
    std::vector<Grouping> groupings(inputs.size());
    result.inputs.resize(inputs.size());
    // Each call writes only to slot c of two vectors sized beforehand and reads p without changing
    // it, so calls for different inputs need no lock.
    const auto analyse = [&](std::size_t c) {
        result.inputs[c] = AnalyseInput(inputs[c], int(c), p, groupings[c]);
    };
    // Inputs are independent: on many passes each worker takes the next one left.
    const std::size_t workers =
        std::min<std::size_t>({inputs.size(), std::max(1u, std::thread::hardware_concurrency()),
                               p.y.size() >= 100'000 ? std::size_t(8) : std::size_t(1)});
    if (workers <= 1) {
        for (std::size_t c = 0; c < inputs.size(); ++c)
            analyse(c);
    } else {
        std::atomic<std::size_t> next = 0;
        // Declared after next, so it is destroyed first: the jthreads join at the end of this
        // block, before the counter goes away and before the results are sorted.
        std::vector<std::jthread> pool;
        for (std::size_t w = 0; w < workers; ++w) {
            pool.emplace_back([&] {
                // The atomic increment hands each index to exactly one worker; a worker stops once
                // the index it draws is past the end.
                for (std::size_t c = next++; c < inputs.size(); c = next++)
                    analyse(c);
            });
        }
    }
    // Only the results are reordered; groupings keeps the given order, so from here on it must be
    // reached through InputImportance::column.
    std::stable_sort(
        result.inputs.begin(), result.inputs.end(),
        [](const InputImportance& a, const InputImportance& b) { return a.share > b.share; });
    // Three inputs give three pairs, two give one, and a single input gives none.
    const std::size_t leading = std::min<std::size_t>(3, result.inputs.size());
    for (std::size_t a = 0; a < leading; ++a) {
        for (std::size_t b = a + 1; b < leading; ++b) {
            const InputImportance& first = result.inputs[a];
            const InputImportance& second = result.inputs[b];
            InputInteraction pair;
            pair.first = first.name;
            pair.second = second.name;
            pair.pairShare = PairShare(groupings[std::size_t(first.column)],
                                       groupings[std::size_t(second.column)], p);
            // Shares of 0.3 and 0.2 with a pair share of 0.6 leave 0.1 that only the combination
            // explains. The result can be negative: two inputs that group the passes identically
            // give minus their common share.
            pair.interaction = pair.pairShare - first.share - second.share;
            result.interactions.push_back(pair);
        }
    }
    return result;
}

ResultTable ImportanceTable(const ImportanceResult& result)
{
    ResultTable table;
    // The captions and the cells built below are matched by position, so a change to one needs the
    // same change in the other.
    table.columns = {QStringLiteral("Вход"),
                     QStringLiteral("Доля дисперсии"),
                     QStringLiteral("Ранговая корреляция"),
                     QStringLiteral("Значений"),
                     QStringLiteral("Лучшие 10 %: от"),
                     QStringLiteral("Лучшие 10 %: до"),
                     QStringLiteral("Интервалов")};
    for (const InputImportance& input : result.inputs) {
        // Text inputs carry their range in the text fields while their numeric bounds stay NaN, so
        // the input's kind picks which pair is shown.
        const auto bound = [&](double number, const QString& text) {
            return input.numeric ? ResultCell::Number(number) : ResultCell::Text(text);
        };
        // bins is 0 for inputs grouped by value or text, and the last cell is then left empty.
        table.rows.push_back(
            {ResultCell::Text(input.name), ResultCell::Number(input.share),
             ResultCell::Number(input.rankCorrelation), ResultCell::Number(input.distinct),
             bound(input.topFrom, input.topFromText), bound(input.topTo, input.topToText),
             input.bins > 0 ? ResultCell::Number(input.bins) : ResultCell::Empty()});
    }
    return table;
}

ResultTable InteractionTable(const ImportanceResult& result)
{
    ResultTable table;
    table.columns = {QStringLiteral("Вход 1"), QStringLiteral("Вход 2"),
                     QStringLiteral("Доля дисперсии пары"), QStringLiteral("Взаимодействие")};
    // Keeps the order in which the pairs were formed from the sorted inputs: first with second,
    // first with third, then second with third; it is not an order by interaction.
    for (const InputInteraction& pair : result.interactions) {
        table.rows.push_back({ResultCell::Text(pair.first), ResultCell::Text(pair.second),
                              ResultCell::Number(pair.pairShare),
                              ResultCell::Number(pair.interaction)});
    }
    return table;
}

} // namespace vantrel
