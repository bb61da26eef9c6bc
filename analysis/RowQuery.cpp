#include "analysis/RowQuery.h"

#include "platform/Conversions.h"

#include <QSet>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <future>
#include <limits>
#include <numeric>
#include <thread>

namespace vantrel {

namespace {

// The statistics of the front ranks of the rows, as statisticsOf gives them for the column
// "Фронт": whole numbers from 1 (0 for none), so their sum is exact in any order and their
// median is counted rather than selected.
ColumnStatistics FrontStatistics(const std::vector<int>& ranks, const std::vector<int>& rows)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    ColumnStatistics s{0, nan, nan, nan, nan};
    std::vector<std::uint32_t> counts;
    double sum = 0;
    int count = 0;
    for (const int r : rows) {
        const int rank = ranks[std::size_t(r)];
        if (rank <= 0)
            continue;
        if (std::size_t(rank) >= counts.size())
            counts.resize(std::size_t(rank) + 1, 0);
        ++counts[std::size_t(rank)];
        sum += double(rank);
        ++count;
    }
    if (count == 0)
        return s;
    const auto rankAt = [&](std::size_t k) {
        std::size_t rank = 0;
        while (counts[rank] <= k) {
            k -= counts[rank];
            ++rank;
        }
        return double(rank);
    };
    s.count = count;
    s.mean = sum / double(count);
    s.min = rankAt(0);
    s.max = double(counts.size() - 1);
    const std::size_t mid = std::size_t(count) / 2;
    const double upper = rankAt(mid);
    if (count % 2 == 1) {
        s.median = upper;
    } else {
        const double lower = rankAt(mid - 1);
        s.median = lower + (upper - lower) / 2;
    }
    return s;
}

// The objectives in force among the wanted ones: numeric columns, not "Фронт", each once, two
// or three of them; otherwise the defaults that are numeric columns.
template <typename Numeric, typename Front>
std::vector<ParetoObjective> ResolveObjectives(const std::vector<ParetoObjective>& wanted,
                                               Numeric numericColumn, Front onFront)
{
    std::vector<ParetoObjective> objectives;
    if (wanted.size() <= 3) {
        for (const ParetoObjective& o : wanted) {
            const bool repeated =
                std::any_of(objectives.begin(), objectives.end(),
                            [&](const ParetoObjective& held) { return held.column == o.column; });
            if (numericColumn(o.column) && !onFront(o.column) && !repeated)
                objectives.push_back(o);
        }
    }
    if (objectives.size() < 2) {
        objectives.clear();
        for (const ParetoObjective& o : RowQuery::DefaultObjectives()) {
            if (numericColumn(o.column))
                objectives.push_back(o);
        }
    }
    return objectives;
}

} // namespace

std::optional<std::optional<double>> ParseBound(QStringView text, QStringView decimalSeparator)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::optional<double>();
    if (auto value = LocaleNumber(trimmed, decimalSeparator); value && std::isfinite(*value))
        return std::optional<double>(*value);
    if (auto value = LocaleNumber(trimmed, u"."); value && std::isfinite(*value))
        return std::optional<double>(*value);
    return std::nullopt;
}

bool RangeCondition::Keeps(double value) const
{
    if (std::isnan(value))
        return !Limits();
    if (from && value < *from)
        return false;
    if (to && value > *to)
        return false;
    return true;
}

std::vector<ParetoObjective> RowQuery::DefaultObjectives()
{
    return {{QStringLiteral("Прибыль"), true}, {QStringLiteral("Просадка %"), false}};
}

void RowQuery::SetTable(AnalysisTable* table)
{
    table_ = table;
    ranking_.reset();
    resolve();
    rankFront(false);
    sortRows();
    filterRows();
}

std::vector<ParetoObjective> RowQuery::ObjectivesAmong(const QStringList& numericColumns) const
{
    return ResolveObjectives(
        wanted_, [&](const QString& name) { return numericColumns.contains(name); },
        [](const QString&) { return false; });
}

