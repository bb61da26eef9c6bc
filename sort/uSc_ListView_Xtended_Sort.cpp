#include "sort/uSc_ListView_Xtended_Sort.h"

#include "passes/PassList.h"
#include "platform/Conversions.h"

#include <utility>
#include <vector>

namespace vantrel {

qint32 SortKindOfTag(const QString& tag)
{
    return RoundToEven(LeadingNumber(tag)).value_or(0);
}

uSc_ListView_Xtended_Sort::uSc_ListView_Xtended_Sort(DecimalSeparatorSource decimalSeparator)
    : decimalSeparator_(std::move(decimalSeparator))
{
}

bool uSc_ListView_Xtended_Sort::Sort(bool Sorted, qint16 NewSortIndex, qint32 NewSortType)
{
    if (BoundListView == nullptr)
        return false;
    if (!Sorted) {
        BoundListView->SetSorted(false);
        return true;
    }
    if (NewSortIndex == -1) {
        const qint16 column = CurrentSortIndex;
        if (!isColumn(column))
            return false;
        // Forgetting the current column makes it a new one, so its keys are built again.
        CurrentSortIndex = 0;
        if (Sort(true, column, CurrentSortType))
            return true;
        CurrentSortIndex = column;
        return false;
    }
    if (!isColumn(NewSortIndex))
        return false;
    if (NewSortIndex == CurrentSortIndex) {
        reverse();
        return true;
    }
    return sortNewColumn(NewSortIndex, NewSortType);
}

void uSc_ListView_Xtended_Sort::reverse()
{
    PassList& list = *BoundListView;
    list.SetSorted(false);
    CurrentSortOrder = CurrentSortOrder == 0 ? 1 : 0;
    list.SetSortOrder(CurrentSortOrder);
    list.SetSorted(true);
    SetHeaderIcons(CurrentSortIndex);
}

bool uSc_ListView_Xtended_Sort::sortNewColumn(qint16 NewSortIndex, qint32 NewSortType)
{
    PassList& list = *BoundListView;
    const int keyColumn = list.ColumnCount();
    if (buildsKeys(NewSortType) && keyColumn < 2)
        return false;
    const QString separator = buildsKeys(NewSortType) ? decimalSeparator_() : QString();
    // Every key is known to be buildable before the first is written: a click that cannot sort
    // leaves the rows, their keys, the arrow and the current column as they were.
    if (NewSortType == SortKind::FourDecimals && !numbersReadable(NewSortIndex, separator))
        return false;

    CurrentSortIndex = NewSortIndex;
    CurrentSortType = NewSortType;
    CurrentSortOrder = 0;
    list.SetSorted(false);

    if (buildsKeys(CurrentSortType)) {
        const PassList& model = list;
        // The keys of the previous build are overwritten where they lie. Number keys, the kind
        // every figure column has, are kept as values; the list makes their texts only when they
        // are shown.
        const bool asNumbers = CurrentSortType == SortKind::FourDecimals &&
                               CurrentSortIndex != keyColumn && separator.size() <= 1;
        if (asNumbers) {
            list.WriteNumberKeys(keyColumn, CurrentSortIndex, separator, emptyCells());
        } else {
            list.RewriteColumn(keyColumn, [&](int row, QString& key) {
                // The source may be the key cell itself.
                const QString source = model.Cell(row, CurrentSortIndex);
                if (CurrentSortType == SortKind::FourDecimals && source.isEmpty() &&
                    emptyNumbersLowest_) {
                    key.clear();
                    return true;
                }
                return BuildSortKey(source, CurrentSortType, separator, key);
            });
        }
        list.SetSortKey(keyColumn - 1);
    } else {
        list.SetSortKey(CurrentSortIndex - 1);
    }
    list.SetSortOrder(0);
    list.SetSorted(true);
    SetHeaderIcons(NewSortIndex);
    return true;
}

bool uSc_ListView_Xtended_Sort::numbersReadable(qint16 column, QStringView separator) const
{
    // The list reads a column's numbers once and keeps them, for the keys to come.
    return BoundListView->NumbersReadable(column, separator, emptyCells());
}

void uSc_ListView_Xtended_Sort::SetUp(PassList& myListView)
{
    CurrentSortIndex = 0;
    CurrentSortType = 0;
    CurrentSortOrder = 0;
    BoundListView = &myListView;
    // Kind 1 never fails; only a list without columns could refuse, and then there is nothing to
    // sort.
    static_cast<void>(Sort(true, 1, 1));
}

void uSc_ListView_Xtended_Sort::SetHeaderIcons(qint16 SortBy)
{
    if (BoundListView == nullptr)
        return;
    const int columns = BoundListView->ColumnCount();
    for (int column = 1; column <= columns; ++column)
        ShowHeaderIcon(*BoundListView, column, column == SortBy ? HeaderImageShown : 0);
}

void uSc_ListView_Xtended_Sort::ShowHeaderIcon(PassList& myListView, qint32 colNumber,
                                               qint32 showImage)
{
    if (colNumber < 1 || colNumber > myListView.ColumnCount())
        return;
    myListView.SetHeaderImageShown(colNumber, showImage != 0);
}

bool uSc_ListView_Xtended_Sort::isColumn(qint16 column) const
{
    return column >= 1 && column <= BoundListView->ColumnCount();
}

bool uSc_ListView_Xtended_Sort::BuildSortKey(const QString& text, qint32 kind,
                                             QStringView decimalSeparator, QString& key)
{
    switch (kind) {
    case SortKind::Text:
        key = TrimBlanks(LowerText(text));
        if (key.startsWith(u"the "))
            key.remove(0, 4);
        if (key.startsWith(u"a "))
            key.remove(0, 2);
        return true;
    case SortKind::WholeNumber:
    case SortKind::WholeNumberToo: {
        const QStringView pattern =
            LeadingNumber(text) >= 0 ? QStringView(u"+0000000000000") : u"0000000000000";
        key = PatternText(QStringView(text), pattern, decimalSeparator);
        return true;
    }
    case SortKind::FourDecimals: {
        const std::optional<double> value = LocaleNumber(text, decimalSeparator);
        if (!value)
            return false;
        // "-0" is zero: adding +0 turns -0 into +0, so it gets the "+" key of zero.
        const double number = *value + 0.0;
        const QStringView pattern =
            number >= 0 ? QStringView(u"+0000000000000.0000") : u"0000000000000.0000";
        PatternTextInto(key, number, pattern, decimalSeparator);
        return true;
    }
    case SortKind::Date:
        key = PatternText(QStringView(text), u"yyyy-mm-dd", decimalSeparator);
        return true;
    case SortKind::Time:
        key = PatternText(QStringView(text), u"hh-mm-ss", decimalSeparator);
        return true;
    default:
        key = text;
        return true;
    }
}

} // namespace vantrel
