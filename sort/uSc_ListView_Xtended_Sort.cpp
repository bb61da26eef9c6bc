#include "sort/uSc_ListView_Xtended_Sort.h"

#include "platform/Conversions.h"
#include "platform/ListView.h"

#include <QSignalBlocker>

#include <utility>

namespace vantrel {

namespace {

// Writes the keys into the key column without a change signal per cell, which would cost the
// views a lookup per row: they hear of all written cells at once when the writing ends, however
// it ends. (A bulk column setter on the list would make this unnecessary.)
class KeyColumnWriter {
public:
    KeyColumnWriter(ListModel& model, int column) : model_(model), column_(column), quiet_(&model)
    {
    }
    KeyColumnWriter(const KeyColumnWriter&) = delete;
    KeyColumnWriter& operator=(const KeyColumnWriter&) = delete;
    ~KeyColumnWriter()
    {
        quiet_.unblock();
        if (lastRow_ > 0) {
            emit model_.dataChanged(model_.index(0, column_ - 1),
                                    model_.index(lastRow_ - 1, column_ - 1), {Qt::DisplayRole});
        }
    }

    // Rows are written from the top down.
    void Write(int row, const QString& key)
    {
        model_.SetSubItems(row, column_ - 1, key);
        lastRow_ = row;
    }

private:
    ListModel& model_;
    const int column_;
    QSignalBlocker quiet_;
    int lastRow_ = 0;
};

} // namespace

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
        return Sort(true, column, CurrentSortType);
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
    ListView& list = *BoundListView;
    list.SetSorted(false);
    CurrentSortOrder = CurrentSortOrder == 0 ? 1 : 0;
    list.SetSortOrder(CurrentSortOrder);
    list.SetSorted(true);
    SetHeaderIcons(CurrentSortIndex);
}

bool uSc_ListView_Xtended_Sort::sortNewColumn(qint16 NewSortIndex, qint32 NewSortType)
{
    ListView& list = *BoundListView;
    const int keyColumn = list.ColumnCount();
    if (buildsKeys(NewSortType) && keyColumn < 2)
        return false;

    CurrentSortIndex = NewSortIndex;
    CurrentSortType = NewSortType;
    CurrentSortOrder = 0;
    list.SetSorted(false);

    if (buildsKeys(CurrentSortType)) {
        const QString separator = decimalSeparator_();
        ListModel& model = list.Model();
        const int rows = model.Count();
        {
            KeyColumnWriter keys(model, keyColumn);
            for (int row = 1; row <= rows; ++row) {
                const std::optional<QString> key =
                    BuildSortKey(model.Cell(row, CurrentSortIndex), CurrentSortType, separator);
                if (!key)
                    return false;
                keys.Write(row, *key);
            }
        }
        list.SetSortKey(keyColumn - 1);
    } else {
        list.SetSortKey(CurrentSortIndex - 1);
    }
    // Only now, for the header shows image SortOrder(): a key that cannot be built leaves the
    // arrow pointing the way the rows still lie.
    list.SetSortOrder(0);
    list.SetSorted(true);
    SetHeaderIcons(NewSortIndex);
    return true;
}

void uSc_ListView_Xtended_Sort::SetUp(ListView& myListView)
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

void uSc_ListView_Xtended_Sort::ShowHeaderIcon(ListView& myListView, qint32 colNumber,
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

std::optional<QString> uSc_ListView_Xtended_Sort::BuildSortKey(const QString& text, qint32 kind,
                                                               QStringView decimalSeparator)
{
    switch (kind) {
    case 1: {
        QString key = TrimBlanks(LowerText(text));
        if (key.startsWith(u"the "))
            key.remove(0, 4);
        if (key.startsWith(u"a "))
            key.remove(0, 2);
        return key;
    }
    case 2:
    case 3: {
        const QStringView pattern =
            LeadingNumber(text) >= 0 ? QStringView(u"+0000000000000") : u"0000000000000";
        return PatternText(QStringView(text), pattern, decimalSeparator);
    }
    case 4: {
        const std::optional<double> value = LocaleNumber(text, decimalSeparator);
        if (!value)
            return std::nullopt;
        // "-0" is zero: adding +0 turns -0 into +0, so it gets the "+" key of zero.
        const double number = *value + 0.0;
        const QStringView pattern =
            number >= 0 ? QStringView(u"+0000000000000.0000") : u"0000000000000.0000";
        return PatternText(number, pattern, decimalSeparator);
    }
    case 5:
        return PatternText(QStringView(text), u"yyyy-mm-dd", decimalSeparator);
    case 6:
        return PatternText(QStringView(text), u"hh-mm-ss", decimalSeparator);
    default:
        return text;
    }
}

} // namespace vantrel
