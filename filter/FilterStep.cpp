#include "filter/FilterStep.h"

#include "filter/FilterLevel.h"
#include "filter/Snapshots.h"
#include "passes/PassList.h"
#include "platform/Conversions.h"
#include "platform/WaitAnswering.h"
#include "platform/WholeFileWriter.h"

#include <QDir>
#include <QScopeGuard>

#include <future>
#include <optional>
#include <vector>

namespace vantrel {

QStringList FilterColumnNames()
{
    return {QStringLiteral("Прибыль"),      QStringLiteral("Всего сделок"),
            QStringLiteral("Прибыльность"), QStringLiteral("Матожидания выигрыша"),
            QStringLiteral("Просадка $"),   QStringLiteral("Просадка %")};
}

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

// Why a snapshot made would not serve its level, found off the window's thread.
struct SnapshotRefusal {
    enum Kind { None, OverTheBound, DoesNotReadBack } kind = None;
    qint64 size = 0;
};

SnapshotRefusal RefusalOf(QByteArrayView bytes, int rows, qint64 limit)
{
    if (bytes.size() > limit)
        return {SnapshotRefusal::OverTheBound, bytes.size()};
    const SnapshotCheck check = CheckSnapshot(bytes);
    if (!check.Sound() || check.rows != rows)
        return {SnapshotRefusal::DoesNotReadBack, bytes.size()};
    return {};
}

// The pass of the first row with a cell the snapshot format cannot hold; empty when none is.
QString PassThatBreaksTheFormat(const PassList& list)
{
    for (int row = 1; row <= list.Count(); ++row) {
        for (int column = 1; column <= SnapshotReader::FieldCount; ++column) {
            const QString text = column == 1 ? list.Text(row) : list.SubItems(row, column - 1);
            if (text.contains(u';') || text.contains(u"\r\n"))
                return list.Text(row);
        }
    }
    return {};
}

QString RefusalText(const SnapshotRefusal& refusal, const PassList& list, qint64 limit)
{
    const auto megabytes = [](qint64 bytes) {
        return QString::number((bytes + (1 << 20) - 1) >> 20);
    };
    if (refusal.kind == SnapshotRefusal::OverTheBound) {
        return QStringLiteral("Фильтр не применён: снимок списка для кнопки «<» занял бы %1 МБ, "
                              "а больше %2 МБ программа не читает, так что вернуться к этому "
                              "списку было бы нельзя. Список остался прежним.")
            .arg(megabytes(refusal.size), megabytes(limit));
    }
    return QStringLiteral("Фильтр не применён: в проходе %1 есть ячейка с «;» или переводом "
                          "строки, и снимок списка для кнопки «<» не прочитался бы обратно. "
                          "Список остался прежним.")
        .arg(PassThatBreaksTheFormat(list));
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

FilterStepOutcome FilterStepKeeping(PassList& list, FilterLevel& level,
                                    const QString& programFolder, const QString& decimalSeparator,
                                    const std::function<bool(int row)>& keep, qint64 snapshotLimit)
{
    // Three things go on at once, each waiting on something else: the snapshots of the levels
    // above are removed (the disk); the snapshot of the list as it stands is encoded and checked
    // on threads of their own and then written (the whole-file writer syncs, so this waits for
    // the disk to keep it); the verdicts are taken here. Encoding and verdicts only read the
    // list; whether the step is taken is known once the snapshot is checked, and the rows are
    // removed then, while the snapshot is written. The step ends with it written.
    const qint64 current = level.Level(decimalSeparator).value_or(0);
    const QString snapshotPath = SnapshotPath(programFolder, current + 1);
    const int count = list.Count();
    std::future<void> removingAbove = std::async(std::launch::async, [programFolder, current] {
        RemoveSnapshotsAbove(programFolder, current);
    });
    std::promise<SnapshotRefusal> checkedPromise;
    std::future<SnapshotRefusal> checked = checkedPromise.get_future();
    std::optional<QString> writeError;
    std::optional<quint64> digest;
    std::future<void> writing = std::async(std::launch::async, [&] {
        // Whatever stops the encoding (no memory, no thread), the window's thread hears that it
        // is over.
        std::optional<QByteArray> bytes;
        try {
            bytes = SnapshotBytesOffTheWindowThread(list);
        } catch (...) {
        }
        const SnapshotRefusal refusal =
            bytes ? RefusalOf(*bytes, count, snapshotLimit) : SnapshotRefusal{};
        checkedPromise.set_value(refusal);
        removingAbove.wait();
        if (!bytes)
            writeError = QStringLiteral("не хватило памяти, чтобы составить снимок");
        else if (refusal.kind == SnapshotRefusal::None) {
            // The digest is worked out while the write waits for the disk.
            std::future<quint64> digesting =
                std::async(std::launch::async, [&bytes] { return SnapshotDigest(*bytes); });
            writeError = WriteSnapshotBytes(snapshotPath, *bytes);
            const quint64 made = digesting.get();
            if (!writeError)
                digest = made;
        }
    });
    constexpr std::size_t kWaitCountsAsRows = 1024;
    const auto answer = [&list] { list.LetEventsRunIfDue(kWaitCountsAsRows); };
    // Whatever way the step ends, the snapshot's thread is done before it; the window answers
    // while it waits (the sync of a large snapshot takes a good part of a second).
    const auto written = qScopeGuard([&writing, &answer] { WaitAnswering(writing, answer); });

    // The verdicts are taken before the removal starts, so the pass never reads a list in motion.
    std::vector<bool> fails(std::size_t(count) + 1, true);
    for (int i = 1; i <= count; ++i) {
        list.LetEventsRunIfDue();
        fails[std::size_t(i)] = !keep(i);
    }
    WaitAnswering(checked, answer);
    const SnapshotRefusal refusal = checked.get();
    if (refusal.kind != SnapshotRefusal::None)
        return {false, RefusalText(refusal, list, snapshotLimit), std::nullopt};

    level.SetLevel(current + 1, decimalSeparator);
    list.RemoveIf([&fails](int index) { return fails[std::size_t(index)]; });
    WaitAnswering(writing, answer);
    if (!writeError)
        return {true, {}, digest};
    return {true,
            QStringLiteral("Не удалось записать снимок списка для кнопки «<» (%1):\n%2\n\n"
                           "Фильтр применён, но вернуться к списку до этого шага будет "
                           "нельзя.")
                .arg(QDir::toNativeSeparators(snapshotPath), *writeError),
            std::nullopt};
}

FilterStepOutcome FilterStep(PassList& list, FilterLevel& level, const QString& programFolder,
                             const QString& decimalSeparator, int columnChoice, int comparison,
                             const QString& thresholdText)
{
    const std::optional<double> threshold = FilterThreshold(thresholdText, decimalSeparator);
    const bool columnValid = columnChoice >= 0 && columnChoice < FilterColumnChoices;
    return FilterStepKeeping(list, level, programFolder, decimalSeparator, [&](int i) {
        if (!columnValid || !threshold)
            return false;
        // The list reads a column's numbers once and keeps them.
        const std::optional<double> value = list.Number(i, columnChoice + 2, decimalSeparator);
        return Stays(value, threshold, comparison);
    });
}

} // namespace vantrel
