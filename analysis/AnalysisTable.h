#pragma once

#include "analysis/AnalysisSource.h"
#include "analysis/SharedColumn.h"
#include "charts/StabilityScore.h"
#include "passes/InputColumns.h"
#include "passes/PassColumns.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vantrel {

// What a column of the analysis table holds.
enum class ColumnRole { Pass, Figure, Input, Derived };

// One column of the analysis table over its storage rows (the records of the load). The figures
// and the inputs are views of the records' own columns; what the table computes is its own.
struct TableColumn {
    QString name;
    ColumnRole role = ColumnRole::Figure;
    bool numeric = true;
    bool constant = false;        // an input with one value in every pass: shown greyed at the end
    bool count = false;           // numeric: whole counts, shown without decimals
    SharedColumn<double> numbers; // numeric: one per storage row, NaN where empty
    SharedColumn<qint32> textIds; // text: index into texts per storage row, -1 where empty
    std::vector<QString> texts;   // text: the distinct values
    std::vector<qint32> textRank; // text: the place of each distinct value in sorted order
    QString tip;                  // what the header's tooltip explains; empty: its name alone
};

// The analysis table: the pass number, the six figures as numbers, one column per input that
// varies, the derived figures, then the inputs that never vary. Storage row r is record r of the
// load (see PassColumns); the rows that count are the records the main list shows (Listed), in
// the table's own order, which a sort of the main list leaves alone.
class AnalysisTable {
public:
    // Column numbers of the fixed part.
    static constexpr int PassColumn = 0;
    static constexpr int ProfitColumn = 1;
    static constexpr int TradesColumn = 2;
    static constexpr int DrawdownColumn = 5;
    static constexpr int DrawdownPercentColumn = 6;

    AnalysisTable() = default;
    // Builds over the records, every record listed in record order. Figures and the pass number
    // are the records' numbers for the separator; the figure and input columns share the
    // records' vectors. Takes long at a million records the first time the records are asked
    // (see PassColumns): build off the window's thread.
    AnalysisTable(std::shared_ptr<const PassColumns> records, QStringView decimalSeparator);
    // Builds from texts (record r = row r, see RowsAsPassColumns), for the command line, tests
    // and benchmarks. The parser is not needed: the records parse their own inputs.
    AnalysisTable(const SourceRows& rows, QStringView decimalSeparator, InputParser& parser);

    // A copy for reading on another thread while this table goes on (a CSV written off the
    // window's thread): the columns this table changes in place (the score's and the front's)
    // are copied, every other one is shared. At a million passes the derived figures alone are
    // 24 MB that a plain copy would duplicate.
    AnalysisTable ReadingCopy() const;

    // The records the table is made of (null for an empty table).
    const std::shared_ptr<const PassColumns>& Records() const { return records_; }

    // Storage rows: every record of the load, listed or not.
    int RowCount() const { return rowCount_; }
    // The rows that count (the records the main list shows) in the table's own order.
    const std::vector<int>& ListedRows() const { return listedRows_; }
    int ListedCount() const { return int(listedRows_.size()); }
    bool Listed(int row) const
    {
        return row >= 0 && row < rowCount_ && listed_[std::size_t(row)] != 0;
    }
    // Per storage row, whether it is listed.
    const std::vector<char>& ListedMask() const { return listed_; }
    // The records the main list shows now. The first call after the build gives the table's
    // own order (until then every record is listed in record order); after it, records listed
    // before keep their places and records new to the order follow in the order given. Records
    // out of range are ignored. Whether the listed rows changed. O(records).
    bool SetListed(const std::vector<std::uint32_t>& listed);

    // A column of another part's own (a comparison's), after the others; its index. Its numbers
    // or texts need one entry per storage row. Pointers to the values of the columns there
    // already stay good.
    int AppendColumn(TableColumn column);

