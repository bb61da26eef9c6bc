#include "analysis/ParetoFront.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory_resource>
#include <tuple>

namespace vantrel {

namespace {

// A pass with its objectives turned so that less is better in each.
template <std::size_t K> struct Point {
    std::array<double, K> a;
    int row;
};

template <std::size_t K>
std::vector<Point<K>> Points(const std::vector<FrontObjective>& objectives,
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

// Sorted by the first objective then the second, a pass can only be dominated by one before it,
// and front k dominates it exactly when the least second objective of front k is at most its own
// (passes equal to it are taken together, before any of them joins a front).
void RankTwo(const std::vector<FrontObjective>& objectives, const std::vector<int>& rows,
             std::vector<int>& ranks)
{
    const std::vector<Point<2>> points = Points<2>(objectives, rows);
    std::vector<double> last; // per front, the least second objective so far
    for (std::size_t i = 0; i < points.size();) {
        std::size_t end = i + 1;
        while (end < points.size() && points[end].a == points[i].a)
            ++end;
        const double b = points[i].a[1];
        // The first front that does not dominate the pass: `last` rises front by front.
        const std::size_t front =
            std::size_t(std::upper_bound(last.begin(), last.end(), b) - last.begin());
        if (front == last.size())
            last.push_back(b);
        else
            last[front] = b;
        for (; i < end; ++i)
            ranks[std::size_t(points[i].row)] = int(front) + 1;
    }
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

void RankThree(const std::vector<FrontObjective>& objectives, const std::vector<int>& rows,
               std::vector<int>& ranks)
{
    const std::vector<Point<3>> points = Points<3>(objectives, rows);
    std::pmr::unsynchronized_pool_resource pool;
    std::vector<Staircase> fronts;
    for (std::size_t i = 0; i < points.size();) {
        std::size_t end = i + 1;
        while (end < points.size() && points[end].a == points[i].a)
            ++end;
        const double b = points[i].a[1];
        const double c = points[i].a[2];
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
        for (; i < end; ++i)
            ranks[std::size_t(points[i].row)] = int(low) + 1;
    }
}

} // namespace

std::vector<int> FrontRanks(const std::vector<FrontObjective>& objectives,
                            const std::vector<int>& rows)
{
    const std::size_t n =
        objectives.empty() || !objectives[0].values ? 0 : objectives[0].values->size();
    std::vector<int> ranks(n, 0);
    const bool usable =
        std::all_of(objectives.begin(), objectives.end(),
                    [n](const FrontObjective& o) { return o.values && o.values->size() == n; });
    if (!usable)
        return ranks;
    std::vector<int> valid;
    valid.reserve(rows.size());
    for (const int row : rows) {
        if (row >= 0 && std::size_t(row) < n)
            valid.push_back(row);
    }
    if (objectives.size() == 2)
        RankTwo(objectives, valid, ranks);
    else if (objectives.size() == 3)
        RankThree(objectives, valid, ranks);
    return ranks;
}

} // namespace vantrel
