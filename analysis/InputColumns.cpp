/*
 * Turns the parameter texts of the passes into typed columns with one entry per row. Build sends
 * each row's text through parse, which stores its pieces as pairs of name and value ids and
 * remembers them under the whole text. Build then spreads those ids over the rows, and decides for
 * each column whether it holds numbers or texts. The ids are indexes into tables that outlive a
 * single build, so those tables may only be dropped together and before a build has taken ids from
 * them.
 */
#include "analysis/InputColumns.h"

#include "platform/Conversions.h"

#include <cmath>
#include <limits>
#include <optional>

namespace vantrel {

QString UnnamedInputsCaption()
{
    return QStringLiteral("(без имени)");
}

namespace {

// The point is tried first and the given separator is only a fallback, so a text that reads as a
// number with "." never takes its meaning from the separator.
std::optional<double> InputNumber(QStringView text, QStringView separator)
{
    if (auto value = LocaleNumber(text, u"."))
        return value;
    if (!separator.isEmpty() && separator != u".")
        return LocaleNumber(text, separator);
    return std::nullopt;
}

} // namespace

qint32 InputParser::nameId(const QString& name)
{
    // An id is the name's index in names_, so the hash and the vector must grow together; valueId
    // keeps the same rule for values_.
    const auto found = nameIds_.constFind(name);
    if (found != nameIds_.cend())
        return *found;
    const qint32 id = qint32(names_.size());
    names_.push_back(name);
    nameIds_.insert(name, id);
    return id;
}

qint32 InputParser::valueId(const QString& value)
{
    const auto found = valueIds_.constFind(value);
    if (found != valueIds_.cend())
        return *found;
    const qint32 id = qint32(values_.size());
    values_.push_back(value);
    valueIds_.insert(value, id);
    return id;
}

qint32 InputParser::parse(const QString& text)
{
    // The result is an index into parsed_. A hit reuses the earlier split as it stands, including
    // which pieces went to the unnamed column.
    const auto found = parsedByText_.constFind(text);
    if (found != parsedByText_.cend())
        return *found;

    // The pieces of one text lie next to each other in pieces_, so a start and a count describe
    // them.
    const qint32 first = qint32(pieces_.size());
    QString unnamed;
    QHash<QString, int> seen;
    for (QStringView piece : QStringView(text).split(u';')) {
        piece = piece.trimmed();
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf(u'=');
        const QString name = equals < 0 ? QString() : piece.left(equals).trimmed().toString();
        if (name.isEmpty()) {
            if (!unnamed.isEmpty())
                unnamed += QStringLiteral("; ");
            unnamed += piece;
            continue;
        }
        // Repeats are counted by the name as written: "a=1;a=2" fills the columns "a" and "a (2)".
        const int occurrence = ++seen[name];
        const QString column =
            occurrence == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(occurrence);
        const QString value = piece.mid(equals + 1).trimmed().toString();
        // The limit counts the names of all remembered texts, not just this one, and a name
        // already known still passes when the table is full. The unnamed caption is added below
        // without this check.
        if (!nameIds_.contains(column) && qsizetype(names_.size()) >= MaxColumns) {
            if (!unnamed.isEmpty())
                unnamed += QStringLiteral("; ");
            unnamed += piece;
            continue;
        }
        // An empty value still names its column, so columns keep the order of the names.
        pieces_.push_back({nameId(column), value.isEmpty() ? -1 : valueId(value)});
    }
    if (!unnamed.isEmpty())
        pieces_.push_back({nameId(UnnamedInputsCaption()), valueId(unnamed)});

    const qint32 id = qint32(parsed_.size());
    parsed_.push_back({first, qint32(pieces_.size()) - first});
    parsedByText_.insert(text, id);
    return id;
}

void InputParser::forget()
{
    // Pieces refer to names_ and values_ by index, and parsedByText_ refers to parsed_, so
    // clearing only some of these would leave ids pointing at wrong entries.
    parsedByText_.clear();
    parsed_.clear();
    pieces_.clear();
    nameIds_.clear();
    names_.clear();
    valueIds_.clear();
    values_.clear();
}

std::vector<InputColumn> InputParser::Build(const std::vector<QString>& parameterTexts,
                                            QStringView decimalSeparator)
{
    const std::size_t rows = parameterTexts.size();
    // This must come before the first parse of the build, because ids taken earlier would lose
    // their meaning. With 10 rows, 1040 remembered texts are kept and 1041 are dropped.
    if (parsed_.size() > 4 * rows + 1000)
        forget();

    // Per column (by name id), the value id of every row; -1 where the row lacks it.
    std::vector<qint32> columnOfName;
    std::vector<std::vector<qint32>> ids;
    std::vector<qint32> nameOfColumn;
    for (std::size_t r = 0; r < rows; ++r) {
        const Parsed parsed = parsed_[std::size_t(parse(parameterTexts[r]))];
        for (qint32 p = parsed.first; p < parsed.first + parsed.count; ++p) {
            const Piece piece = pieces_[std::size_t(p)];
            if (std::size_t(piece.name) >= columnOfName.size())
                columnOfName.resize(std::size_t(piece.name) + 1, -1);
            qint32& column = columnOfName[std::size_t(piece.name)];
            // A column is created when its name first turns up in this build, which gives the
            // order of appearance; names known only from earlier builds get none.
            if (column < 0) {
                column = qint32(ids.size());
                ids.emplace_back(rows, -1);
                nameOfColumn.push_back(piece.name);
            }
            if (piece.value >= 0)
                ids[std::size_t(column)][r] = piece.value;
        }
    }

    // A number per distinct value, read once.
    std::vector<double> numberOf(values_.size(), std::numeric_limits<double>::quiet_NaN());
    // A separate flag is needed because NaN in numberOf can also mean that the text was read and
    // is no number.
    std::vector<bool> numberRead(values_.size(), false);
    const auto number = [&](qint32 id) {
        if (!numberRead[std::size_t(id)]) {
            numberRead[std::size_t(id)] = true;
            if (auto value = InputNumber(values_[std::size_t(id)], decimalSeparator))
                numberOf[std::size_t(id)] = *value;
        }
        return numberOf[std::size_t(id)];
    };

    std::vector<InputColumn> columns(ids.size());
    for (std::size_t c = 0; c < ids.size(); ++c) {
        InputColumn& column = columns[c];
        const std::vector<qint32>& rowIds = ids[c];
        column.name = names_[std::size_t(nameOfColumn[c])];
        // A column whose values are all missing stays numeric, filled with NaN, and is not
        // constant.
        bool numeric = true;
        bool constant = rows > 0;
        for (std::size_t r = 0; r < rows; ++r) {
            const qint32 id = rowIds[r];
            if (id < 0) {
                constant = false;
                continue;
            }
            if (id != rowIds[0])
                constant = false;
            // While the column stays numeric, every value present is read here, which is why the
            // loop below can take numberOf directly.
            if (numeric && std::isnan(number(id)))
                numeric = false;
        }
        column.numeric = numeric;
        column.constant = constant;
        if (numeric) {
            column.numbers.resize(rows);
            for (std::size_t r = 0; r < rows; ++r)
                column.numbers[r] = rowIds[r] < 0 ? std::numeric_limits<double>::quiet_NaN()
                                                  : numberOf[std::size_t(rowIds[r])];
        } else {
            // Renumbers the parser-wide value ids into the column's own compact ids by first
            // appearance: 7, 3, 7 become 0, 1, 0.
            QHash<qint32, qint32> local;
            column.textIds.resize(rows);
            for (std::size_t r = 0; r < rows; ++r) {
                const qint32 id = rowIds[r];
                if (id < 0) {
                    column.textIds[r] = -1;
                    continue;
                }
                auto found = local.constFind(id);
                if (found == local.cend()) {
                    found = local.insert(id, qint32(column.texts.size()));
                    column.texts.push_back(values_[std::size_t(id)]);
                }
                column.textIds[r] = *found;
            }
        }
    }
    return columns;
}

} // namespace vantrel
