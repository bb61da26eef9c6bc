#include "analysis/TableCsvWriter.h"

#include "platform/Conversions.h"

#include <QIODevice>
#include <QSaveFile>

#include <csv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <future>
#include <thread>

namespace vantrel {

namespace {

// libcsv quotes and doubles quotes as RFC 4180 has it; it quotes every field it is given, so
// only fields that need it go through it and numbers stay bare for the spreadsheet.
void AppendField(QByteArray& out, const QString& text, char separator)
{
    const QByteArray utf8 = text.toUtf8();
    const bool needsQuotes = utf8.contains(separator) || utf8.contains('"') ||
                             utf8.contains('\r') || utf8.contains('\n');
    if (!needsQuotes) {
        out += utf8;
        return;
    }
    const std::size_t needed = csv_write(nullptr, 0, utf8.constData(), std::size_t(utf8.size()));
    const qsizetype at = out.size();
    out.resize(at + qsizetype(needed));
    csv_write(out.data() + at, needed, utf8.constData(), std::size_t(utf8.size()));
}

// A spreadsheet takes a field that begins with one of these for a formula (a tab or a CR in
// front of one still counts); an apostrophe in front makes it show the text as it is.
bool ReadsAsFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
           first == u'\r';
}

// A text cell as written: numbers among texts (the analysis reads both marks) stay numbers.
QString TextField(const QString& text, QStringView mark)
{
    if (!ReadsAsFormula(text) || LocaleNumber(text, mark) || LocaleNumber(text, u"."))
        return text;
    return u'\'' + text;
}

// A number as LocaleText writes it (every significant digit, "E" before the exponent), straight
// into the bytes: the CSV of a million rows is mostly numbers.
void AppendNumber(QByteArray& out, double x, char mark)
{
    if (std::isnan(x))
        return;
    char digits[64];
    if (std::floor(x) == x && std::fabs(x) < 1e15) {
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<qint64>(x)).ptr;
        out.append(digits, end - digits);
        return;
    }
    // As printf's "%.15g" in the C locale, whatever the user's locale.
    const char* const end =
        std::to_chars(digits, digits + sizeof digits, x, std::chars_format::general, 15).ptr;
    const int length = int(end - digits);
    for (int i = 0; i < length; ++i) {
        if (digits[i] == 'e')
            digits[i] = 'E';
        else if (digits[i] == '.')
            digits[i] = mark;
    }
    out.append(digits, length);
}

// The lines of the rows [first, last) of the table.
QByteArray CsvLines(const AnalysisTable& table, const std::vector<int>& rows, std::size_t first,
                    std::size_t last, char separator, const QString& mark)
{
    QByteArray out;
    const int columns = table.ColumnCount();
    out.reserve(qsizetype(last - first) * (columns * 10 + 2));
    const char markChar = char(mark.front().unicode());
    for (std::size_t i = first; i < last; ++i) {
        const int row = rows[i];
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += separator;
            const TableColumn& column = table.Column(c);
            if (column.numeric)
                AppendNumber(out, column.numbers[std::size_t(row)], markChar);
            else
                AppendField(out, TextField(table.ExactText(row, c, mark), mark), separator);
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

QByteArray CsvNumberText(double x, CsvForm form)
{
    QByteArray out;
    AppendNumber(out, x, form == CsvForm::SemicolonComma ? ',' : '.');
    return out;
}

QByteArray CsvBytes(const RowQuery& query, CsvForm form)
{
    QByteArray out;
    if (!query.Table())
        return QByteArray("\xEF\xBB\xBF");
    WriteCsv(*query.Table(), query.Shown(), form, [&out](QByteArrayView piece) {
        out += piece;
        return true;
    });
    return out;
}

bool WriteCsv(const AnalysisTable& table, const std::vector<int>& rows, CsvForm form,
              const CsvSink& sink, std::atomic<std::size_t>* done)
{
    const char separator = form == CsvForm::SemicolonComma ? ';' : ',';
    const QString mark =
        form == CsvForm::SemicolonComma ? QStringLiteral(",") : QStringLiteral(".");
    QByteArray header("\xEF\xBB\xBF");
    for (int c = 0; c < table.ColumnCount(); ++c) {
        if (c > 0)
            header += separator;
        AppendField(header, TextField(table.Column(c).name, mark), separator);
    }
    header += "\r\n";
    if (!sink(header))
        return false;
    // Pieces of rows made side by side and handed on in their order: the table is only read,
    // and the records' columns never change. A new piece is started as each one is written, so
    // that twice the workers' pieces are on their way at any time: at 4,096 rows of a wide
    // table that is a few megabytes, where larger pieces held over 25 MB at the end of a
    // session's largest moment for no gain in speed.
    constexpr std::size_t PieceRows = 4'096;
    const std::size_t workers =
        std::clamp<std::size_t>(std::max(std::thread::hardware_concurrency(), 3u) - 2, 1, 12);
    struct Piece {
        std::future<QByteArray> bytes;
        std::size_t last = 0;
    };
    std::deque<Piece> pieces;
    std::size_t launched = 0;
    const auto launch = [&] {
        const std::size_t first = launched;
        const std::size_t last = std::min(rows.size(), first + PieceRows);
        launched = last;
        const auto make = [&table, &rows, first, last, separator, &mark] {
            return CsvLines(table, rows, first, last, separator, mark);
        };
        pieces.push_back({workers == 1 ? std::async(std::launch::deferred, make)
                                       : std::async(std::launch::async, make),
                          last});
    };
    while (pieces.size() < 2 * workers && launched < rows.size())
        launch();
    while (!pieces.empty()) {
        const QByteArray bytes = pieces.front().bytes.get();
        const std::size_t written = pieces.front().last;
        pieces.pop_front();
        // The pieces on their way are waited for as they go.
        if (!sink(bytes))
            return false;
        if (done)
            done->store(written, std::memory_order_relaxed);
        if (launched < rows.size())
            launch();
    }
    return true;
}

std::optional<QString> WriteCsvFile(const QString& path, const AnalysisTable& table,
                                    const std::vector<int>& rows, CsvForm form,
                                    std::atomic<std::size_t>* done)
{
    // The checked writer is handed no bytes of its own: its writer streams the pieces into the
    // file it opened, and a refused piece makes it cancel the file as a short write would.
    const ByteWriter stream = [&](QIODevice& file, QByteArrayView) -> qint64 {
        const bool all = WriteCsv(
            table, rows, form,
            [&file](QByteArrayView piece) {
                return file.write(piece.data(), piece.size()) == piece.size();
            },
            done);
        return all ? 0 : -1;
    };
    return WriteWholeFile(path, QByteArrayView(), stream);
}

QString TsvText(const RowQuery& query, const std::vector<int>& rows, QStringView decimalSeparator)
{
    QString out;
    const AnalysisTable* table = query.Table();
    if (!table)
        return out;
    const auto clean = [](QString text) {
        for (QChar& ch : text) {
            if (ch == u'\t' || ch == u'\r' || ch == u'\n')
                ch = u' ';
        }
        return text;
    };
    for (int c = 0; c < table->ColumnCount(); ++c) {
        if (c > 0)
            out += u'\t';
        out += clean(table->Column(c).name);
    }
    out += u'\n';
    for (int row : rows) {
        for (int c = 0; c < table->ColumnCount(); ++c) {
            if (c > 0)
                out += u'\t';
            out += clean(table->Text(row, c, decimalSeparator));
        }
        out += u'\n';
    }
    return out;
}

} // namespace vantrel
