#pragma once

#include "passes/PassListListener.h"
#include "platform/ListRowBatch.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantrel {

class FourDecimalKey;

// The pass list's rows: the passes the main list shows, and its columns with their captions,
// widths, tags and whether their header shows the sort image. It orders its own rows when
// sorting is switched on, and tells its listeners (see PassListListener) of every change, so
// that a view follows it without a copy. A plain class: the subsystems and the command-line
// program use it without a window.
//
// Storage: the texts of all rows lie in one character buffer, each cell a small fixed-size entry
// pointing into it, row after row; the rows the list shows are an index into those entries. A
// sort reorders the index, a removal drops index entries, and the view gets a cell's text only
// when it paints it. A cell may also hold a sort key of the sorter's kind 4 as its value (see
// WriteNumberKeys): its text is made when someone reads it. The texts have 2^32 places in all:
// every character stored since the list was emptied takes one, and a tidying of the storage
// gives back those of overwritten texts and removed rows. A text that would not find a place even
// after a tidying throws std::length_error, as a vector that cannot grow does; no reader comes
// near it (see MaxReservedCharacters).
//
// Rows and columns count from 1, as the list's users speak of them: column 1 is a row's own text,
// column k + 1 its sub-item k. Row and column numbers passed in must lie inside the list; outside
// it a read gives the empty text and a change does nothing.
class PassList {
public:
    PassList();
    // A list whose texts have only this many places (fewer than the 2^32 a list has), for tests
    // that reach the bound; see makeRoomForCharacters.
    explicit PassList(std::size_t characterPlaces);
    PassList(const PassList&) = delete;
    PassList& operator=(const PassList&) = delete;

    // Who hears of the changes, in the order added; a listener stays until it is removed, and
    // must be removed before it goes.
    void AddListener(PassListListener& listener);
    void RemoveListener(PassListListener& listener);

    // Rows. Appending puts rows at the end, also while sorting is on.
    int Add(const QString& text);
    // Appends many rows in one step. Each list holds the texts from column 1 on; missing texts are
    // empty, texts beyond the last column are dropped.
    void AddRows(std::vector<QStringList> rows);
    // The same for a batch; the batch is emptied.
    void AddRows(ListRowBatch& batch);
    // Makes room for this many more rows and characters of text, so that a reader that knows
    // about how much is coming appends without moving what it appended before. Room that stays
    // unused costs address space, not memory. The room is only a hint: counts beyond the bounds
    // below are cut to them, and room that cannot be had is not made (nothing is thrown).
    void Reserve(std::size_t rows, std::size_t characters);
    // No reader hands the list more than a gibibyte (the bound of reports, exports and snapshots),
    // a byte of it is at most one character, and no row takes fewer than 8 bytes of it.
    static constexpr std::size_t MaxReservedCharacters = std::size_t(1) << 30;
    static constexpr std::size_t MaxReservedRows = MaxReservedCharacters / 8;
    // The room past the rows and characters held, as places in memory: where the next rows'
    // entries go in each array kept per row, and where the next characters go. For a reader that
    // has their pages taken on another thread ahead of its appends (FillPages): only places,
    // valid until the room is outgrown or the list is cleared, never to be written through.
    struct RoomAhead {
        struct Part {
            const char* start = nullptr;
            std::size_t bytesPerItem = 0; // per row, or per character
            std::size_t items = 0;        // how many fit
        };
        std::vector<Part> rowParts;
        Part characters;
    };
    RoomAhead Room() const;
    void Clear();
    void Remove(int index);
    // Removes every row for which the test holds, in one pass. The rows left keep their order, as
    // if the others had been removed one at a time from the bottom.
    void RemoveIf(const std::function<bool(int index)>& test);
    int Count() const { return static_cast<int>(order_.size()); }
    QString Text(int index) const { return Cell(index, 1); }
    QString SubItems(int index, int k) const { return Cell(index, k + 1); }
    void SetSubItems(int index, int k, const QString& text);
    // Rewrites one column in place, from row 1 down: write(row, text) changes the row's text, or
    // leaves it as it is and gives false to stop there; the rows below keep their texts too. The
    // listeners hear once of the rows written. Gives the number of rows written.
    int RewriteColumn(int column, const std::function<bool(int index, QString& text)>& write);
    // What a number key of an empty text is: none (the text is no number), or the empty key,
    // which sorts below every number (the list orders the empty text first).
    enum class EmptyCells { NoNumber, Lowest };
    // Writes into the key column, from row 1 down, the kind-4 sort key of each row's text in the
    // source column read as a locale number (see FourDecimalKey), written with the separator as
    // its decimal mark; stops at the first text that is no number, whose row and the rows below
    // keep their cells. The source must be another column and the separator at most one
    // character. The listeners hear once of the rows written. Gives the number of rows written.
    int WriteNumberKeys(int keyColumn, int sourceColumn, QStringView decimalSeparator,
                        EmptyCells empty = EmptyCells::NoNumber);
    // Whether every row's text in the column reads as a locale number (LocaleNumber) with the
    // separator, an empty text counting as one with EmptyCells::Lowest: whether WriteNumberKeys
    // would write every row.
    bool NumbersReadable(int column, QStringView decimalSeparator, EmptyCells empty) const;
    QString Cell(int index, int column) const;
    // The cell's text read as a locale number (LocaleNumber), or nothing. The numbers of a column
    // are read for a separator in one pass and kept until the column changes, as long as the
    // columns read last fit in a few megabytes (a large list's only while it is sorted by them).
    std::optional<double> Number(int index, int column, QStringView decimalSeparator) const;
    // The text of a cell without a copy, valid until the list next changes; the empty view for a
    // cell that holds a number key (read those through Cell).
    QStringView CellView(int index, int column) const;
    // The text of any cell, without a copy where it is stored as a text; a number key's text is
    // made in scratch. Valid until the list or scratch next changes.
    QStringView CellText(int index, int column, QString& scratch) const;
    // The rows in the order their cells lie in memory, for loops that read every cell of every
    // row: once the list is sorted, reading in its order jumps about in memory. A record is the
    // storage of one row; RowsOfRecords gives for each record the row that shows it (1-based),
    // or 0 for a record no row shows (a removed row's). RecordCellText reads a record's cell as
    // CellText reads a row's.
    std::vector<int> RowsOfRecords() const;
    QStringView RecordCellText(std::size_t record, int column, QString& scratch) const;
    // Each row's origin: the number of its row among all appended since the list was last
    // emptied, counted from 0, which sorts, removals and the tidying of the storage keep. A
    // load's rows are its records in reading order, so a row's origin names its pass's record
    // (see PassColumns). SetRowOrigins gives the rows, from row 1 down, new origins; a list of
    // another length than Count() changes nothing.
    std::uint32_t RowOrigin(int index) const;
    // Hands the characters of every text stored so far over to a buffer that is never changed
    // again, shared with the caller, and gives it: a load's texts lie there in the order they
    // were appended (after Clear, the texts of ListRowBatch after ListRowBatch, side by side),
    // so its records can read them without a copy of their own. Later texts are stored apart.
    // Gives null, changing nothing, once a text was overwritten or left out since the list was
    // emptied, or after a first hand-over.
    std::shared_ptr<const std::vector<char16_t>> ShareTexts();
    std::vector<std::uint32_t> RowOrigins() const;
    void SetRowOrigins(const std::vector<std::uint32_t>& origins);

