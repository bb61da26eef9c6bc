#include "filter/StepBack.h"

#include "filter/FilterLevel.h"
#include "filter/Snapshots.h"
#include "passes/PassList.h"
#include "platform/WaitAnswering.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QWidget>

#include <future>

namespace vantrel {

namespace {

// Often enough for the window to feel alive, seldom enough to cost nothing.
constexpr qint64 kEventsIntervalMs = 30;
// Rows between two looks at the clock.
constexpr int kRowsPerClockCheck = 256;
// Rows read between two appends to the list, a multiple of the above.
constexpr int kRowsPerAdd = 16 * kRowsPerClockCheck;

void PutBackRows(PassList& list, const std::function<void(bool shown)>& showList,
                 QWidget& waitplease, QByteArrayView bytes, const SnapshotCheck& check,
                 const std::function<void()>& letEventsRun)
{
    showList(false);
    waitplease.show();
    // Reading the snapshot and letting go of a large list take tens of milliseconds each: the
    // window answers between them.
    letEventsRun();
    list.Clear();
    letEventsRun();
    // Room for every row at once: growing a list of a million rows as it fills copies all of it
    // now and then, for longer than the window may stand still. The check counted both exactly.
    list.Reserve(std::size_t(check.rows), std::size_t(check.characters));

    SnapshotReader reader(bytes);
    ListRowBatch batch(SnapshotReader::FieldCount);
    QElapsedTimer sinceEvents;
    int rowsRead = 0;
    while (!reader.AtEnd()) {
        if (rowsRead == 0) {
            letEventsRun();
            sinceEvents.start();
        } else if (rowsRead % kRowsPerClockCheck == 0) {
            // The rows go into the list a few thousand at a time, so that the memory they take
            // (page faults of a few hundred megabytes for millions of rows) is spread between
            // the events too, rather than taken all at once after a whole interval of reading.
            if (rowsRead % kRowsPerAdd == 0)
                list.AddRows(batch);
            if (sinceEvents.elapsed() >= kEventsIntervalMs) {
                list.AddRows(batch);
                letEventsRun();
                sinceEvents.restart();
            }
        }
        reader.NextInto(batch);
        ++rowsRead;
    }
    list.AddRows(batch);

    showList(true);
    waitplease.hide();
}

// Why ReadSnapshot gave nothing for an entry that exists, in words for the user.
QString UnreadableReason(const QFileInfo& entry)
{
    if (entry.isSymLink())
        return QStringLiteral("это ссылка, а программа пишет снимки только обычными файлами");
    if (!entry.isFile())
        return QStringLiteral("это не обычный файл");
    if (entry.size() > MaxSnapshotBytes)
        return QStringLiteral("он больше %1 МБ").arg(MaxSnapshotBytes >> 20);
    return QStringLiteral("ошибка чтения");
}

} // namespace

std::optional<QString> StepBack(PassList& list, const std::function<void(bool shown)>& showList,
                                FilterLevel& level, QWidget& waitplease,
                                const QString& programFolder, const QString& decimalSeparator,
                                const std::function<void()>& letEventsRun, quint64* snapshotDigest)
{
    const std::optional<qint64> current = level.Level(decimalSeparator);
    if (!current || *current < 1)
        return std::nullopt;

    const QString path = SnapshotPath(programFolder, level.Caption());
    const QString kept = QStringLiteral("Список и уровень фильтра остались прежними.");
    const QFileInfo entry(path);
    if (!entry.exists() && !entry.isSymLink()) {
        return QStringLiteral("Снимок уровня фильтра %1 (%2) не найден: его не удалось записать "
                              "при шаге фильтра, и вернуться к списку до этого шага нельзя. %3")
            .arg(*current)
            .arg(QDir::toNativeSeparators(path), kept);
    }
    // Reading and checking a snapshot of millions of rows takes longer than the window may stand
    // still: it is done on a thread of its own while the list's pump lets events run.
    constexpr std::size_t kWaitCountsAsRows = 1024;
    const auto answer = [&list] { list.LetEventsRunIfDue(kWaitCountsAsRows); };
    struct ReadBack {
        std::optional<QByteArray> snapshot;
        SnapshotCheck check;
    };
    std::future<ReadBack> reading = std::async(std::launch::async, [path] {
        ReadBack read;
        read.snapshot = ReadSnapshot(path);
        if (read.snapshot)
            read.check = CheckSnapshot(*read.snapshot);
        return read;
    });
    WaitAnswering(reading, answer);
    ReadBack read = reading.get();
    const std::optional<QByteArray>& snapshot = read.snapshot;
    if (!snapshot) {
        return QStringLiteral("Снимок уровня фильтра %1 (%2) не удалось прочитать: %3. %4")
            .arg(*current)
            .arg(QDir::toNativeSeparators(path), UnreadableReason(entry), kept);
    }
    const SnapshotCheck& check = read.check;
    if (!check.Sound()) {
        return QStringLiteral("Снимок уровня фильтра %1 (%2) повреждён: строка %3 — не строка "
                              "списка из семи полей, оконченная переводом строки. %4")
            .arg(*current)
            .arg(QDir::toNativeSeparators(path))
            .arg(check.damagedLine)
            .arg(kept);
    }
    // The digest is worked out on a thread of its own while the rows go back.
    std::future<quint64> digesting;
    if (snapshotDigest) {
        digesting =
            std::async(std::launch::async, [&snapshot] { return SnapshotDigest(*snapshot); });
    }
    PutBackRows(list, showList, waitplease, *snapshot, check, letEventsRun);
    if (snapshotDigest)
        *snapshotDigest = digesting.get();
    level.SetLevel(*current - 1, decimalSeparator);
    ReleaseAnswering(std::move(read.snapshot), answer);
    return std::nullopt;
}

} // namespace vantrel