void RowQuery::SetTable(AnalysisTable* table, const std::vector<ParetoObjective>& rankedBy,
                        FrontRanking ranking)
{
    table_ = table;
    ranking_.reset();
    resolve();
    // Sorted by other objectives than this table's (a wanted one is a column the names given
    // beforehand did not have): the passes are sorted again.
    if (table_ && rankedBy == objectives_)
        ranking_ = std::move(ranking);
    rankFront(false);
    sortRows();
    filterRows();
}

void RowQuery::ValuesChanged(int first, int count)
{
    if (!table_)
        return;
    const auto changed = [&](const QString& name) {
        const int c = table_->ColumnNamed(name);
        return c >= first && c < first + count;
    };
    resolve();
    if (std::any_of(objectives_.begin(), objectives_.end(),
                    [&](const ParetoObjective& o) { return changed(o.column); }))
        ranking_.reset();
    const bool conditioned =
        std::any_of(ranges_.begin(), ranges_.end(),
                    [&](const RangeCondition& r) { return changed(r.column); }) ||
        std::any_of(oneOfs_.begin(), oneOfs_.end(),
                    [&](const OneOfCondition& o) { return changed(o.column); });
    if (!ranking_ || conditioned)
        rankFront(false);
    if (std::any_of(keys_.begin(), keys_.end(),
                    [&](const SortKey& k) { return changed(k.column) || onFront(k.column); }))
        sortRows();
    filterRows();
}

void RowQuery::ListedChanged()
{
    rankFront(false);
    sortRows();
    filterRows();
}

void RowQuery::SetObjectives(std::vector<ParetoObjective> objectives)
{
    wanted_ = std::move(objectives);
    ranking_.reset();
    resolve();
    rankFront(true);
    filterRows();
}

bool RowQuery::onFront(const QString& column) const
{
    return table_ && table_->FrontColumn() >= 0 &&
           column == table_->Column(table_->FrontColumn()).name;
}

void RowQuery::prepareRanking()
{
    if (ranking_)
        return;
    std::vector<FrontObjective> objectives;
    for (const ParetoObjective& o : objectives_)
        objectives.push_back(
            {&table_->Column(table_->ColumnNamed(o.column)).numbers.Values(), o.maximise});
    ranking_.emplace(objectives);
}

void RowQuery::rankFront(bool sortAfter)
{
    if (!table_ || table_->FrontColumn() < 0)
        return;
    prepareRanking();
    table_->PutFront(ranking_->Ranks(keepMask(false)));
    const QString front = table_->Column(table_->FrontColumn()).name;
    if (sortAfter && std::any_of(keys_.begin(), keys_.end(),
                                 [&](const SortKey& k) { return k.column == front; }))
        sortRows();
}

void RowQuery::resolve()
{
    if (!table_) {
        ranges_.clear();
        oneOfs_.clear();
        keys_.clear();
        objectives_.clear();
        return;
    }
    const auto numericColumn = [this](const QString& name) {
        const int c = table_->ColumnNamed(name);
        return c >= 0 && table_->Column(c).numeric;
    };
    const auto textColumn = [this](const QString& name) {
        const int c = table_->ColumnNamed(name);
        return c >= 0 && !table_->Column(c).numeric;
    };
    std::erase_if(ranges_, [&](const RangeCondition& r) { return !numericColumn(r.column); });
    std::erase_if(oneOfs_, [&](const OneOfCondition& o) { return !textColumn(o.column); });
    std::erase_if(keys_, [&](const SortKey& k) { return table_->ColumnNamed(k.column) < 0; });

    objectives_ = ResolveObjectives(wanted_, numericColumn,
                                    [this](const QString& name) { return onFront(name); });
}

void RowQuery::SetRange(const RangeCondition& range)
{
    std::erase_if(ranges_, [&](const RangeCondition& r) { return r.column == range.column; });
    if (range.Limits())
        ranges_.push_back(range);
    resolve();
    conditionsChanged(!onFront(range.column));
}

void RowQuery::SetOneOf(const OneOfCondition& oneOf)
{
    std::erase_if(oneOfs_, [&](const OneOfCondition& o) { return o.column == oneOf.column; });
    if (!oneOf.values.isEmpty())
        oneOfs_.push_back(oneOf);
    resolve();
    conditionsChanged(true);
}

