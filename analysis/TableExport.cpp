#include "analysis/TableExport.h"

#include "platform/Conversions.h"

#include <QIODevice>
#include <QSaveFile>

#include <csv.h>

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

} // namespace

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
    constexpr qsizetype PieceBytes = 1 << 20;
    const char separator = form == CsvForm::SemicolonComma ? ';' : ',';
    const QString mark =
        form == CsvForm::SemicolonComma ? QStringLiteral(",") : QStringLiteral(".");
    QByteArray out("\xEF\xBB\xBF");
    out.reserve(PieceBytes + 64 * 1024);
    const int columns = table.ColumnCount();
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            out += separator;
        AppendField(out, TextField(table.Column(c).name, mark), separator);
    }
    out += "\r\n";
    std::size_t written = 0;
    for (const int row : rows) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += separator;
            const QString text = table.ExactText(row, c, mark);
            AppendField(out, table.Column(c).numeric ? text : TextField(text, mark), separator);
        }
        out += "\r\n";
        ++written;
        if (out.size() >= PieceBytes) {
            if (!sink(out))
                return false;
            out.clear();
            if (done)
                done->store(written, std::memory_order_relaxed);
        }
    }
    if (!out.isEmpty() && !sink(out))
        return false;
    if (done)
        done->store(written, std::memory_order_relaxed);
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
