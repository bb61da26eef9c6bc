#include "analysis/ParetoFront.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory_resource>
#include <optional>

namespace vantrel {

namespace {

// A pass with its objectives turned so that less is better in each.
template <std::size_t K> struct Point {
    std::array<double, K> a;
    int row;
};

// The rows' passes that have every objective, sorted by the first objective, then the second...
template <std::size_t K>
std::vector<Point<K>> SortedPoints(const std::vector<FrontObjective>& objectives,
                                   const std::vector<int>& rows)
{
    std::vector<Point<K>> points;
    points.reserve(rows.size());
    for (const int row : rows) {
        Point<K> p{{}, row};
        bool number = true;
        for (std::size_t k = 0; k < K; ++k) {
            const double x = (*objectives[k].values)[std::size_t(row)];
            number = number && !std::isnan(x);
            // Adding 0 turns -0 into +0, so equal objectives compare equal in every sense.
            p.a[k] = (objectives[k].maximise ? -x : x) + 0.0;
        }
        if (number)
            points.push_back(p);
    }
    std::sort(points.begin(), points.end(),
              [](const Point<K>& p, const Point<K>& q) { return p.a < q.a; });
    return points;
}

// The sorted points one by one, those `among` takes (all without it), passes equal in every
// objective as one group: body(first, end) for each group [first, end) of kept points.
template <std::size_t K, typename Mask, typename Body>
void ForEachGroup(const std::vector<Point<K>>& points, const Mask* among, Body body)
{
    const auto kept = [&](std::size_t i) { return !among || (*among)[std::size_t(points[i].row)]; };
    std::vector<std::size_t> group;
    for (std::size_t i = 0; i < points.size();) {
        if (!kept(i)) {
            ++i;
            continue;
        }
        group.clear();
        std::size_t end = i;
        while (end < points.size() && points[end].a == points[i].a) {
            if (kept(end))
                group.push_back(end);
            ++end;
        }
        body(group);
        i = end;
    }
}

// The place of the first value above b in the rising values, as std::upper_bound gives it,
// without a branch per step: a million passes over a few thousand fronts otherwise spend most of
// their time on mispredicted halvings.
std::size_t FirstAbove(const std::vector<double>& rising, double b)
{
    std::size_t n = rising.size();
    if (n == 0)
        return 0;
    const double* base = rising.data();
    while (n > 1) {
        const std::size_t half = n / 2;
        base = base[half] <= b ? base + half : base;
        n -= half;
    }
    return std::size_t(base - rising.data()) + (*base <= b ? 1 : 0);
}

// Sorted by the first objective then the second, a pass can only be dominated by one before it,
// and front k dominates it exactly when the least second objective of front k is at most its own
// (passes equal to it are taken together, before any of them joins a front).
template <typename Mask>
void RankTwo(const std::vector<Point<2>>& points, const Mask* among, std::vector<int>& ranks)
{
    std::vector<double> last; // per front, the least second objective so far
    ForEachGroup(points, among, [&](const std::vector<std::size_t>& group) {
        const double b = points[group.front()].a[1];
        // The first front that does not dominate the pass: `last` rises front by front.
        const std::size_t front = FirstAbove(last, b);
        if (front == last.size())
            last.push_back(b);
        else
            last[front] = b;
        for (const std::size_t i : group)
            ranks[std::size_t(points[i].row)] = int(front) + 1;
    });
}

// Per front, the passes' second and third objectives as a staircase: keys (second) rising,
// values (third) falling. A point of the front dominates a later pass when its second and third
// objectives are at most the pass's, which is when the step at or left of the pass is at most its
// third. A tree, so that no order of passes makes an insertion costly; its nodes come from a pool
// the fronts share, which spares the ranking most of the allocations.
class Staircase {
public:
    explicit Staircase(std::pmr::memory_resource* pool) : steps_(pool) {}

    bool Dominates(double b, double c) const
    {
        const auto step = steps_.upper_bound(b);
        return step != steps_.begin() && std::prev(step)->second <= c;
    }
    // The point must not be dominated by the staircase.
    void Add(double b, double c)
    {
        const auto step = steps_.insert_or_assign(b, c).first;
        auto next = std::next(step);
        while (next != steps_.end() && next->second >= c)
            next = steps_.erase(next);
    }

private:
    std::pmr::map<double, double> steps_;
};

template <typename Mask>
void RankThree(const std::vector<Point<3>>& points, const Mask* among, std::vector<int>& ranks)
{
    std::pmr::unsynchronized_pool_resource pool;
    std::vector<Staircase> fronts;
    ForEachGroup(points, among, [&](const std::vector<std::size_t>& group) {
        const double b = points[group.front()].a[1];
        const double c = points[group.front()].a[2];
        // Fronts that dominate the pass come first: find the first that does not.
        std::size_t low = 0;
        std::size_t high = fronts.size();
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (fronts[mid].Dominates(b, c))
                low = mid + 1;
            else
                high = mid;
        }
        if (low == fronts.size())
            fronts.emplace_back(&pool);
        fronts[low].Add(b, c);
        for (const std::size_t i : group)
            ranks[std::size_t(points[i].row)] = int(low) + 1;
    });
}

// Two objectives' sorted passes as the ranking reads them, over and over as conditions change:
// per pass its row, its second objective and whether it equals the pass before in both, in
// contiguous columns (13 bytes a pass where the points take 24).
struct SortedTwo {
    std::vector<int> rows;
    std::vector<double> second;
    std::vector<char> sameAsBefore;

