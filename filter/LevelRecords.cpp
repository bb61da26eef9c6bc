#include "filter/LevelRecords.h"

#include "passes/PassList.h"
#include "passes/PassRecords.h"

#include <QHash>

#include <array>
#include <numeric>
#include <optional>

namespace vantrel {

namespace {

bool ShowsRecords(const PassList& list, const std::vector<std::uint32_t>& kept,
                  const PassRecords& records)
{
    if (kept.size() != std::size_t(list.Count()))
        return false;
    for (std::size_t row = 0; row < kept.size(); ++row) {
        list.LetEventsRunIfDue();
        if (kept[row] >= records.RecordCount())
            return false;
        for (int column = FirstPassTextColumn; column <= LastPassTextColumn; ++column) {
            if (list.CellView(int(row) + 1, column) != records.TextView(kept[row], column))
                return false;
        }
    }
    return true;
}

// New records from the list's rows; what only the old records know comes from the first old
// record of each row's pass text, as the parameters of a pass number were found before.
std::shared_ptr<const PassRecords> RecordsOfList(PassList& list,
                                                 const std::shared_ptr<const PassRecords>& old)
{
    PassRecordsBuilder builder;
    // The first old record of each pass text, found here rather than by the records, so that
    // events run meanwhile.
    QHash<QStringView, std::size_t> firstOf;
    if (old) {
        firstOf.reserve(qsizetype(old->RecordCount()));
        // From the last record back, so that the first of each text is the one left.
        for (std::size_t record = old->RecordCount(); record-- > 0;) {
            list.LetEventsRunIfDue();
            firstOf.insert(old->TextView(record, FirstPassTextColumn), record);
        }
    }
    auto oldOf = std::make_shared<std::vector<std::optional<std::size_t>>>();
    oldOf->reserve(std::size_t(list.Count()));
    for (int row = 1; row <= list.Count(); ++row) {
        list.LetEventsRunIfDue();
        std::array<QStringView, LastPassTextColumn> texts;
        for (int column = FirstPassTextColumn; column <= LastPassTextColumn; ++column)
            texts[std::size_t(column - 1)] = list.CellView(row, column);
        builder.AppendRecord(texts);
        const auto found = firstOf.constFind(texts[0]);
        const std::optional<std::size_t> first =
            found == firstOf.constEnd() ? std::nullopt : std::optional(*found);
        oldOf->push_back(first);
        builder.AppendParameterText(first ? old->ParameterText(*first) : QString());
    }
    if (old) {
        std::vector<PassRecords::FurtherSource> further;
        for (std::size_t f = 0; f < old->FurtherFigureCount(); ++f) {
            further.push_back({old->FurtherFigureName(f), [old, oldOf, f](std::size_t record) {
                                   const std::optional<std::size_t> from = (*oldOf)[record];
                                   if (!from)
                                       return QString();
                                   return old->FurtherFigureText(f, *from);
                               }});
        }
        builder.SetFurtherFigures(std::move(further));
    }
    std::vector<std::uint32_t> origins(std::size_t(list.Count()));
    std::iota(origins.begin(), origins.end(), 0u);
    list.SetRowOrigins(origins);
    return builder.Finish();
}

} // namespace

std::shared_ptr<const PassRecords>
LevelRecords::Restore(qint64 level, PassList& list,
                      const std::shared_ptr<const PassRecords>& records,
                      std::optional<quint64> digest)
{
    const auto found = levels_.find(level);
    std::shared_ptr<const PassRecords> now;
    // The bytes the step wrote hold the kept records' texts; other bytes may still hold them.
    const auto same = [&] {
        const Kept& kept = found->second;
        if (digest && kept.digest == digest && kept.origins.size() == std::size_t(list.Count()))
            return true;
        return ShowsRecords(list, kept.origins, *records);
    };
    if (found != levels_.end() && records && same()) {
        list.SetRowOrigins(found->second.origins);
        now = records;
        levels_.erase(levels_.lower_bound(level), levels_.end());
    } else {
        now = RecordsOfList(list, records);
        // What the levels below kept names records of the object just replaced.
        levels_.clear();
    }
    return now;
}

} // namespace vantrel