    // Columns.
    int AddColumn(const QString& caption);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    QString ColumnText(int column) const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    QString ColumnTag(int column) const;
    void SetColumnTag(int column, const QString& tag);
    // Per column whether its header shows image SortOrder() of the view's header images.
    void SetHeaderImageShown(int column, bool shown);
    bool HeaderImageShown(int column) const;

    // A function the list calls now and again (about every 30 ms) during its long operations on
    // many rows, sorts and removals among them, so that the window can answer events meanwhile.
    // It must not change the list; the caller holds off every command that would. None at first.
    void SetEventPump(std::function<void()> pump) { pump_ = std::move(pump); }
    // Runs the pump when it is due; for loops of the list's users over its rows. A caller that
    // waits on other threads rather than working through rows counts its wait as many rows.
    void LetEventsRunIfDue(std::size_t rows = 1) const;
    // Starts the interval anew: a command that begins lets events run only after an interval of
    // its own work, not at once for the time that passed since the last command.
    void RestartEventInterval() const
    {
        sincePump_.start();
        pumpWork_ = 0;
    }

    // Sorting. Switching Sorted on orders all rows, stably, by the text of column SortKey() + 1
    // (SortKey counts from 0) in the direction SortOrder() (1 descending, any other value
    // ascending), comparing texts as CompareSortTexts does; switching it off leaves the rows where
    // they are. Switching it on sorts also when it was on already. A SortKey that names no column
    // leaves the rows where they are. Changing SortKey or SortOrder does not sort by itself.
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    int SortKey() const { return sortKey_; }
    void SetSortKey(int key) { sortKey_ = key; }
    int SortOrder() const { return sortOrder_; }
    // Also picks the image that the headers with a shown image display.
    void SetSortOrder(int order);

    // The cell's text as Cell gives it, but a stored text longer than the limit cut to its first
    // limit characters and an ellipsis ("…"): for views that paint a long text cut short.
    QString CellCutShort(int index, int column, qsizetype limit) const;

private:
    struct Column {
        QString caption;
        int width = 100;
        QString tag;
        bool imageShown = false;
    };

    // A cell in 8 bytes: a text, at a place in the texts' address space (the shared buffer's
    // characters first, then chars_'s, see viewOf), or a kind-4 sort key, whose value lies in
    // its column's NumberKeys and whose place holds the rest of the key (see keyOf).
    struct CellEntry {
        std::uint32_t place = 0;
        std::uint32_t length : 31 = 0; // a text's characters
        std::uint32_t numberKey : 1 = 0;
    };
    static_assert(sizeof(CellEntry) == 8);
    // The longest text a cell holds.
    static constexpr std::size_t MaxTextLength = (std::size_t(1) << 31) - 1;