    explicit SortedTwo(const std::vector<Point<2>>& points)
        : rows(points.size()), second(points.size()), sameAsBefore(points.size())
    {
        for (std::size_t i = 0; i < points.size(); ++i) {
            rows[i] = points[i].row;
            second[i] = points[i].a[1];
            sameAsBefore[i] = i > 0 && points[i].a == points[i - 1].a ? 1 : 0;
        }
    }
};

// RankTwo over the columns: the kept passes of a run of equal ones take the rank of the first
// kept among them, which alone moves its front's last value.
template <typename Mask>
void RankTwoSorted(const SortedTwo& sorted, const Mask& among, std::vector<int>& ranks)
{
    std::vector<double> last;
    const std::size_t n = sorted.rows.size();
    int runRank = 0; // the rank of the run of equal passes so far; 0 before its first kept one
    for (std::size_t i = 0; i < n; ++i) {
        if (!sorted.sameAsBefore[i])
            runRank = 0;
        const int row = sorted.rows[i];
        if (!among[std::size_t(row)])
            continue;
        if (runRank == 0) {
            const double b = sorted.second[i];
            const std::size_t front = FirstAbove(last, b);
            if (front == last.size())
                last.push_back(b);
            else
                last[front] = b;
            runRank = int(front) + 1;
        }
        ranks[std::size_t(row)] = runRank;
    }
}

std::size_t ColumnSize(const std::vector<FrontObjective>& objectives)
{
    const std::size_t n =
        objectives.empty() || !objectives[0].values ? 0 : objectives[0].values->size();
    const bool usable =
        std::all_of(objectives.begin(), objectives.end(),
                    [n](const FrontObjective& o) { return o.values && o.values->size() == n; });
    return usable ? n : 0;
}

} // namespace

struct FrontRanking::Sorted {
    std::optional<SortedTwo> two;
    std::vector<Point<3>> three;
};

FrontRanking::FrontRanking(const std::vector<FrontObjective>& objectives)
    : rowCount_(ColumnSize(objectives))
{
    std::vector<int> rows(rowCount_);
    for (std::size_t r = 0; r < rowCount_; ++r)
        rows[r] = int(r);
    auto sorted = std::make_shared<Sorted>();
    if (objectives.size() == 2)
        sorted->two.emplace(SortedPoints<2>(objectives, rows));
    else if (objectives.size() == 3)
        sorted->three = SortedPoints<3>(objectives, rows);
    sorted_ = std::move(sorted);
    objectives_ = rowCount_ > 0 ? int(objectives.size()) : 0;
}

template <typename Mask> std::vector<int> FrontRanking::ranks(const Mask& among) const
{
    std::vector<int> ranks(rowCount_, 0);
    if (among.size() != rowCount_)
        return ranks;
    if (objectives_ == 2)
        RankTwoSorted(*sorted_->two, among, ranks);
    else if (objectives_ == 3)
        RankThree(sorted_->three, &among, ranks);
    return ranks;
}

std::vector<int> FrontRanking::Ranks(const std::vector<bool>& among) const
{
    return ranks(among);
}

std::vector<int> FrontRanking::Ranks(const std::vector<char>& among) const
{
    return ranks(among);
}

std::vector<int> FrontRanks(const std::vector<FrontObjective>& objectives,
                            const std::vector<int>& rows)
{
    const std::size_t n = ColumnSize(objectives);
    std::vector<int> ranks(n, 0);
    std::vector<int> valid;
    valid.reserve(rows.size());
    for (const int row : rows) {
        if (row >= 0 && std::size_t(row) < n)
            valid.push_back(row);
    }
    if (objectives.size() == 2)
        RankTwo<std::vector<char>>(SortedPoints<2>(objectives, valid), nullptr, ranks);
    else if (objectives.size() == 3)
        RankThree<std::vector<char>>(SortedPoints<3>(objectives, valid), nullptr, ranks);
    return ranks;
}

} // namespace vantrel
