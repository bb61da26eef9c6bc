/*
 * Sets up the pass list's columns and keeps one parameter text per pass number. Storing and
 * looking up turn a row's item text into an index through the same check, so both must be given
 * the separator the text was written with.
 */
#include "app/PassTable.h"

#include "platform/Conversions.h"
#include "platform/ListView.h"

#include <cmath>

namespace vantrel {

// AddPassColumns() adds the columns in this order, so moving a caption moves its column.
const std::array<QString, PassColumn::VisibleCount> PassColumnCaptions = {
    QStringLiteral("Проход"),
    QStringLiteral("Прибыль"),
    QStringLiteral("Всего сделок"),
    QStringLiteral("Прибыльность"),
    QStringLiteral("Матожидание выигрыша"),
    QStringLiteral("Просадка $"),
    QStringLiteral("Просадка %"),
};

QString SortKeyColumnCaption()
{
    return QStringLiteral("---Xtra---");
}

void AddPassColumns(ListView& list)
{
    for (const QString& caption : PassColumnCaptions) {
        const int column = list.AddColumn(caption);
        list.SetColumnTag(column, QString::number(PassColumnSortType));
    }
}

int AddSortKeyColumn(ListView& list)
{
    const int column = list.AddColumn(SortKeyColumnCaption());
    // Zero width keeps the sort keys out of the user's sight; unlike the visible columns, this one
    // gets no sort type tag.
    list.SetColumnWidth(column, 0);
    return column;
}

std::optional<double> PassNumber(QStringView itemText, QStringView decimalSeparator)
{
    const std::optional<double> value = LocaleNumber(itemText, decimalSeparator);
    if (!value)
        return std::nullopt;
    return WholePart(*value);
}

std::optional<int> PassParameters::slot(QStringView itemText, QStringView decimalSeparator)
{
    const std::optional<double> number = PassNumber(itemText, decimalSeparator);
    // Size itself is already out of range. With a comma as separator, "7,9" has become 7 by now
    // and takes slot 7.
    if (!number || *number < 0 || *number >= Size)
        return std::nullopt;
    return static_cast<int>(*number);
}

void PassParameters::Store(QStringView itemText, QStringView decimalSeparator,
                           const QString& parameterText)
{
    // A text that gives no slot is dropped silently; storing again for the same number replaces
    // the earlier text.
    if (const std::optional<int> index = slot(itemText, decimalSeparator))
        texts_[static_cast<std::size_t>(*index)] = parameterText;
}

QString PassParameters::LookUp(QStringView itemText, QStringView decimalSeparator) const
{
    const std::optional<int> index = slot(itemText, decimalSeparator);
    return index ? At(*index) : QString();
}

QString PassParameters::At(int index) const
{
    if (index < 0 || index >= Size)
        return {};
    return texts_[static_cast<std::size_t>(index)];
}

} // namespace vantrel
