#pragma once

#include <QString>

#include <array>

namespace vantrel {

// One pass as cut from a report row.
struct ReportRow {
    // The pass number exactly as the report writes it.
    QString passText;
    // Profit, total trades, profit factor, expected payoff, drawdown in money and in per cent, in
    // that order. Total trades is the report's text; the other five carry the locale's decimal
    // mark, and are empty when the separator is neither "." nor ",".
    std::array<QString, 6> figures;
    // The parameter list of the row's title attribute without its last character.
    QString parameterText;
};

} // namespace vantrel
