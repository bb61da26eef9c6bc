#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// The figures of the newer terminal's XML export that the program knows by name, and the names a
// header may give them (read by ExportMetricOfHeader, whatever the terminal's language).
namespace vantrel {

// The figures of an export that are known by name, whatever the terminal's language. Every other
// column of the header is an input of the expert.
enum class ExportMetric : quint8 {
    Pass,
    Result,
    Profit,
    ExpectedPayoff,
    ProfitFactor,
    RecoveryFactor,
    SharpeRatio,
    Custom,
    EquityDdPercent,
    Trades,
    ForwardResult,
    BackResult,
};
inline constexpr int ExportMetricCount = 12;

// The English header name: "Pass", "Result", "Profit", "Expected Payoff", "Profit Factor",
// "Recovery Factor", "Sharpe Ratio", "Custom", "Equity DD %", "Trades", "Forward Result",
// "Back Result".
QString ExportMetricName(ExportMetric metric);
// The Russian caption for a column of the program: the list's captions where the list has the
// figure ("Прибыль", "Всего сделок", "Прибыльность", "Матожидание выигрыша", "Просадка %"), else
// "Проход", "Результат", "Фактор восстановления", "Коэффициент Шарпа", "Custom",
// "Форвард результат", "Бэк результат".
QString ExportMetricCaption(ExportMetric metric);
// The metric a header text names, through a table of English and Russian names and their
// variants; case, "ё", repeated blanks, hyphens and the blank or comma before "%" do not matter.
// Nothing when the text names no metric (the column is then an input).
std::optional<ExportMetric> ExportMetricOfHeader(QStringView header);

} // namespace vantrel
