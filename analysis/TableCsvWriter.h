#pragma once

#include "analysis/RowQuery.h"

#include "platform/WholeFileWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

// The two CSV forms a spreadsheet opens without questions.
enum class CsvForm {
    SemicolonComma, // ";" between fields, "," decimals: the Russian spreadsheet default
    CommaPoint,     // "," between fields, "." decimals
};

// The rows shown, in the order shown, with every column as a CSV file's bytes: UTF-8 with a
// byte-order mark, a header line of column names, CR LF after every line. Numbers carry every
// significant digit with the form's decimal mark; a field is quoted (RFC 4180, quotes doubled)
// when it holds the separator, a quote, a CR or an LF. A text (a column name, a cell of a text
// column) that a spreadsheet would run as a formula, one beginning with "=", "+", "-", "@", a tab
// or a CR, gets an apostrophe in front, unless it reads as a number ("." or the form's mark).
QByteArray CsvBytes(const RowQuery& query, CsvForm form);

// The same bytes for the given storage rows of the table, handed to sink a piece (about a
// megabyte) at a time; false as soon as the sink refuses a piece. done, when given, counts the
// rows written, for a progress bar on another thread.
using CsvSink = std::function<bool(QByteArrayView piece)>;
bool WriteCsv(const AnalysisTable& table, const std::vector<int>& rows, CsvForm form,
              const CsvSink& sink, std::atomic<std::size_t>* done = nullptr);
// A number as a CSV field of the form: every significant digit, as the table's ExactText has it.
QByteArray CsvNumberText(double x, CsvForm form);
// Those bytes streamed into the file through the checked writer (WriteWholeFile): the file holds
// all of them or stays as it was; the error text on failure.
std::optional<QString> WriteCsvFile(const QString& path, const AnalysisTable& table,
                                    const std::vector<int>& rows, CsvForm form,
                                    std::atomic<std::size_t>* done = nullptr);

// The given storage rows (in that order) with the header line, as tab-separated text for the
// clipboard; tabs and line breaks inside a cell become blanks. Numbers as the table shows them.
QString TsvText(const RowQuery& query, const std::vector<int>& rows, QStringView decimalSeparator);


} // namespace vantrel
