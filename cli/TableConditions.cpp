/*
 * Turns the texts of --where, --sort and --objective into settings of a RowQuery, checking column
 * names against the query's table, which must therefore be set first. Each function returns an
 * error text or nothing, and changes the query only after its whole text has passed. Conditions
 * narrow what the query already holds on a column, while the order and the objectives are replaced
 * as a whole.
 */
#include "cli/TableConditions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel {

namespace {

struct ParsedCondition {
    int column = -1;
    QString op;
    QString value;
};

// The longest column name the condition starts with, followed by an operator.
std::optional<ParsedCondition> Split(const AnalysisTable& table, const QString& condition)
{
    const QString text = condition.trimmed();
    std::optional<ParsedCondition> best;
    int bestLength = -1;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const QString& name = table.Column(c).name;
        // Names may contain blanks or operators, so the text is matched against the table's
        // columns instead of being cut at the first operator. With columns "X" and "X=Y", the text
        // "X=Y=3" means the second with the value 3. A longer name with no operator after it does
        // not displace a shorter one that has one.
        if (name.size() <= bestLength || !text.startsWith(name))
            continue;
        const QString rest = text.mid(name.size()).trimmed();
        // The two-character operators come first: testing ">" before ">=" would read ">= 5" as ">"
        // with the value "= 5".
        for (const QString& op : {QStringLiteral(">="), QStringLiteral("<="), QStringLiteral(">"),
                                  QStringLiteral("<"), QStringLiteral("=")}) {
            if (rest.startsWith(op)) {
                best = ParsedCondition{c, op, rest.mid(op.size()).trimmed()};
                bestLength = int(name.size());
                break;
            }
        }
    }
    return best;
}

// A range that no value passes, for conditions that cannot hold together.
void KeepNothing(RowQuery& query)
{
    // From 1 to 0: no number is both at least 1 and at most 0.
    query.SetRange({query.Table()->Column(AnalysisTable::PassColumn).name, 1.0, 0.0});
}

} // namespace

std::optional<QString> AddWhere(RowQuery& query, const QString& condition)
{
    const AnalysisTable* table = query.Table();
    const std::optional<ParsedCondition> parsed = table ? Split(*table, condition) : std::nullopt;
    if (!parsed) {
        return QStringLiteral("Условие \"%1\" не понято: нужно \"СТОЛБЕЦ ОП ЗНАЧЕНИЕ\" со "
                              "столбцом таблицы и ОП из >, >=, <, <=, =.")
            .arg(condition);
    }
    const TableColumn& column = table->Column(parsed->column);
    if (!column.numeric) {
        if (parsed->op != u"=")
            return QStringLiteral("Столбец \"%1\" текстовый: для него есть только =.")
                .arg(column.name);
        // A text cell has one value, so "=" with A and then with B can keep no row, while
        // repeating A changes nothing.
        const QStringList held = query.OneOfValues(column.name);
        if (!held.isEmpty() && !held.contains(parsed->value))
            KeepNothing(query);
        else
            query.SetOneOf({column.name, {parsed->value}});
        return std::nullopt;
    }
    const std::optional<std::optional<double>> bound = ParseBound(parsed->value, u",");
    // Both levels of the optional must hold a value, and infinities and NaN are refused, since
    // they make no usable bound.
    if (!bound || !*bound || !std::isfinite(**bound))
        return QStringLiteral("В условии \"%1\" значение \"%2\" - не число.")
            .arg(condition, parsed->value);
    const double x = **bound;
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    // Starts from the range already held, so conditions intersect: ">= 2", ">= 5" and "<= 9" on
    // one column give 5 to 9.
    RangeCondition range = query.RangeOf(column.name).value_or(RangeCondition{column.name, {}, {}});
    const auto raiseFrom = [&range](double from) {
        range.from = range.from ? std::max(*range.from, from) : from;
    };
    const auto lowerTo = [&range](double to) {
        range.to = range.to ? std::min(*range.to, to) : to;
    };
    // The range includes its ends, so a strict bound moves to the neighbouring double: "> 5"
    // starts about 9e-16 above 5, which drops 5 itself and nothing else.
    if (parsed->op == u">")
        raiseFrom(std::nextafter(x, Infinity));
    else if (parsed->op == u">=")
        raiseFrom(x);
    else if (parsed->op == u"<")
        lowerTo(std::nextafter(x, -Infinity));
    else if (parsed->op == u"<=")
        lowerTo(x);
    else {
        // Equality is a range of one point. Against a held range that starts at 5, "= 3" gives 5
        // to 3, which again keeps nothing.
        raiseFrom(x);
        lowerTo(x);
    }
    query.SetRange(range);
    return std::nullopt;
}

