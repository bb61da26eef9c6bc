/*
 * Links the metrics to their names in both directions. Going out, the name and caption functions
 * index one table by the enum's value. Coming in, a header is brought to a normal form and looked
 * up in a hash that is built once from the aliases and from that same table, so the names given
 * out here are also recognised when read. The same normalHeader has to serve for the keys and for
 * the lookup, or they would not meet.
 */
#include "report/ExportMetric.h"

#include <QHash>

#include <array>

namespace vantrel {

namespace {

struct MetricNames {
    ExportMetric metric;
    const char16_t* english;
    const char16_t* caption;
};

// The rows must stand in the order of the enumerators, since the functions below use the enum's
// value as the index. A new metric needs its row here at the same place and a larger
// ExportMetricCount.
constexpr std::array<MetricNames, ExportMetricCount> metricNames{{
    {ExportMetric::Pass, u"Pass", u"Проход"},
    {ExportMetric::Result, u"Result", u"Результат"},
    {ExportMetric::Profit, u"Profit", u"Прибыль"},
    {ExportMetric::ExpectedPayoff, u"Expected Payoff", u"Матожидание выигрыша"},
    {ExportMetric::ProfitFactor, u"Profit Factor", u"Прибыльность"},
    {ExportMetric::RecoveryFactor, u"Recovery Factor", u"Фактор восстановления"},
    {ExportMetric::SharpeRatio, u"Sharpe Ratio", u"Коэффициент Шарпа"},
    {ExportMetric::Custom, u"Custom", u"Custom"},
    {ExportMetric::EquityDdPercent, u"Equity DD %", u"Просадка %"},
    {ExportMetric::Trades, u"Trades", u"Всего сделок"},
    {ExportMetric::ForwardResult, u"Forward Result", u"Форвард результат"},
    {ExportMetric::BackResult, u"Back Result", u"Бэк результат"},
}};

// Every name a terminal may write for a metric, in the normal form of normalHeader(). The
// English and Russian terminals' own words come first; the rest are the variants their
// translations have used or plausibly use.
struct Alias {
    const char16_t* name;
    ExportMetric metric;
};

// The "%" survives normalHeader, so a name that may come with or without it needs both entries, as
// "equity dd%" and "equity dd" have.
constexpr Alias aliases[] = {
    {u"pass", ExportMetric::Pass},
    {u"passes", ExportMetric::Pass},
    {u"проход", ExportMetric::Pass},
    {u"проходы", ExportMetric::Pass},
    {u"номер прохода", ExportMetric::Pass},
    {u"№ прохода", ExportMetric::Pass},
    {u"№", ExportMetric::Pass},
    {u"result", ExportMetric::Result},
    {u"результат", ExportMetric::Result},
    {u"profit", ExportMetric::Profit},
    {u"net profit", ExportMetric::Profit},
    {u"total net profit", ExportMetric::Profit},
    {u"прибыль", ExportMetric::Profit},
    {u"чистая прибыль", ExportMetric::Profit},
    {u"общая чистая прибыль", ExportMetric::Profit},
    {u"expected payoff", ExportMetric::ExpectedPayoff},
    {u"payoff", ExportMetric::ExpectedPayoff},
    {u"матожидание выигрыша", ExportMetric::ExpectedPayoff},
    {u"матожидание", ExportMetric::ExpectedPayoff},
    {u"мат ожидание выигрыша", ExportMetric::ExpectedPayoff},
    {u"мат. ожидание выигрыша", ExportMetric::ExpectedPayoff},
    {u"мат.ожидание выигрыша", ExportMetric::ExpectedPayoff},
    {u"математическое ожидание выигрыша", ExportMetric::ExpectedPayoff},
    {u"ожидаемый выигрыш", ExportMetric::ExpectedPayoff},
    {u"ожидаемая прибыль", ExportMetric::ExpectedPayoff},
    {u"profit factor", ExportMetric::ProfitFactor},
    {u"прибыльность", ExportMetric::ProfitFactor},
    {u"фактор прибыли", ExportMetric::ProfitFactor},
    {u"профит фактор", ExportMetric::ProfitFactor},
    {u"recovery factor", ExportMetric::RecoveryFactor},
    {u"фактор восстановления", ExportMetric::RecoveryFactor},
    {u"коэффициент восстановления", ExportMetric::RecoveryFactor},
    {u"sharpe ratio", ExportMetric::SharpeRatio},
    {u"sharpe", ExportMetric::SharpeRatio},
    {u"коэффициент шарпа", ExportMetric::SharpeRatio},
    {u"коэф. шарпа", ExportMetric::SharpeRatio},
    {u"коэфф. шарпа", ExportMetric::SharpeRatio},
    {u"шарп", ExportMetric::SharpeRatio},
    {u"custom", ExportMetric::Custom},
    {u"custom max", ExportMetric::Custom},
    {u"пользовательский", ExportMetric::Custom},
    {u"пользовательский критерий", ExportMetric::Custom},
    {u"equity dd%", ExportMetric::EquityDdPercent},
    {u"equity dd", ExportMetric::EquityDdPercent},
    {u"equity drawdown%", ExportMetric::EquityDdPercent},
    {u"просадка средств%", ExportMetric::EquityDdPercent},
    {u"просадка по средствам%", ExportMetric::EquityDdPercent},
    {u"максимальная просадка средств%", ExportMetric::EquityDdPercent},
    {u"просадка эквити%", ExportMetric::EquityDdPercent},
    {u"просадка средств", ExportMetric::EquityDdPercent},
    {u"просадка%", ExportMetric::EquityDdPercent},
    {u"trades", ExportMetric::Trades},
    {u"total trades", ExportMetric::Trades},
    {u"deals", ExportMetric::Trades},
    {u"всего трейдов", ExportMetric::Trades},
    {u"трейды", ExportMetric::Trades},
    {u"трейдов", ExportMetric::Trades},
    {u"всего сделок", ExportMetric::Trades},
    {u"сделок", ExportMetric::Trades},
    {u"сделки", ExportMetric::Trades},
    {u"количество сделок", ExportMetric::Trades},
    {u"всего трейдов (сделок)", ExportMetric::Trades},
    {u"forward result", ExportMetric::ForwardResult},
    {u"forward", ExportMetric::ForwardResult},
    {u"форвард результат", ExportMetric::ForwardResult},
    {u"форвардный результат", ExportMetric::ForwardResult},
    {u"результат форварда", ExportMetric::ForwardResult},
    {u"прямой результат", ExportMetric::ForwardResult},
    {u"форвард", ExportMetric::ForwardResult},
    {u"back result", ExportMetric::BackResult},
    {u"back", ExportMetric::BackResult},
    {u"бэк результат", ExportMetric::BackResult},
    {u"бек результат", ExportMetric::BackResult},
    {u"результат бэка", ExportMetric::BackResult},
    {u"обратный результат", ExportMetric::BackResult},
    {u"бэктест результат", ExportMetric::BackResult},
};

// Lower case, "ё" as "е", hyphens, underscores and every run of blanks as one blank, no blank at
// the ends, and no blank or comma before "%".
QString normalHeader(QStringView header)
{
    QString out;
    out.reserve(header.size());
    bool blank = false;
    for (const QChar raw : header) {
        // Lowering comes first, so that a capital "Ё" is caught by the next test as well.
        QChar c = raw.toLower();
        if (c == u'ё')
            c = u'е';
        if (c.isSpace() || c == u'-' || c == u'_' || c == QChar(0x2013)) {
            // A blank is only remembered here and written before the next character. That joins a
            // run of blanks into one and drops those at the end; while `out` is empty nothing is
            // remembered, which drops those at the start.
            blank = !out.isEmpty();
            continue;
        }
        if (c == u'%') {
            // "Equity DD, %" has become "equity dd," with a blank pending when "%" arrives. The
            // comma is cut, the pending blank is forgotten, and the result is "equity dd%". The
            // loop is there for mixtures such as " ,".
            while (out.endsWith(u' ') || out.endsWith(u','))
                out.chop(1);
            blank = false;
        }
        if (blank)
            out.append(u' ');
        blank = false;
        out.append(c);
    }
    return out;
}

// The table is filled on the first call, and the language makes the initialisation of a local
// static safe between threads. Afterwards it is only read.
const QHash<QString, ExportMetric>& aliasTable()
{
    static const QHash<QString, ExportMetric> table = [] {
        QHash<QString, ExportMetric> t;
        // The keys pass through normalHeader again, so an alias not written in exact normal form
        // is still found.
        for (const Alias& alias : aliases)
            t.insert(normalHeader(QStringView(alias.name)), alias.metric);
        // These come after the aliases because insert replaces the value of an equal key: if an
        // alias ever clashed with a metric's own name, the own name would win.
        for (const MetricNames& names : metricNames) {
            t.insert(normalHeader(QStringView(names.english)), names.metric);
            t.insert(normalHeader(QStringView(names.caption)), names.metric);
        }
        return t;
    }();
    return table;
}

} // namespace

QString ExportMetricName(ExportMetric metric)
{
    // There is no range check, so the metric must be one of the enumerators.
    return QString::fromUtf16(metricNames[size_t(metric)].english);
}

QString ExportMetricCaption(ExportMetric metric)
{
    return QString::fromUtf16(metricNames[size_t(metric)].caption);
}

std::optional<ExportMetric> ExportMetricOfHeader(QStringView header)
{
    const auto& table = aliasTable();
    // The whole normalised text must match, not a part of it: "Profit Factor" is not taken for
    // "Profit", and an input called "Custom 2" stays an input.
    const auto found = table.constFind(normalHeader(header));
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace vantrel