void RowQuery::ClearConditions()
{
    const bool ranked =
        std::any_of(ranges_.begin(), ranges_.end(),
                    [this](const RangeCondition& r) { return !onFront(r.column); }) ||
        !oneOfs_.empty();
    ranges_.clear();
    oneOfs_.clear();
    conditionsChanged(ranked);
}

void RowQuery::conditionsChanged(bool rank)
{
    if (!rank) {
        filterRows();
        return;
    }
    // The ranks shape the rows shown only through a condition or a key on "Фронт"; without one,
    // a large table's ranks are made beside the rows shown and the statistics of the other
    // columns, which are the two longest parts of a change and do not need each other.
    const bool frontShapesRows =
        std::any_of(ranges_.begin(), ranges_.end(),
                    [this](const RangeCondition& r) { return onFront(r.column); }) ||
        std::any_of(keys_.begin(), keys_.end(),
                    [this](const SortKey& k) { return onFront(k.column); });
    if (!table_ || table_->FrontColumn() < 0 || frontShapesRows ||
        table_->RowCount() < RowsForWorkers) {
        rankFront(true);
        filterRows();
        return;
    }
    prepareRanking();
    // The thread reads the sorted passes and the mask only; the table is written here, once it
    // is done.
    std::future<std::vector<int>> ranks =
        std::async(std::launch::async,
                   [ranking = &*ranking_, mask = keepMask(false)] { return ranking->Ranks(mask); });
    filterRows();
    const int front = table_->FrontColumn();
    std::vector<int> others;
    for (int c = 0; c < table_->ColumnCount(); ++c) {
        if (c != front)
            others.push_back(c);
    }
    std::vector<ColumnStatistics> figures = statisticsOf(others);
    const std::vector<int> made = ranks.get();
    table_->PutFront(made);
    figures[std::size_t(front)] = FrontStatistics(made, shown_);
    statistics_ = std::move(figures);
}

std::optional<RangeCondition> RowQuery::RangeOf(const QString& column) const
{
    for (const RangeCondition& r : ranges_) {
        if (r.column == column)
            return r;
    }
    return std::nullopt;
}

QStringList RowQuery::OneOfValues(const QString& column) const
{
    for (const OneOfCondition& o : oneOfs_) {
        if (o.column == column)
            return o.values;
    }
    return {};
}

void RowQuery::ClickSort(int column, bool addKey)
{
    if (!table_ || column < 0 || column >= table_->ColumnCount())
        return;
    const QString name = table_->Column(column).name;
    const auto found = std::find_if(keys_.begin(), keys_.end(),
                                    [&](const SortKey& k) { return k.column == name; });
    if (addKey) {
        if (found != keys_.end())
            found->descending = !found->descending;
        else if (int(keys_.size()) < MaxSortKeys)
            keys_.push_back({name, false});
        else
            keys_.back() = {name, false};
    } else if (keys_.size() == 1 && found != keys_.end()) {
        found->descending = !found->descending;
    } else {
        keys_ = {{name, false}};
    }
    sortRows();
    filterRows();
}

void RowQuery::SetSortKeys(std::vector<SortKey> keys)
{
    if (int(keys.size()) > MaxSortKeys)
        keys.resize(MaxSortKeys);
    keys_ = std::move(keys);
    resolve();
    sortRows();
    filterRows();
}

int RowQuery::SortPlace(int column, bool* descending) const
{
    if (!table_ || column < 0 || column >= table_->ColumnCount())
        return 0;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i].column == table_->Column(column).name) {
            if (descending)
                *descending = keys_[i].descending;
            return int(i) + 1;
        }
    }
    return 0;
}

