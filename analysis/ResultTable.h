#pragma once

#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>
#include <vector>

namespace vantrel {

// One cell of an analysis's result: a number (NaN for an empty cell) or a text.
struct ResultCell {
    double number = std::numeric_limits<double>::quiet_NaN();
    QString text;
    bool isText = false;

    static ResultCell Number(double value) { return {value, {}, false}; }
    static ResultCell Text(QString value)
    {
        return {std::numeric_limits<double>::quiet_NaN(), std::move(value), true};
    }
    static ResultCell Empty() { return {}; }
    bool IsEmpty() const { return isText ? text.isEmpty() : std::isnan(number); }
};

// The small table an analysis gives (importance per input, a profile, a comparison ...): named
// columns and rows of cells. The analysis window shows it and vantrel-report prints it, so both
// show the same figures.
struct ResultTable {
    QStringList columns;
    std::vector<std::vector<ResultCell>> rows;

    int ColumnNamed(const QString& name) const { return int(columns.indexOf(name)); }
};

} // namespace vantrel
