/*
 * Turns result cells into display text and fills a Qt table widget with them. ShowResultTable sets
 * the sizes first, then the header, then one item per cell, whose text comes from ResultCellText.
 */
#include "analysis/ResultTableWidget.h"

#include <QHeaderView>
#include <QTableWidget>

#include <cmath>

namespace vantrel {

QString ResultCellText(const ResultCell& cell, QStringView decimalSeparator)
{
    if (cell.isText)
        return cell.text;
    if (!std::isfinite(cell.number))
        return {};
    // The 1e15 bound keeps the cast to qint64 in range. 1234567 comes out in full here, where the
    // 'g' format below would give 1.23457e+06.
    if (cell.number == std::round(cell.number) && std::abs(cell.number) < 1e15)
        return QString::number(qint64(cell.number));
    QString text = QString::number(cell.number, 'g', 6);
    if (decimalSeparator != u".")
        text.replace(u'.', decimalSeparator.toString());
    return text;
}

void ShowResultTable(QTableWidget& widget, const ResultTable& table, QStringView decimalSeparator)
{
    widget.clear();
    widget.setColumnCount(int(table.columns.size()));
    widget.setRowCount(int(table.rows.size()));
    widget.setHorizontalHeaderLabels(table.columns);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            const ResultCell& cell = table.rows[r][c];
            auto* item = new QTableWidgetItem(ResultCellText(cell, decimalSeparator));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (!cell.isText)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The widget takes ownership of the item, so nothing here deletes it.
            widget.setItem(int(r), int(c), item);
        }
    }
    widget.resizeColumnsToContents();
}

} // namespace vantrel
