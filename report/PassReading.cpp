#include "report/PassReading.h"

#include "passes/PassRecords.h"
#include "platform/Cp1251.h"
#include "platform/RegularFile.h"
#include "report/ExportFigureColumns.h"

#include <QFile>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

// A report file that counts what is read of it.
class CountingFile final : public QFile {
public:
    explicit CountingFile(ExportProgress& progress) : progress_(progress) {}

protected:
    qint64 readData(char* data, qint64 maximum) override
    {
        const qint64 read = QFile::readData(data, maximum);
        if (read > 0)
            progress_.read += read;
        return read;
    }

private:
    ExportProgress& progress_;
};

// One figure of an export pass as the list shows it (SpreadsheetExport::Figures with the
// separator), from its shown text: a plain ASCII text is widened as it is copied, anything else
// decoded.
void AppendExportFigure(QByteArrayView utf8, bool decimal, QStringView separator,
                        ListRowBatch& batch)
{
    const bool comma = separator == u",";
    if (decimal && !comma && separator != u".") {
        batch.AppendText(0);
        return;
    }
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        QString text = QString::fromUtf8(utf8);
        if (comma)
            text.replace(u'.', u',');
        batch.AppendText(text);
        return;
    }
    char16_t* out = batch.AppendText(utf8.size());
    for (const char c : utf8)
        *out++ = comma && c == '.' ? u',' : char16_t(c);
}

} // namespace

void TakeReportRow(const ReportRowBytes& row, FigureMark mark, ListRowBatch& batch,
                   PassRecordsBuilder& records)
{
    char16_t* pass = batch.AppendText(row.passText.size());
    DecodeCp1251Into(row.passText, pass);
    records.AppendParameterBytes(row.parameterText);
    for (int k = 0; k < static_cast<int>(row.figures.size()); ++k) {
        const QByteArrayView cell = row.figures[std::size_t(k)];
        DecodeShownFigure(cell, k, mark, batch.AppendText(ShownFigureLength(cell, k, mark)));
    }
}

// The export and its forward file, read off the window's thread: nothing here touches a widget.
// The read ends early when `stop` says so.
ReadExport ReadExportWithForward(const QString& path, ExportProgress& progress,
                                 const ReadStopRequest& stop, const QString& forwardPath)
{
    CountingFile file(progress);
    SpreadsheetExport table;
    if (!OpenRegularFile(file, path)) {
        table = ReadSpreadsheetExportFile(path); // says why it cannot be opened
    } else {
        progress.total = file.size();
        table = ReadSpreadsheetExport(file, MaxExportBytes, stop);
    }
    auto shared = std::make_shared<const SpreadsheetExport>(std::move(table));
    ForwardJoin join;
    if (shared->Ok()) {
        join =
            forwardPath.isEmpty()
                ? JoinForwardExport(*shared, path, stop)
                : JoinForward(*shared, ReadSpreadsheetExportFile(forwardPath, MaxExportBytes, stop),
                              forwardPath);
    }
    auto forward = std::make_shared<const ForwardJoin>(std::move(join));
    return {std::move(shared), std::move(forward)};
}

ListRowBatch MakeExportPassTexts(const SpreadsheetExport& table, qsizetype from, qsizetype to,
                                 QStringView separator)
{
    // In ExportFigure's order; the drawdown's place is made of two metrics.
    constexpr ExportMetric figureMetrics[] = {
        ExportMetric::Profit,         ExportMetric::Trades, ExportMetric::ProfitFactor,
        ExportMetric::ExpectedPayoff, ExportMetric::Profit, ExportMetric::EquityDdPercent};
    ListRowBatch batch(PassTextsPerRow);
    std::string shown;
    for (qsizetype pass = from; pass < to; ++pass) {
        // A kept pass's number is digits.
        const QByteArrayView number = table.MetricBytes(pass, ExportMetric::Pass);
        std::copy(number.begin(), number.end(), batch.AppendText(number.size()));
        for (int k = 0; k < ExportFigure::Count; ++k) {
            const bool decimal = k != ExportFigure::Trades;
            if (k == ExportFigure::Drawdown) {
                const QByteArray drawdown = table.DrawdownText(pass).toLatin1();
                AppendExportFigure(drawdown, decimal, separator, batch);
            } else {
                AppendExportFigure(table.ShownMetricBytes(pass, figureMetrics[k], shown), decimal,
                                   separator, batch);
            }
        }
    }
    return batch;
}

void SetExportRecordSources(PassRecordsBuilder& records, const ReadExport& read)
{
    records.SetMadeParameters([table = read.table](std::size_t record) {
        return table->ParameterText(qsizetype(record));
    });
    std::vector<PassRecords::FurtherSource> further;
    for (ExportFigureColumn& column : FurtherExportFigures(*read.table, read.forward.get())) {
        // The column reads the export and the join, which the text keeps alive.
        further.push_back({column.name, [table = read.table, forward = read.forward,
                                         text = std::move(column.text)](std::size_t record) {
                               return text(qsizetype(record));
                           }});
    }
    records.SetFurtherFigures(std::move(further));
}

} // namespace vantrel
