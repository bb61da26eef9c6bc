/*
 * Reads the passes of one report file into parallel columns of text, where row i of every column
 * belongs to the same pass. ReadPassFile picks the HTML or the export reader by the file's
 * content, turns a file without passes into an error and hands the rest to OrderAsLoaded. Failures
 * travel back as the error text of the result, lesser troubles of an export as warnings. Ordering
 * first sorts indices and then moves every column by the same index list.
 */
#include "analysis/PassFileReader.h"

#include "platform/Conversions.h"
#include "platform/FourDecimalKey.h"
#include "report/ExportFigureColumns.h"
#include "report/ReportReader.h"
#include "report/SpreadsheetExport.h"

#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

namespace vantrel {

namespace {

const QString Point = QStringLiteral(".");

PassFile ReadHtmlReport(const QString& path)
{
    PassFile file;
    const QFileInfo info(path);
    // A path that does not exist passes this test and is left to the reader; a file of exactly the
    // limit is still read.
    if (info.exists() && info.size() > ReportReader::MaxReportBytes) {
        file.error = QStringLiteral("Файл %1 больше 1 ГиБ: такой отчет не читается.").arg(path);
        return file;
    }
    ReportReader reader(path, Point);
    SourceRows& rows = file.rows;
    while (std::optional<ReportRow> row = reader.Next()) {
        rows.pass.push_back(std::move(row->passText));
        for (std::size_t k = 0; k < row->figures.size(); ++k)
            rows.figures[k].push_back(std::move(row->figures[k]));
        rows.parameters.push_back(std::move(row->parameterText));
    }
    // The loop ends alike at the end of the file and on a failure, so the passes gathered so far
    // are dropped here: a file with an error carries no rows.
    if (reader.Failed()) {
        file.rows = {};
        file.error = QStringLiteral("Файл %1 не удалось прочитать.").arg(path);
    }
    return file;
}

PassFile ReadExport(const QString& path, const QString& forwardPath)
{
    PassFile file;
    file.fromExport = true;
    const SpreadsheetExport table = ReadSpreadsheetExportFile(path);
    if (!table.Ok()) {
        file.error = QStringLiteral("Файл не прочитан как xml-отчет оптимизации:\n%1\n\n%2")
                         .arg(path, table.Error());
        return file;
    }
    file.warnings = table.Warnings();
    const ForwardJoin forward =
        forwardPath.isEmpty()
            ? JoinForwardExport(table, path)
            : JoinForward(table, ReadSpreadsheetExportFile(forwardPath), forwardPath);
    // A reason from the join is a warning, not an error: the passes of the export are still read.
    if (!forward.reason.isEmpty())
        file.warnings.append(
            QStringLiteral("Форвардный файл %1: %2").arg(forward.path, forward.reason));

    SourceRows& rows = file.rows;
    const qsizetype passes = table.PassCount();
    rows.pass.reserve(std::size_t(passes));
    rows.parameters.reserve(std::size_t(passes));
    for (qsizetype pass = 0; pass < passes; ++pass) {
        rows.pass.push_back(table.PassText(pass));
        const auto figures = table.Figures(pass, Point);
        for (std::size_t k = 0; k < figures.size() && k < rows.figures.size(); ++k)
            rows.figures[k].push_back(figures[k]);
        rows.parameters.push_back(table.ParameterText(pass));
    }
    for (const ExportFigureColumn& further : FurtherExportFigures(table, &forward)) {
        SourceRows::Figure figure;
        figure.name = further.name;
        figure.texts.reserve(std::size_t(passes));
        for (qsizetype pass = 0; pass < passes; ++pass)
            figure.texts.push_back(further.text(pass));
        rows.further.push_back(std::move(figure));
    }
    return file;
}

// The order a stable sort on the column's four-decimal keys gives, or nothing when a cell has no
// key (no number), where the list's sort stops and leaves the rows.
std::optional<std::vector<std::size_t>> KeyOrder(const std::vector<QString>& texts)
{
    std::vector<FourDecimalKey> keys;
    keys.reserve(texts.size());
    for (const QString& text : texts) {
        const std::optional<double> value = LocaleNumber(text, Point);
        const std::optional<FourDecimalKey> key = value ? FourDecimalKey::Of(*value) : std::nullopt;
        if (!key)
            return std::nullopt;
        keys.push_back(*key);
    }
    // order[i] is the old index of the row that comes i-th: keys 3, 1, 2 give {1, 2, 0}. The sort
    // is stable, so rows with equal keys keep the order they had.
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

// Each value is moved out once, so order must hold every index exactly once. A column of another
// length, such as a figure that got no texts, is left as it is.
template <typename T> void Permute(std::vector<T>& values, const std::vector<std::size_t>& order)
{
    if (values.size() != order.size())
        return;
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (const std::size_t from : order)
        sorted.push_back(std::move(values[from]));
    values = std::move(sorted);
}

void Reorder(SourceRows& rows, const std::vector<std::size_t>& order)
{
    Permute(rows.pass, order);
    for (auto& figure : rows.figures)
        Permute(figure, order);
    Permute(rows.parameters, order);
    for (SourceRows::Figure& further : rows.further)
        Permute(further.texts, order);
}

} // namespace

void OrderAsLoaded(SourceRows& rows)
{
    if (const auto byProfit = KeyOrder(rows.figures[0]))
        Reorder(rows, *byProfit);
    // These keys are taken after the first reordering, so passes of one number stay in profit
    // order: (pass 7, profit 5), (3, 10), (7, 2) become (7, 2), (7, 5), (3, 10) and then (3, 10),
    // (7, 2), (7, 5).
    if (const auto byPass = KeyOrder(rows.pass))
        Reorder(rows, *byPass);
}

PassFile ReadPassFile(const QString& path, const QString& forwardPath)
{
    const bool isExport = LooksLikeSpreadsheetExportFile(path);
    if (!isExport && !forwardPath.isEmpty()) {
        PassFile file;
        file.error = QStringLiteral("Форвардный файл присоединяется только к xml-выгрузке, а %1 - "
                                    "не выгрузка.")
                         .arg(path);
        return file;
    }
    PassFile file = isExport ? ReadExport(path, forwardPath) : ReadHtmlReport(path);
    // Asked under Ok so that a reader's own error is not overwritten; the error set here also
    // keeps the empty rows from the sort below.
    if (file.Ok() && file.rows.Count() == 0)
        file.error = QStringLiteral("В файле %1 нет проходов оптимизации.").arg(path);
    if (file.Ok())
        OrderAsLoaded(file.rows);
    return file;
}

} // namespace vantrel