void RowQuery::sortRows()
{
    // The listed rows in the table's own order; the keys order them from there.
    order_ = table_ ? table_->ListedRows() : std::vector<int>();
    if (!table_ || keys_.empty())
        return;

    struct Key {
        const TableColumn* column;
        bool descending;
    };
    std::vector<Key> keys;
    for (const SortKey& k : keys_)
        keys.push_back({&table_->Column(table_->ColumnNamed(k.column)), k.descending});

    // -1: a before b, 1: after, 0: tie. Empty cells go last whatever the direction.
    const auto compare = [](const Key& key, int a, int b) {
        const TableColumn& c = *key.column;
        if (c.numeric) {
            const double x = c.numbers[std::size_t(a)];
            const double y = c.numbers[std::size_t(b)];
            const bool xe = std::isnan(x);
            const bool ye = std::isnan(y);
            if (xe || ye)
                return xe == ye ? 0 : (xe ? 1 : -1);
            if (x == y)
                return 0;
            return ((x < y) != key.descending) ? -1 : 1;
        }
        const qint32 x = c.textIds[std::size_t(a)];
        const qint32 y = c.textIds[std::size_t(b)];
        if (x < 0 || y < 0)
            return (x < 0) == (y < 0) ? 0 : (x < 0 ? 1 : -1);
        const qint32 rx = c.textRank[std::size_t(x)];
        const qint32 ry = c.textRank[std::size_t(y)];
        if (rx == ry)
            return 0;
        return ((rx < ry) != key.descending) ? -1 : 1;
    };
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        for (const Key& key : keys) {
            if (const int verdict = compare(key, a, b))
                return verdict < 0;
        }
        return false;
    });
}

std::vector<bool> RowQuery::KeepMask() const
{
    const std::vector<char> keep = keepMask(true);
    return std::vector<bool>(keep.begin(), keep.end());
}

std::vector<char> RowQuery::keepMask(bool frontConditions) const
{
    if (!table_)
        return {};
    // Rows the main list does not show count for nothing. A flag byte per row, each condition
    // one pass down its column without a branch: a million rows take about a millisecond each.
    const auto& listed = table_->ListedMask();
    const std::size_t n = listed.size();
    std::vector<char> keep(n);
    char* const flags = keep.data();
    for (std::size_t r = 0; r < n; ++r)
        flags[r] = listed[r] ? 1 : 0;
    for (const RangeCondition& range : ranges_) {
        if (!frontConditions && onFront(range.column))
            continue;
        const double* const numbers =
            table_->Column(table_->ColumnNamed(range.column)).numbers.data();
        // A bound that is no number limits nothing (as Keeps has it); an empty cell fails both
        // comparisons, as it fails any range.
        constexpr double infinity = std::numeric_limits<double>::infinity();
        const double from = range.from && !std::isnan(*range.from) ? *range.from : -infinity;
        const double to = range.to && !std::isnan(*range.to) ? *range.to : infinity;
        for (std::size_t r = 0; r < n; ++r)
            flags[r] = char(flags[r] & char(numbers[r] >= from) & char(numbers[r] <= to));
    }
    for (const OneOfCondition& oneOf : oneOfs_) {
        const TableColumn& column = table_->Column(table_->ColumnNamed(oneOf.column));
        const QSet<QString> wanted(oneOf.values.begin(), oneOf.values.end());
        std::vector<char> allowed(column.texts.size());
        for (std::size_t i = 0; i < column.texts.size(); ++i)
            allowed[i] = wanted.contains(column.texts[i]) ? 1 : 0;
        const qint32* const ids = column.textIds.data();
        for (std::size_t r = 0; r < n; ++r) {
            if (flags[r] && (ids[r] < 0 || !allowed[std::size_t(ids[r])]))
                flags[r] = 0;
        }
    }
    return keep;
}

void RowQuery::filterRows()
{
    statistics_.reset();
    shown_.clear();
    if (!table_)
        return;
    if (!HasConditions()) {
        shown_ = order_;
        return;
    }
    const std::vector<char> keep = keepMask(true);
    shown_.resize(order_.size());
    std::size_t kept = 0;
    for (const int r : order_) {
        shown_[kept] = r;
        kept += keep[std::size_t(r)] != 0 ? 1 : 0;
    }
    shown_.resize(kept);
}

namespace {

// Doubles as 64-bit keys in the same order (-0 before +0, which no figure tells apart).
std::uint64_t OrderKey(double x)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return (bits >> 63) ? ~bits : (bits | (std::uint64_t(1) << 63));
}

