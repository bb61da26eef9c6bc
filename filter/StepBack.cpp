#include "filter/StepBack.h"

#include "filter/FilterLevel.h"
#include "filter/Snapshots.h"
#include "platform/ListView.h"

#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>

namespace vantrel {

namespace {

// Often enough for the window to feel alive, seldom enough to cost nothing.
constexpr qint64 kEventsIntervalMs = 30;
// Rows between two looks at the clock.
constexpr int kRowsPerClockCheck = 256;

void PutBackRows(ListView& list, QWidget& waitplease, QByteArrayView bytes,
                 const std::function<void()>& letEventsRun)
{
    list.SetVisible(false);
    waitplease.show();
    // Reading the snapshot and letting go of a large list take tens of milliseconds each: the
    // window answers between them.
    letEventsRun();
    list.Clear();
    letEventsRun();
    // Room for every row at once: growing a list of a million rows as it fills copies all of it
    // now and then, for longer than the window may stand still. A row is a line, and a byte of
    // the file at most one character.
    list.Reserve(std::size_t(std::count(bytes.begin(), bytes.end(), '\n')) + 1,
                 std::size_t(bytes.size()));

    SnapshotReader reader(bytes);
    ListRowBatch batch(SnapshotReader::FieldCount);
    QElapsedTimer sinceEvents;
    int rowsRead = 0;
    while (!reader.AtEnd()) {
        if (rowsRead == 0) {
            letEventsRun();
            sinceEvents.start();
        } else if (rowsRead % kRowsPerClockCheck == 0 &&
                   sinceEvents.elapsed() >= kEventsIntervalMs) {
            list.AddRows(batch);
            letEventsRun();
            sinceEvents.restart();
        }
        reader.NextInto(batch);
        ++rowsRead;
    }
    list.AddRows(batch);

    list.SetVisible(true);
    waitplease.hide();
}

} // namespace

void StepBack(ListView& list, FilterLevel& level, QWidget& waitplease, const QString& programFolder,
              const QString& decimalSeparator, const std::function<void()>& letEventsRun)
{
    const std::optional<qint64> current = level.Level(decimalSeparator);
    if (!current || *current < 1)
        return;

    const std::optional<QByteArray> snapshot =
        ReadSnapshot(SnapshotPath(programFolder, level.Caption()));
    if (snapshot)
        PutBackRows(list, waitplease, *snapshot, letEventsRun);
    level.SetLevel(*current - 1, decimalSeparator);
}

} // namespace vantrel
