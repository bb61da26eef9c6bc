#pragma once

#include "passes/PassList.h"
#include "platform/LocaleInfo.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace vantrel {

class PassList;

// The sort kinds a column header's tag names (see uSc_ListView_Xtended_Sort for their keys).
namespace SortKind {
inline constexpr qint32 OwnText = 0; // and every kind not named here: no keys
inline constexpr qint32 Text = 1;
inline constexpr qint32 WholeNumber = 2;
inline constexpr qint32 WholeNumberToo = 3; // written as kind 2
inline constexpr qint32 FourDecimals = 4;
inline constexpr qint32 Date = 5;
inline constexpr qint32 Time = 6;
} // namespace SortKind

// The sort kind a column header's tag carries: the tag read as a number ("." as the decimal
// point) and rounded to the nearest whole number, an exact half to the even one. An empty tag, a
// tag that is no number, and one whose value does not fit 32 bits all give 0, the kind that sorts
// a column on its own text.
qint32 SortKindOfTag(const QString& tag);

// Orders a list by one of its columns and marks that column with an arrow in its header.
//
// The list sorts rows by comparing the texts of one column. So that numbers, dates and times sort
// by value, the sorter turns every cell of the chosen column into a key, writes the keys into the
// list's last column (the key column, which the list must reserve for them) and lets the list sort
// on that. How a key is made depends on the column's kind:
//   1  text: lower-cased, blanks trimmed, then a leading "the " and after it a leading "a "
//   dropped; 2, 3  whole number: "+0000000000013" for 13, "-0000000000005" for -5; 4  number with
//   four decimals: "+0000000001234,5000" for 1234.5 in a "," locale; 5  date: "yyyy-mm-dd";  6
//   time: "hh-mm-ss"; any other kind: no keys, the list sorts on the column's own text.
// Columns count from 1, column 1 being the rows' own text.
class uSc_ListView_Xtended_Sort {
public:
    // The showImage value of ShowHeaderIcon that shows the arrow.
    static constexpr qint32 HeaderImageShown = 2048;

    // The separator is asked for once by every Sort that builds keys.
    explicit uSc_ListView_Xtended_Sort(DecimalSeparatorSource decimalSeparator);

    // Sorted false switches the list's sorting off and changes nothing else. With Sorted true:
    // - the current column again reverses the order and sorts on the keys already in the key
    //   column, whatever they are (NewSortType is ignored);
    // - -1 sorts the current column anew, ascending, rebuilding its keys with its kind;
    // - any other column becomes the current one, with kind NewSortType and ascending order: for
    //   kinds 1 to 6 every row gets its key and the list sorts on the key column, for other kinds
    //   it sorts on the column itself.
    // Each such call ends with one sort of the list, then the arrow on the sort column only.
    //
    // Gives false, changing nothing, when a key cannot be built: a kind-4 cell that is no number
    // in the locale (an empty one too, unless empty numbers sort lowest). The rows, their keys,
    // the list's sorting, the arrows and the sorter's column, kind and order all stay as they were
    // before the call, so a further click on that column is again a new column's. Also gives
    // false, changing nothing, before SetUp, for a column the list does not have (0, below -1,
    // above the column count), and for kinds 1 to 6 on a list of one column, which has no room
    // for keys.
    [[nodiscard]] bool Sort(bool Sorted, qint16 NewSortIndex, qint32 NewSortType);

    // Whether an empty kind-4 cell gets the empty key, which sorts below every number, rather
    // than stopping the build. The terminal's XML export leaves a figure empty where the pass has
    // none (a pass without trades has no profit factor); an HTML report's cells are all figures.
    // Off at first; a load sets it for what it read. Takes effect at the next key build.
    void SetEmptyNumbersLowest(bool lowest) { emptyNumbersLowest_ = lowest; }

    // Binds the sorter to the list for its whole life and sorts it by column 1 as text, ascending,
    // with the up arrow on column 1.
    void SetUp(PassList& myListView);

    // Holds no column as the current one: the next Sort on any column builds its keys anew, as
    // a Sort on another column before it would have made it. Changes nothing else.
    void ForgetSortColumn() { CurrentSortIndex = 0; }

    // Shows the arrow in the header of column SortBy and in no other.
    void SetHeaderIcons(qint16 SortBy);

    // Shows the list's header image SortOrder() to the right of the caption of column colNumber
    // when showImage is not 0 (HeaderImageShown), or no image when it is 0. Other column numbers
    // are ignored.
    void ShowHeaderIcon(PassList& myListView, qint32 colNumber, qint32 showImage);

    // What the sorter holds: the column the list is sorted by (0 for none), the kind its keys
    // were built with, and the order (0 ascending, 1 descending).
    struct State {
        qint16 CurrentSortIndex = 0;
        qint32 CurrentSortType = 0;
        qint32 CurrentSortOrder = 0;
        friend bool operator==(const State&, const State&) = default;
    };
    State CurrentState() const { return {CurrentSortIndex, CurrentSortType, CurrentSortOrder}; }

private:
    // Writes the key of a cell of the given kind into key, reusing its memory, or gives false
    // when it cannot be built. Kinds outside 1 to 6 give the text itself.
    static bool BuildSortKey(const QString& text, qint32 kind, QStringView decimalSeparator,
                             QString& key);
    static bool buildsKeys(qint32 kind) { return kind >= SortKind::Text && kind <= SortKind::Time; }
    bool isColumn(qint16 column) const;
    bool sortNewColumn(qint16 NewSortIndex, qint32 NewSortType);
    // Whether every cell of the column gives a kind-4 key.
    bool numbersReadable(qint16 column, QStringView separator) const;
    PassList::EmptyCells emptyCells() const
    {
        return emptyNumbersLowest_ ? PassList::EmptyCells::Lowest : PassList::EmptyCells::NoNumber;
    }
    void reverse();

    DecimalSeparatorSource decimalSeparator_;

    PassList* BoundListView = nullptr;
    qint16 CurrentSortIndex = 0;
    qint32 CurrentSortType = 0;
    qint32 CurrentSortOrder = 0;
    bool emptyNumbersLowest_ = false;
};

} // namespace vantrel