double FromOrderKey(std::uint64_t key)
{
    return std::bit_cast<double>((key >> 63) ? (key & ~(std::uint64_t(1) << 63)) : ~key);
}

constexpr int KeyDigits = 1 << 16;
constexpr int TopShift = 48;

// The values of ranks k and k - 1 (from 0) among values that are no NaN, as std::nth_element
// finds them, in a few linear passes: the values as ordered keys, counted by 16 bits at a time
// from the top, until the bucket that holds rank k is small enough to select within. Rank k - 1
// is then in that bucket too, or it is the greatest of the values set aside below it, which the
// same passes note. A million values take a few milliseconds where nth_element takes several
// times that. The `size` values are given by each(f), which calls f for every one in the same
// order every time (a column read through its rows: no copy of a million values is made, only
// of the buckets taken); `counts` holds the top 16 bits' counts of the values already (the pass
// that sums them counts them too); `in` is room to work in.
struct RankedPair {
    double value = 0; // rank k
    double below = 0; // rank k - 1, when k > 0
};

template <typename Each>
RankedPair RankedValues(std::size_t size, const Each& each, std::size_t k,
                        std::vector<std::uint32_t>& counts, std::vector<double>& in)
{
    constexpr std::size_t Small = 4096;
    const std::size_t wanted = k;
    bool taken = false; // the values left are those in `in`, not those each gives
    const auto forEach = [&](auto&& f) {
        if (taken) {
            for (const double x : in)
                f(x);
        } else {
            each(f);
        }
    };
    std::uint64_t belowKey = 0; // the greatest key set aside below the bucket; 0: none
    bool counted = true;        // the top digits are counted
    for (int shift = TopShift; shift >= 0 && size > Small; shift -= 16) {
        if (!counted) {
            std::fill(counts.begin(), counts.end(), 0u);
            forEach([&](double x) { ++counts[std::size_t((OrderKey(x) >> shift) & 0xFFFF)]; });
        }
        counted = false;
        std::size_t bucket = 0;
        while (counts[bucket] <= k) {
            k -= counts[bucket];
            ++bucket;
        }
        if (counts[bucket] == size)
            continue; // all in one bucket: the next 16 bits tell them apart
        std::vector<double> inBucket;
        inBucket.reserve(counts[bucket]);
        forEach([&](double x) {
            const std::uint64_t key = OrderKey(x);
            const std::size_t digit = std::size_t((key >> shift) & 0xFFFF);
            if (digit == bucket)
                inBucket.push_back(x);
            else if (digit < bucket)
                belowKey = std::max(belowKey, key);
        });
        in = std::move(inBucket);
        taken = true;
        size = in.size();
    }
    if (!taken) {
        in.clear();
        in.reserve(size);
        each([&](double x) { in.push_back(x); });
    }
    std::nth_element(in.begin(), in.begin() + std::ptrdiff_t(k), in.end());
    RankedPair pair;
    pair.value = in[k];
    if (k > 0)
        pair.below = *std::max_element(in.begin(), in.begin() + std::ptrdiff_t(k));
    else if (wanted > 0)
        pair.below = FromOrderKey(belowKey);
    return pair;
}

} // namespace

std::vector<ColumnStatistics> RowQuery::Statistics() const
{
    if (statistics_)
        return *statistics_;
    std::vector<int> columns(std::size_t(table_ ? table_->ColumnCount() : 0));
    std::iota(columns.begin(), columns.end(), 0);
    return statisticsOf(columns);
}

