#pragma once

#include "analysis/RowQuery.h"

#include <QString>

#include <optional>

namespace vantrel {

// Adds a condition typed as "COLUMN OP VALUE" (OP one of >, >=, <, <=, =; blanks around the
// operator optional) to the query, beside those it holds: the column is one of its table's by
// name, the value a number ("." or "," as the decimal mark) for a numeric column, any text after
// "=" for a text column. Conditions on one column hold together. Gives what is wrong, in Russian,
// or nothing when the condition was added.
std::optional<QString> AddWhere(RowQuery& query, const QString& condition);

// Sets the query's order from "COLUMN[:desc],COLUMN[:asc]..." (at most RowQuery::MaxSortKeys
// columns). Gives what is wrong, in Russian, or nothing.
std::optional<QString> SetSortSpec(RowQuery& query, const QString& spec);

// Sets the query's front objectives from "COLUMN:max" / "COLUMN:min" texts, two or three of
// them, each a numeric column of the table other than "Фронт", none twice. No texts keep the
// defaults. Gives what is wrong, in Russian, or nothing.
std::optional<QString> SetObjectiveSpecs(RowQuery& query, const QStringList& specs);

} // namespace vantrel
