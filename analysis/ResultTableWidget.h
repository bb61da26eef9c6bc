#pragma once

#include "analysis/ResultTable.h"

#include <QString>
#include <QStringView>

class QTableWidget;

namespace vantrel {

// A result table's cell as the window shows it: numbers to six significant digits (whole ones
// whole) with the decimal separator, texts as they are, empty cells empty.
QString ResultCellText(const ResultCell& cell, QStringView decimalSeparator);

// Fills the widget with the result table: its columns as the header, one row per row, read-only,
// numbers to the right.
void ShowResultTable(QTableWidget& widget, const ResultTable& table, QStringView decimalSeparator);

} // namespace vantrel
