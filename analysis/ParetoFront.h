#pragma once

#include <memory>
#include <vector>

namespace vantrel {

// One objective of the front: a column of numbers by storage row (NaN where the pass has none)
// and whether more is better.
struct FrontObjective {
    const std::vector<double>* values = nullptr;
    bool maximise = true;
};

// The front rank of every pass among `rows` (storage rows, any order) over two or three
// objectives, by non-dominated sorting.
//
// A pass dominates another when it is at least as good in every objective and better in one.
// Rank 1: the passes no other dominates; rank k: those no other dominates once the passes of
// ranks below k are set aside. Passes with equal objectives share a rank (neither dominates the
// other). -0 and +0 are equal.
//
// The result is indexed by storage row (the size of the objectives' columns): 0 for a row that is
// not among `rows`, has an objective that is NaN, or when there are not two or three objectives.
//
// Time: two objectives O(N log N) (a sort, then per pass a binary search over the fronts' last
// values); three O(N log N log F) for F fronts (a sort by the first objective, then per front a
// staircase of the other two, and a binary search over the fronts, since a pass dominated by front
// k is dominated by every front before it).
std::vector<int> FrontRanks(const std::vector<FrontObjective>& objectives,
                            const std::vector<int>& rows);

// The same ranks for one set of objectives over many sets of rows, as conditions come and go:
// the passes are sorted once, when it is made, so each ranking costs no sort. It copies what it
// needs; the columns may change or go afterwards (the ranks then are of the values it took).
class FrontRanking {
public:
    FrontRanking() = default;
    explicit FrontRanking(const std::vector<FrontObjective>& objectives);
    // The ranks of the rows `among` keeps (one flag per storage row), as FrontRanks gives them;
    // all 0 when `among` is of another size than the columns.
    std::vector<int> Ranks(const std::vector<bool>& among) const;
    // The same with a flag byte per storage row (non-zero: kept), which reads faster.
    std::vector<int> Ranks(const std::vector<char>& among) const;

private:
    template <typename Mask> std::vector<int> ranks(const Mask& among) const;
    struct Sorted;
    std::size_t rowCount_ = 0;
    int objectives_ = 0;
    std::shared_ptr<const Sorted> sorted_;
};

} // namespace vantrel