std::vector<ColumnStatistics> RowQuery::statisticsOf(const std::vector<int>& columns) const
{
    std::vector<ColumnStatistics> all;
    if (!table_)
        return all;
    all.resize(std::size_t(table_->ColumnCount()));
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<int> numeric;
    for (int c = 0; c < table_->ColumnCount(); ++c)
        all[std::size_t(c)] = {0, nan, nan, nan, nan};
    for (const int c : columns) {
        if (table_->Column(c).numeric)
            numeric.push_back(c);
    }
    // The figures do not depend on the order: the rows are read in storage order, front to back
    // through each column.
    std::vector<char> shown(std::size_t(table_->RowCount()), 0);
    for (const int r : shown_)
        shown[std::size_t(r)] = 1;
    // Written at every row, kept where shown: one more place for the rows after the last one.
    std::vector<int> rows(shown_.size() + 1);
    std::size_t taken = 0;
    for (std::size_t r = 0; r < shown.size(); ++r) {
        rows[taken] = int(r);
        taken += std::size_t(shown[r]);
    }
    rows.resize(taken);
    struct Room {
        std::vector<double> in;
        std::vector<std::uint32_t> counts = std::vector<std::uint32_t>(KeyDigits);
    };
    // One pass down the column makes the values' sum, least and greatest (the first least and
    // the last greatest, as std::minmax_element has them) and counts the top digits of their
    // keys; the median is selected from there, reading the column again rather than a copy of
    // it (a million rows' copy a worker, a dozen workers side by side, were 100 MB).
    const auto columnFigures = [&](int c, Room& room) {
        const double* const numbers = table_->Column(c).numbers.data();
        ColumnStatistics& s = all[std::size_t(c)];
        std::uint32_t* const counts = room.counts.data();
        std::fill(room.counts.begin(), room.counts.end(), 0u);
        std::size_t count = 0;
        double sum = 0;
        double lo = 0;
        double hi = 0;
        for (const int r : rows) {
            const double x = numbers[std::size_t(r)];
            if (std::isnan(x))
                continue;
            if (count == 0) {
                lo = x;
                hi = x;
            } else {
                lo = x < lo ? x : lo;
                hi = x < hi ? hi : x;
            }
            ++count;
            sum += x;
            ++counts[std::size_t(OrderKey(x) >> TopShift)];
        }
        if (count == 0)
            return;
        s.count = int(count);
        s.mean = sum / double(count);
        s.min = lo;
        s.max = hi;
        const std::size_t mid = count / 2;
        const auto each = [&](auto&& f) {
            for (const int r : rows) {
                const double x = numbers[std::size_t(r)];
                if (!std::isnan(x))
                    f(x);
            }
        };
        const RankedPair pair = RankedValues(count, each, mid, room.counts, room.in);
        s.median = count % 2 == 1 ? pair.value : pair.below + (pair.value - pair.below) / 2;
    };
    // A large list's columns side by side, each worker its own columns and its own room.
    const std::size_t workers =
        rows.size() < std::size_t(RowsForWorkers)
            ? 1
            : std::clamp<std::size_t>(std::thread::hardware_concurrency() - 1, 1,
                                      std::clamp<std::size_t>(numeric.size(), 1, 12));
    const auto work = [&](std::size_t first) {
        Room room;
        for (std::size_t k = first; k < numeric.size(); k += workers)
            columnFigures(numeric[k], room);
    };
    std::vector<std::future<void>> others;
    for (std::size_t w = 1; w < workers; ++w)
        others.push_back(std::async(std::launch::async, work, w));
    work(0);
    for (std::future<void>& other : others)
        other.get();
    return all;
}

QString RowQuery::Describe(QStringView decimalSeparator) const
{
    QStringList parts;
    for (const RangeCondition& r : ranges_) {
        const QString from = r.from ? LocaleText(*r.from, decimalSeparator) : QString();
        const QString to = r.to ? LocaleText(*r.to, decimalSeparator) : QString();
        if (r.from && r.to && *r.from == *r.to)
            parts.append(QStringLiteral("%1 = %2").arg(r.column, from));
        else if (r.from && r.to)
            parts.append(QStringLiteral("%1 %2…%3").arg(r.column, from, to));
        else if (r.from)
            parts.append(QStringLiteral("%1 ≥ %2").arg(r.column, from));
        else
            parts.append(QStringLiteral("%1 ≤ %2").arg(r.column, to));
    }
    for (const OneOfCondition& o : oneOfs_)
        parts.append(
            QStringLiteral("%1 = %2").arg(o.column, o.values.join(QStringLiteral(" или "))));
    return parts.join(QStringLiteral(", "));
}

} // namespace vantrel
