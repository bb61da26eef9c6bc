/*
 * Serves a list held as texts to callers that want numbers, parsing a column only when it is first
 * asked for. The text getters read the constant rows and take no lock; Numbers, Inputs and
 * FurtherFigures parse under one mutex and store the result for later calls. The references they
 * return stay good for the object's life, since no stored result is erased or remade.
 */
#include "analysis/RowsAsPassColumns.h"

#include "platform/Conversions.h"

#include <limits>

namespace vantrel {

double FigureNumber(QStringView text, QStringView separator)
{
    // LocaleNumber reads the plain form the list shows figures in ("-1234,56", "391") in one pass.
    if (auto value = LocaleNumber(text, separator))
        return *value;
    // With "," as the separator, "12.5" gets its second try here; when the separator is already
    // "." a repeat could find nothing new.
    if (separator != u".") {
        if (auto value = LocaleNumber(text, u"."))
            return *value;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

RowsAsPassColumns::RowsAsPassColumns(SourceRows rows, QString furtherSeparator)
    : rows_(std::move(rows)), furtherSeparator_(std::move(furtherSeparator))
{
}

QString RowsAsPassColumns::Text(std::size_t record, int column) const
{
    // This check must come first, as the index into figures below is not checked.
    if (column < FirstPassTextColumn || column > LastPassTextColumn)
        return {};
    // Past the first column, column c is figures[c - 2]: 4 reads figures[2].
    const std::vector<QString>& texts =
        column == FirstPassTextColumn ? rows_.pass : rows_.figures[std::size_t(column - 2)];
    return record < texts.size() ? texts[record] : QString();
}

const std::vector<double>& RowsAsPassColumns::Numbers(int column,
                                                      QStringView decimalSeparator) const
{
    const std::lock_guard<std::mutex> guard(lock_);
    const auto key = std::make_pair(column, decimalSeparator.toString());
    if (const auto found = numbers_.find(key); found != numbers_.end())
        return found->second;
    // The map's nodes do not move on insertion, so references handed out for other keys survive
    // this one. A column outside the text range is stored too, as all NaN.
    std::vector<double>& numbers = numbers_[key];
    numbers.assign(RecordCount(), std::numeric_limits<double>::quiet_NaN());
    if (column >= FirstPassTextColumn && column <= LastPassTextColumn) {
        // Text takes no lock, so calling it with lock_ held cannot deadlock.
        for (std::size_t r = 0; r < numbers.size(); ++r)
            numbers[r] = FigureNumber(Text(r, column), decimalSeparator);
    }
    return numbers;
}

QString RowsAsPassColumns::ParameterText(std::size_t record) const
{
    if (record >= RecordCount())
        return {};
    // The function, when set, wins over the stored parameters and is asked by the pass text, not
    // by the record number.
    if (rows_.parameterTextOf)
        return rows_.parameterTextOf(rows_.pass[record]);
    return record < rows_.parameters.size() ? rows_.parameters[record] : QString();
}

const std::vector<InputColumn>& RowsAsPassColumns::Inputs(QStringView decimalSeparator) const
{
    const std::lock_guard<std::mutex> guard(lock_);
    const QString key = decimalSeparator.toString();
    if (const auto found = inputs_.find(key); found != inputs_.end())
        return found->second;
    // The lock also covers parser_, which all separators share.
    std::vector<InputColumn> inputs =
        rows_.parameterTextOf ? parser_.Build(rows_.pass, rows_.parameterTextOf,
                                              rows_.parameterSerial, decimalSeparator)
                              : parser_.Build(rows_.pass, rows_.parameters, decimalSeparator);
    return inputs_.emplace(key, std::move(inputs)).first->second;
}

const std::vector<PassColumns::FurtherFigure>& RowsAsPassColumns::FurtherFigures() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    // A flag rather than a test for emptiness, since a list without further figures is a finished
    // result as well.
    if (furtherMade_)
        return further_;
    furtherMade_ = true;
    for (const SourceRows::Figure& figure : rows_.further) {
        FurtherFigure made{figure.name, {}};
        made.numbers.assign(RecordCount(), std::numeric_limits<double>::quiet_NaN());
        // Stops at the shorter of the two: with 5 records and 3 texts the last two stay NaN, and
        // surplus texts are ignored.
        for (std::size_t r = 0; r < made.numbers.size() && r < figure.texts.size(); ++r)
            made.numbers[r] = FigureNumber(figure.texts[r], furtherSeparator_);
        further_.push_back(std::move(made));
    }
    return further_;
}

QString RowsAsPassColumns::FurtherFigureText(std::size_t figure, std::size_t record) const
{
    if (figure >= rows_.further.size())
        return {};
    const std::vector<QString>& texts = rows_.further[figure].texts;
    return record < texts.size() ? texts[record] : QString();
}

} // namespace vantrel