std::optional<QString> SetSortSpec(RowQuery& query, const QString& spec)
{
    const AnalysisTable* table = query.Table();
    std::vector<SortKey> keys;
    // The order of the pieces is the order of the keys. Empty pieces are skipped, so a trailing
    // comma does no harm.
    for (const QString& piece : spec.split(u',', Qt::SkipEmptyParts)) {
        QString name = piece.trimmed();
        bool descending = false;
        if (name.endsWith(QStringLiteral(":desc"))) {
            descending = true;
            name.chop(5);
        } else if (name.endsWith(QStringLiteral(":asc"))) {
            name.chop(4);
        }
        // Trimmed again because "NAME :desc" leaves a blank once the suffix is cut off.
        name = name.trimmed();
        if (!table || table->ColumnNamed(name) < 0)
            return QStringLiteral("В таблице нет столбца \"%1\".").arg(name);
        keys.push_back({name, descending});
    }
    if (int(keys.size()) > RowQuery::MaxSortKeys)
        return QStringLiteral("Упорядочить можно не более чем по %1 столбцам.")
            .arg(RowQuery::MaxSortKeys);
    query.SetSortKeys(std::move(keys));
    return std::nullopt;
}

std::optional<QString> SetObjectiveSpecs(RowQuery& query, const QStringList& specs)
{
    const AnalysisTable* table = query.Table();
    if (specs.isEmpty() || !table)
        return std::nullopt;
    if (specs.size() < 2 || specs.size() > 3)
        return QStringLiteral("Целей (--objective) нужно две или три, а не %1.").arg(specs.size());
    std::vector<ParetoObjective> objectives;
    for (const QString& spec : specs) {
        // The last colon splits the text, so a column name may hold colons itself: "A:B:max" is
        // column "A:B" with "max". With no colon the direction is empty and the check below
        // refuses it.
        const qsizetype colon = spec.lastIndexOf(u':');
        const QString direction = colon < 0 ? QString() : spec.mid(colon + 1).trimmed();
        const QString name = colon < 0 ? spec.trimmed() : spec.left(colon).trimmed();
        if (direction != u"max" && direction != u"min")
            return QStringLiteral("Цель \"%1\" не понята: нужно \"СТОЛБЕЦ:max\" или "
                                  "\"СТОЛБЕЦ:min\".")
                .arg(spec);
        const int column = table->ColumnNamed(name);
        if (column < 0)
            return QStringLiteral("В таблице нет столбца \"%1\".").arg(name);
        // The front ranks are worked out from the objectives, so their own column cannot be one of
        // them.
        if (!table->Column(column).numeric || column == table->FrontColumn())
            return QStringLiteral("Столбец \"%1\" не может быть целью: нужен числовой столбец, "
                                  "кроме \"%2\".")
                .arg(name, AnalysisTable::FrontCaption());
        // Only names are compared, so one column given with both "max" and "min" counts as twice
        // too.
        for (const ParetoObjective& held : objectives) {
            if (held.column == name)
                return QStringLiteral("Столбец \"%1\" указан целью дважды.").arg(name);
        }
        objectives.push_back({name, direction == u"max"});
    }
    query.SetObjectives(std::move(objectives));
    return std::nullopt;
}

} // namespace vantrel
