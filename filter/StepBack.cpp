#include "filter/StepBack.h"

#include "filter/FilterLevel.h"
#include "filter/Snapshots.h"
#include "platform/ListView.h"

#include <QElapsedTimer>
#include <QWidget>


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
    list.Clear();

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
