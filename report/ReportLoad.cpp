#include "report/ReportLoad.h"

#include "passes/PassTable.h"
#include "platform/CommonDialog.h"
#include "platform/ListView.h"
#include "platform/Cp1251.h"
#include "report/ReportReader.h"

#include <QElapsedTimer>

#include <utility>
#include <vector>

namespace vantrel {

namespace {

// Often enough for a moving progress bar and a responsive window, rarely enough that a report of
// 100,000 rows spends next to no time in the event loop.
constexpr qint64 EventIntervalMs = 30;

constexpr int TextsPerRow = 7;

// Feeds the scanned rows to the list in batches and lets window events run between them.
class RowFeeder {
public:
    RowFeeder(ListView& list, ReportLoadHost& host, const ReportReader& reader)
        : list_(list), host_(host), reader_(reader), batch_(TextsPerRow)
    {
    }

    ListRowBatch& Batch() { return batch_; }

    // Flushes the batch, moves the progress bar and lets events run, when it is time to.
    // False when the load must stop.
    bool TickIfDue()
    {
        // The clock is read every few rows only; a row takes well under a microsecond.
        constexpr unsigned RowsPerLook = 64;
        if (sinceTick_.isValid() && (++calls_ % RowsPerLook != 0 ||
                                     !sinceTick_.hasExpired(EventIntervalMs)))
            return true;
        Flush();
        host_.SetProgress(qMax<qsizetype>(reader_.Length(), 1),
                          qMin(reader_.Cursor(), qMax<qsizetype>(reader_.Length(), 1)));
        const bool goOn = host_.LetEventsRun();
        sinceTick_.start();
        return goOn;
    }

    void Flush()
    {
        if (!batch_.IsEmpty())
            list_.AddRows(batch_);
    }

private:
    ListView& list_;
    ReportLoadHost& host_;
    const ReportReader& reader_;
    ListRowBatch batch_;
    QElapsedTimer sinceTick_;
    unsigned calls_ = 0;
};

// Puts the row's seven texts into the batch, decoding only them, and stores its parameter text
// under its pass number.
void TakeRow(const ReportRowBytes& row, FigureMark mark, QStringView separator, ListRowBatch& batch,
             PassParameters& parameters)
{
    char16_t* pass = batch.AppendText(row.passText.size());
    DecodeCp1251Into(row.passText, pass);
    parameters.StoreBytes(QStringView(pass, row.passText.size()), separator, row.parameterText);
    for (int k = 0; k < static_cast<int>(row.figures.size()); ++k) {
        const QByteArrayView cell = row.figures[std::size_t(k)];
        DecodeShownFigure(cell, k, mark, batch.AppendText(ShownFigureLength(cell, k, mark)));
    }
}

// Reads the rows into the list and the parameter table; false when the window closed meanwhile.
bool ReadRows(const QString& path, ListView& list, PassParameters& parameters, ReportLoadHost& host)
{
    const QString separator = host.DecimalSeparator();
    const FigureMark mark = FigureMarkFor(separator);
    ReportReader reader(path, separator);
    list.SetVisible(false);
    // Rows of real reports are a few hundred bytes, nearly all of it the parameter text; room for
    // more than will come costs address space only.
    const auto bytes = static_cast<std::size_t>(reader.Length());
    list.Reserve(bytes / 128, bytes / 4);

    RowFeeder feeder(list, host, reader);
    if (!feeder.TickIfDue())
        return false;
    bool goOn = true;
    const auto tick = [&feeder, &goOn] { return goOn = feeder.TickIfDue(); };
    while (std::optional<ReportRowBytes> row = reader.NextBytes(tick)) {
        TakeRow(*row, mark, separator, feeder.Batch(), parameters);
        if (!tick())
            return false;
    }
    if (!goOn)
        return false;
    feeder.Flush();
    // A file that could not be read to its end reads as the empty text. The parameters stored
    // meanwhile can stay: no row refers to them, and every later row overwrites its own entry.
    if (reader.Failed())
        list.Clear();
    return true;
}

} // namespace

void LoadReport(CommonDialog& dialog, ListView& list, PassParameters& parameters,
                ReportLoadHost& host)
{
    dialog.SetFileName(QString());
    dialog.SetFilter(QStringLiteral("html файлы оптимизации|*.htm"));
    dialog.ShowOpen();
    const QString path = dialog.FileName();
    if (path.isEmpty())
        return;
    LoadReportFile(path, list, parameters, host);
}

void LoadReportFile(const QString& path, ListView& list, PassParameters& parameters,
                    ReportLoadHost& host)
{
    host.ResetFilter();
    list.Clear();
    host.SetCaption(QStringLiteral("Vantrel - ") + path);

    if (!ReadRows(path, list, parameters, host))
        return;

    host.SortByPassNumber();
    list.SetVisible(true);
    if (list.Count() > 0)
        list.SetSelected(1);
    list.SetFocus();
    host.ShowSelectedRowParameters();
    host.EnableFilterCommand();
}

} // namespace vantrel
