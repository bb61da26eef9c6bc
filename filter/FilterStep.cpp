#include "filter/FilterStep.h"

#include "filter/FilterLevel.h"
#include "filter/Snapshots.h"
#include "platform/Conversions.h"
#include "platform/ListView.h"
#include "platform/WholeFileWriter.h"

#include <QScopeGuard>

#include <chrono>
#include <future>
#include <optional>
#include <vector>

namespace vantrel {

namespace {

bool Stays(std::optional<double> value, std::optional<double> threshold, int comparison)
{
    if (!value || !threshold)
        return false;
    switch (comparison) {
    case FilterComparison::Greater:
        return !(*value < *threshold);
    case FilterComparison::Less:
        return !(*value > *threshold);
    default:
        return false;
    }
}

} // namespace

std::optional<double> FilterThreshold(QStringView text, QStringView decimalSeparator)
{
    if (std::optional<double> value = LocaleNumber(text, decimalSeparator))
        return value;
    if (std::optional<double> value = LocaleNumber(text, u"."))
        return value;
    return LocaleNumber(text, u",");
}

void FilterStepKeeping(ListView& list, FilterLevel& level, const QString& programFolder,
                       const QString& decimalSeparator, const std::function<bool(int row)>& keep)
{
    // Three things go on at once, each waiting on something else: the snapshots of the levels
    // above are removed (the disk); the snapshot of the list as it stands is encoded on threads
    // of their own and written as soon as its name is known (the whole-file writer syncs, so
    // this waits for the disk to keep it); the verdicts are taken here. Encoding and verdicts
    // only read the list; the rows are removed once the encoding is done, while the snapshot is
    // written. The step ends with it written. A snapshot that cannot be made or written is
    // simply missing: the step goes on.
    const qint64 current = level.Level(decimalSeparator).value_or(0);
    std::future<qint64> removingAbove = std::async(std::launch::async, [programFolder, current] {
        return RemoveSnapshotsAbove(programFolder, current);
    });
    std::promise<void> encodedPromise;
    std::future<void> encoded = encodedPromise.get_future();
    std::future<void> writing =
        std::async(std::launch::async, [&list, &removingAbove, &encodedPromise, programFolder] {
            // Whatever stops the encoding (no memory, no thread), the window's thread hears
            // that it is over.
            std::optional<QByteArray> bytes;
            try {
                bytes = SnapshotBytesOffTheWindowThread(list);
            } catch (...) {
            }
            encodedPromise.set_value();
            const qint64 highest = removingAbove.get();
            if (bytes)
                (void)WriteWholeFile(SnapshotPath(programFolder, highest + 1), *bytes);
        });
    const auto written = qScopeGuard([&writing] { writing.wait(); });
    level.SetLevel(current + 1, decimalSeparator);

    // The verdicts are taken before the removal starts, so the pass never reads a list in motion.
    const int count = list.Count();
    std::vector<bool> fails(std::size_t(count) + 1, true);
    for (int i = 1; i <= count; ++i) {
        list.Model().LetEventsRunIfDue();
        fails[std::size_t(i)] = !keep(i);
    }
    constexpr std::size_t kWaitCountsAsRows = 1024;
    while (encoded.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        list.Model().LetEventsRunIfDue(kWaitCountsAsRows);
    list.RemoveIf([&fails](int index) { return fails[std::size_t(index)]; });
}

void FilterStep(ListView& list, FilterLevel& level, const QString& programFolder,
                const QString& decimalSeparator, int columnChoice, int comparison,
                const QString& thresholdText)
{
    const std::optional<double> threshold = FilterThreshold(thresholdText, decimalSeparator);
    const bool columnValid = columnChoice >= 0 && columnChoice < FilterColumnChoices;
    FilterStepKeeping(list, level, programFolder, decimalSeparator, [&](int i) {
        if (!columnValid || !threshold)
            return false;
        // The list reads a column's numbers once and keeps them.
        const std::optional<double> value = list.Number(i, columnChoice + 2, decimalSeparator);
        return Stays(value, threshold, comparison);
    });
}

} // namespace vantrel