    // The values of a column's number keys by record, made when the column gets its first key
    // and let go with its last: only the sorter's key column has them.
    struct NumberKeys {
        std::vector<std::uint64_t> payloads;
        std::size_t cells = 0; // records whose cell holds a number key
    };

    // The numbers of a column's cells by record, read with one separator; NaN for no number.
    struct NumberColumn {
        QString separator;
        std::vector<double> values;
        std::uint64_t lastRead = 0;
    };

    // Runs the pump when it is due, counting work done since the last look at the clock.
    void paceEvents(std::size_t work) const;
    std::size_t storedColumns() const;
    const std::vector<double>& numbersOf(int column, QStringView decimalSeparator) const;
    void forgetNumbers(int column);
    // Where a row's cell lies: its stored column (from 0) and its record; false outside the list.
    bool locate(int index, int column, std::size_t& stored, std::size_t& record) const;
    FourDecimalKey keyOf(std::size_t stored, std::size_t record) const;
    static char16_t separatorOf(const CellEntry& cell);
    QString textOf(std::size_t stored, std::size_t record) const;
    QStringView cellText(std::size_t stored, std::size_t record, QString& scratch) const;
    QStringView viewOf(const CellEntry& cell) const;
    // Whether the cell holds a text of chars_, whose characters go to waste when it changes.
    bool holdsOwnText(const CellEntry& cell) const
    {
        return !cell.numberKey && cell.length > 0 && cell.place >= sharedPlaces_;
    }
    // Turns the cell into the empty text or a number key, keeping the column's count of keys;
    // the column's values stay until releaseUnusedKeys, which lets them go when no key is left.
    void clearCell(std::size_t stored, std::size_t record);
    void putNumberKey(std::size_t stored, std::size_t record, const FourDecimalKey& key,
                      char16_t separator);
    void releaseUnusedKeys(std::size_t stored);
    // For each record whether a row shows it; empty when every record is shown, as after a load.
    std::vector<std::uint8_t> shownRecords() const;
    // A cell of a record in a stored column (from 0).
    struct CellAt {
        std::size_t stored;
        std::size_t record;
    };
    // Makes sure that this many more characters have places in chars_, tidying the storage
    // first when they would not, the text of the cell they replace dropped with the others; or
    // throws std::length_error, changing nothing, when even then they would not. Records are
    // renumbered by the tidying: no cell may be held across it.
    void makeRoomForCharacters(std::size_t characters, std::optional<CellAt> replaced = {});
    // Stores the text at the end of chars_ and points the cell at it; its room must be made.
    void storeText(std::size_t stored, std::size_t record, QStringView text);
    // Appends empty records for the given number of rows and gives the first one's number.
    std::size_t appendRecords(std::size_t rows);
    void sortRows();
    // Moves the rows into the given order (a permutation, or a selection when shorter) and tells
    // the listeners, before and after, with that order.
    void reorderRows(const std::vector<int>& newToOld);
    // Drops texts and records that no row refers to any more, once they outweigh the rest.
    void compactIfWasteful();
    // The same whatever the waste; the dropped cell, if any, becomes the empty text.
    void compact(std::optional<CellAt> dropped = {});

    // The cells of every record, column by column (the first column is there before it is
    // added, so that a row's own text is kept until then), and the characters of their texts.
    std::vector<std::vector<CellEntry>> cells_;
    std::vector<NumberKeys> keys_;
    mutable std::vector<NumberColumn> numbers_;
    mutable std::uint64_t numbersRead_ = 0;
    std::vector<char16_t> chars_;
    // The texts handed out by ShareTexts, which the cells that were texts then point into: the
    // places below sharedPlaces_; chars_'s characters have the places from there on.
    std::shared_ptr<const std::vector<char16_t>> sharedChars_;
    std::size_t sharedPlaces_ = 0;
    // How many places the cells' 32 bits can name, or fewer (see the constructor).
    std::size_t characterPlaces_;
    std::size_t recordCount_ = 0;
    // The origin of each record (see RowOrigin), and the next appended record's.
    std::vector<std::uint32_t> origins_;
    std::uint32_t nextOrigin_ = 0;
    // The record each row of the list shows, in list order.
    std::vector<std::uint32_t> order_;
    // Characters of texts that no cell points at any more.
    std::size_t wastedChars_ = 0;
    std::vector<Column> columns_;
    std::vector<PassListListener*> listeners_;
    std::function<void()> pump_;
    mutable QElapsedTimer sincePump_;
    mutable std::size_t pumpWork_ = 0;
    bool sorted_ = false;
    int sortKey_ = 0;
    int sortOrder_ = 0;
};

} // namespace vantrel
