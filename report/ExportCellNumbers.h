#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>

// The cell texts of an XML export as numbers, shared by the reader, which checks them, and the
// result, which shows them. Nothing here knows rows or columns: each function reads one text.
namespace vantrel::ExportCell {

// The text without blanks, tabs and line ends at either end.
QByteArrayView TrimmedBytes(QByteArrayView bytes);
// Plain decimal numbers with "." only, as SpreadsheetML writes them.
std::optional<double> NumberOf(QByteArrayView bytes);
// The common form, checked without building a text: an optional "-", digits, and at most one
// "." between digits.
bool IsPlainNumber(QByteArrayView text);
// A pass number: plain digits, at most 18 of them.
std::optional<qint64> PassNumberOf(QByteArrayView bytes);
// Profit / Recovery Factor as SpreadsheetExport::Figures gives it; empty when either is missing
// or the factor is 0.
QString DrawdownText(std::optional<double> profit, std::optional<double> factor);
// The decimals a NumberFormat's ss:Format shows, or -1 for the number as written.
int DecimalsOfFormat(std::string_view format);
// A figure as its format shows it (see SpreadsheetExport::ShownMetricBytes), into `out`; false
// when it is the text as written.
bool ShownNumber(QByteArrayView text, int decimals, std::string& out);

} // namespace vantrel::ExportCell
