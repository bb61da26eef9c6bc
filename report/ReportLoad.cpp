#include "report/ReportLoad.h"

#include "app/PassTable.h"
#include "platform/CommonDialog.h"
#include "platform/ListView.h"
#include "report/ReportReader.h"

#include <QElapsedTimer>
#include <QStringList>

#include <utility>
#include <vector>

namespace vantrel {

namespace {

// Often enough for a moving progress bar and a responsive window, rarely enough that a report of
// 100,000 rows spends next to no time in the event loop.
constexpr qint64 EventIntervalMs = 30;

QStringList ListTexts(ReportRow&& row)
{
    QStringList texts;
    texts.reserve(1 + static_cast<qsizetype>(row.figures.size()));
    texts.append(std::move(row.passText));
    for (QString& figure : row.figures)
        texts.append(std::move(figure));
    return texts;
}

// Feeds the scanned rows to the list in batches and lets window events run between them.
class RowFeeder {
public:
    RowFeeder(ListView& list, ReportLoadHost& host, const ReportReader& reader)
        : list_(list), host_(host), reader_(reader)
    {
    }

    void Add(QStringList texts) { batch_.push_back(std::move(texts)); }

    // Flushes the batch, moves the progress bar and lets events run, when it is time to.
    // False when the load must stop.
    bool TickIfDue()
    {
        if (sinceTick_.isValid() && !sinceTick_.hasExpired(EventIntervalMs))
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
        if (!batch_.empty())
            list_.AddRows(std::exchange(batch_, {}));
    }

private:
    ListView& list_;
    ReportLoadHost& host_;
    const ReportReader& reader_;
    std::vector<QStringList> batch_;
    QElapsedTimer sinceTick_;
};

// Reads the rows into the list and the parameter table; false when the window closed meanwhile.
bool ReadRows(const QString& path, ListView& list, PassParameters& parameters, ReportLoadHost& host)
{
    const QString separator = host.DecimalSeparator();
    ReportReader reader(path, separator);
    list.SetVisible(false);

    RowFeeder feeder(list, host, reader);
    if (!feeder.TickIfDue())
        return false;
    while (std::optional<ReportRow> row = reader.Next()) {
        parameters.Store(row->passText, separator, row->parameterText);
        feeder.Add(ListTexts(std::move(*row)));
        if (!feeder.TickIfDue())
            return false;
    }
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
