#pragma once

// A report's passes as numeric columns, the way the analysis table hands them to the charts:
// the six figures, then one column per numeric input in the order the inputs first appear.
// Only for the charts' tests and demo, which need a table without the analysis window.
#include "platform/Cp1251.h"
#include "tests/support/ReportScanner.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <limits>
#include <vector>

namespace vantrel::test {

struct ReportTable {
    std::vector<QString> names;
    std::vector<std::vector<double>> columns;
    std::vector<bool> isInput;
    std::vector<int> passNumbers;
};

inline ReportTable ReadReportTable(const QString& path)
{
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    ReportTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QString text = DecodeCp1251(file.readAll());
    ReportScanner scanner(text, QStringLiteral("."));
    for (const char16_t* name : {u"Прибыль", u"Всего сделок", u"Прибыльность", u"Матожидание",
                                 u"Просадка $", u"Просадка %"}) {
        table.names.push_back(QString::fromUtf16(name));
        table.isInput.push_back(false);
    }
    table.columns.resize(6);
    std::size_t row = 0;
    while (const auto pass = scanner.Next()) {
        table.passNumbers.push_back(pass->passText.toInt());
        for (std::size_t i = 0; i < 6; ++i) {
            bool number = false;
            const double value = pass->figures[i].toDouble(&number);
            table.columns[i].push_back(number ? value : NaN);
        }
        for (const QString& pair : pass->parameterText.split(u';', Qt::SkipEmptyParts)) {
            const QString name = pair.section(u'=', 0, 0).trimmed();
            bool number = false;
            const double value = pair.section(u'=', 1).trimmed().toDouble(&number);
            if (!number || name.isEmpty())
                continue;
            auto at = std::find(table.names.begin(), table.names.end(), name);
            if (at == table.names.end()) {
                table.names.push_back(name);
                table.isInput.push_back(true);
                table.columns.emplace_back(row, NaN);
                at = table.names.end() - 1;
            }
            auto& column = table.columns[static_cast<std::size_t>(at - table.names.begin())];
            column.resize(row, NaN);
            column.push_back(value);
        }
        ++row;
        for (auto& column : table.columns)
            column.resize(row, NaN);
    }
    return table;
}

} // namespace vantrel::test