    int ColumnCount() const { return int(columns_.size()); }
    const TableColumn& Column(int column) const { return columns_[std::size_t(column)]; }
    // The column of that name, or -1.
    int ColumnNamed(const QString& name) const;
    bool Empty(int row, int column) const;
    // The value of a numeric cell (NaN when empty or the column is text).
    double Number(int row, int column) const;
    // The cell as text: numbers in the decimal separator's form (derived figures with two
    // decimals), the text as it is, empty cells empty.
    QString Text(int row, int column, QStringView decimalSeparator) const;
    // The same with every significant digit, for export.
    QString ExactText(int row, int column, QStringView decimalSeparator) const;

    // The derived figures' captions.
    static QString RecoveryFactorCaption();
    static QString ProfitPerDrawdownPercentCaption();
    static QString ProfitPerTradeCaption();

    // The stability score of every pass over the figure in the given column (see
    // ComputeStability), its neighbours' share of profits above 0, their number and the edge
    // mark, in the columns "Устойчивость", "Доля прибыльных соседей", "Соседей" and "Край";
    // they follow the derived figures when the table has a numeric input that varies, and are
    // empty until the score is made. A column that is no number, or one of the four, takes the
    // profit. Gives the column of the score, or -1 when the table has none.
    int ComputeStability(int figureColumn);
    // The same in two halves, so that the score can be made off the window's thread: what it is
    // made of (independent of the table: views of the records' columns, which never change, and
    // copies of the table's own), and putting a result in. The score is made over the listed
    // rows; the others get none. A result for another table (of another size) is ignored.
    struct StabilityInput {
        std::vector<SharedColumn<double>> inputs;
        SharedColumn<double> figure;
        SharedColumn<double> profit;
        std::vector<int> rows;           // the listed rows
        int figureColumn = ProfitColumn; // the column figure comes from
    };
    std::optional<StabilityInput> StabilityInputFor(int figureColumn) const;
    static StabilityResult MakeStability(const StabilityInput& input);
    // figureColumn: the column the result's figure came from (StabilityInput::figureColumn),
    // which the score's header tip names. The result's vectors become the columns' own (a million
    // rows' score is not copied).
    void PutStability(StabilityResult result, int figureColumn = ProfitColumn);
    int StabilityColumn() const { return stabilityColumn_; }
    // The score's columns, from StabilityColumn() on.
    static constexpr int StabilityColumnCount = 4;
    static QString StabilityCaption();

    // The front rank of every pass (see FrontRanks), in the column "Фронт" after the stability
    // columns (after the derived figures when there are none); whole numbers from 1, empty for a
    // pass without a rank. Empty until ranks are put in; RowQuery ranks the passes it is given
    // over the rows meeting its conditions. Ranks are by storage row, 0 for none; ranks for
    // another table (of another size) are ignored.
    int FrontColumn() const { return frontColumn_; }
    void PutFront(const std::vector<int>& ranks);
    static QString FrontCaption();

    // Columns made outside the table for its storage rows (a comparison with other reports),
    // put after the table's own columns that vary and before the inputs that never vary, in
    // their order; each takes the place of any appended before. A column whose values are not
    // one per storage row, or whose name the table's own columns have, is left out. Columns
    // move: anything holding a column must take it again.
    void AppendColumns(std::vector<TableColumn> columns);
    // Takes the appended columns away again.
    void DropAppendedColumns();
    int AppendedColumnCount() const { return appendedCount_; }

private:
    // The header tips of the four columns of the score, made of the figure in the column.
    void explainStability(int figureColumn);
    std::shared_ptr<const PassColumns> records_;
    int rowCount_ = 0;
    std::vector<char> listed_;    // per storage row
    std::vector<int> listedRows_; // the listed rows in the table's own order
    std::vector<int> place_;      // every row ever listed, in the table's own order
    std::vector<char> placed_;    // per storage row: whether it is in place_
    bool orderGiven_ = false;     // whether SetListed gave the order since the build
    int stabilityColumn_ = -1; // the first of the four, or -1
    int frontColumn_ = -1;
    int appendedCount_ = 0; // they follow the column "Фронт"
    std::vector<TableColumn> columns_;
};

} // namespace vantrel
