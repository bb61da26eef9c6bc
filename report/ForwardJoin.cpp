/*
 * Finds the forward file that belongs to a main export and matches its passes to the main ones by
 * pass number. JoinForwardExport derives the path and reads the file; JoinForward checks that both
 * files describe the same inputs and fills forwardRow, which gives the forward row for each main
 * pass, or -1. Text and Value then go through forwardRow to the forward export, which the join
 * owns.
 */
#include "report/SpreadsheetExport.h"

#include "platform/Conversions.h"

#include <QFileInfo>

namespace vantrel {

namespace {

QString forwardCaption(const QString& caption)
{
    return QStringLiteral("Форвард: ") + caption;
}

QString ignored(const QString& why)
{
    return QStringLiteral("файл форварда не присоединён: ") + why;
}

} // namespace

QString ForwardJoin::Text(qsizetype mainPass, int column) const
{
    if (kind != Joined || mainPass < 0 || mainPass >= qsizetype(forwardRow.size()) || column < 0 ||
        column >= columns.size())
        return {};
    // -1 marks a main pass with no row in the forward file; its text is empty.
    const qint32 row = forwardRow[size_t(mainPass)];
    if (row < 0)
        return {};
    // The captions outnumber metrics_ by one: the last column is the drawdown, which is taken from
    // the row's figures and has no metric of its own.
    if (column == qsizetype(metrics_.size()))
        return forward.Figures(row)[ExportFigure::Drawdown];
    return forward.MetricText(row, metrics_[size_t(column)]);
}

std::optional<double> ForwardJoin::Value(qsizetype mainPass, int column) const
{
    const QString text = Text(mainPass, column);
    if (text.isEmpty())
        return std::nullopt;
    return LocaleNumber(text, u".");
}

// "run.xml" gives "run.forward.xml". A path that already ends that way gives an empty one, so a
// forward file is not searched for its own forward file.
QString ForwardExportPath(const QString& mainPath)
{
    const QString forwardEnd = QStringLiteral(".forward.xml");
    const QString xmlEnd = QStringLiteral(".xml");
    if (!mainPath.endsWith(xmlEnd, Qt::CaseInsensitive) ||
        mainPath.endsWith(forwardEnd, Qt::CaseInsensitive))
        return {};
    return mainPath.left(mainPath.size() - xmlEnd.size()) + forwardEnd;
}

ForwardJoin JoinForwardExport(const SpreadsheetExport& main, const QString& mainPath,
                              const ReadStopRequest& stop)
{
    const QString path = ForwardExportPath(mainPath);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ForwardJoin none;
        none.path = path;
        // Even with nothing joined, forwardRow has an entry for each main pass.
        none.forwardRow.assign(size_t(main.PassCount()), -1);
        return none;
    }
    return JoinForward(main, ReadSpreadsheetExportFile(path, MaxExportBytes, stop), path);
}

ForwardJoin JoinForward(const SpreadsheetExport& main, SpreadsheetExport forward, QString path)
{
    ForwardJoin join;
    join.path = std::move(path);
    join.forwardRow.assign(size_t(main.PassCount()), -1);
    // Rows may already be matched when a difference turns up, so they are set back to -1. The join
    // is moved out, so a call must be followed at once by return.
    const auto refuse = [&](const QString& why) {
        join.kind = ForwardJoin::Ignored;
        join.reason = ignored(why);
        join.forwardRow.assign(size_t(main.PassCount()), -1);
        return std::move(join);
    };
    if (!main.Ok())
        return refuse(QStringLiteral("основной файл не прочитан"));
    if (!forward.Ok())
        return refuse(forward.Error());
    // The order of the names counts too, because the values below are compared by index.
    if (forward.InputNames() != main.InputNames()) {
        return refuse(QStringLiteral("в нём другие входные параметры (%1), чем в основном "
                                     "файле (%2)")
                          .arg(forward.InputNames().join(u", "), main.InputNames().join(u", ")));
    }
    qsizetype found = 0;
    qsizetype missing = 0;
    qint64 firstMissing = 0;
    const int inputs = int(main.InputNames().size());
    for (qsizetype row = 0; row < forward.PassCount(); ++row) {
        const qint64 number = forward.PassNumber(row);
        const std::optional<qsizetype> at = main.IndexOfPass(number);
        if (!at) {
            // Just the first missing number is kept, for the message; the others are counted.
            if (missing++ == 0)
                firstMissing = number;
            continue;
        }
        for (int k = 0; k < inputs; ++k) {
            if (forward.InputValue(row, k) != main.InputValue(*at, k)) {
                return refuse(QStringLiteral("у прохода %1 в нём %2=%3, а в основном файле "
                                             "%2=%4")
                                  .arg(number)
                                  .arg(main.InputNames()[k], forward.InputValue(row, k),
                                       main.InputValue(*at, k)));
            }
        }
        // The first row of a pass number counts, as in the main file.
        if (join.forwardRow[size_t(*at)] < 0) {
            join.forwardRow[size_t(*at)] = qint32(row);
            ++found;
        }
    }
    // A forward file without passes is not refused here; it is joined with no rows matched.
    if (found == 0 && forward.PassCount() > 0)
        return refuse(QStringLiteral("ни одного его прохода нет в основном файле"));
    if (missing > 0) {
        join.reason = QStringLiteral("в файле форварда %1 проходов, которых нет в основном "
                                     "файле (первый — %2); они не показаны")
                          .arg(missing)
                          .arg(firstMissing);
    }
    for (const ExportMetric metric : forward.Metrics()) {
        if (metric == ExportMetric::Pass)
            continue;
        // metrics_ and columns grow in step, as Text uses one index for both. The drawdown caption
        // must therefore come after the loop.
        join.metrics_.push_back(metric);
        join.columns.append(forwardCaption(ExportMetricCaption(metric)));
    }
    join.columns.append(forwardCaption(QStringLiteral("Просадка $")));
    join.kind = ForwardJoin::Joined;
    // Moved last, since the checks and the loops above still read it.
    join.forward = std::move(forward);
    return join;
}

} // namespace vantrel
