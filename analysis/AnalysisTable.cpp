/*
 * Lays the passes of a load out as columns, where a row number is the record's number and stays
 * the same however the list is sorted or filtered. The constructor joins the records' figures and
 * inputs with columns worked out here, and leaves the stability and front columns empty until
 * PutStability and PutFront fill them. SetListed keeps apart which rows are listed and in what
 * order, and StabilityInputFor hands those rows on to the computation. AppendColumns puts a
 * replaceable group behind the front column, so column numbers up to that one hold. An empty cell
 * is NaN in a numeric column and a negative id in a text column.
 */
#include "analysis/AnalysisTable.h"

#include "analysis/RowsAsPassColumns.h"
#include "passes/PassTable.h"

#include "platform/Conversions.h"

#include <QCollator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace vantrel {

namespace {

// Marks an empty numeric cell. NaN is unequal even to itself, so test for it with std::isnan and
// not with ==.
constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

// Divides row by row; b must be at least as long as a. An empty operand or a zero divisor gives an
// empty cell, so a pass without drawdown gets no ratio instead of an infinite one that would lead
// every sort.
std::vector<double> Quotient(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> q(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        q[i] = (std::isnan(a[i]) || std::isnan(b[i]) || b[i] == 0) ? NoValue : a[i] / b[i];
    return q;
}

// An input of the records as a column: a view of the records' numbers or text numbers.
TableColumn FromInput(const std::shared_ptr<const PassColumns>& records, const InputColumn& input)
{
    TableColumn column;
    column.name = input.name;
    column.role = ColumnRole::Input;
    column.numeric = input.numeric;
    column.constant = input.constant;
    // A numeric input sorts by its numbers and needs neither texts nor ranks.
    if (column.numeric) {
        column.numbers = SharedColumn<double>(records, input.numbers);
        return column;
    }
    column.textIds = SharedColumn<qint32>(records, input.textIds);
    column.texts = input.texts;
    // Ranks once per distinct text, so sorting compares integers.
    std::vector<qint32> order(column.texts.size());
    std::iota(order.begin(), order.end(), 0);
    // Natural order ("b9" before "b10") as a Russian reader expects it, whatever the locale.
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setNumericMode(true);
    // order ends up holding text ids in reading order. Texts the collator takes as equal keep the
    // order of their ids, so the ranks come out the same on every build.
    std::stable_sort(order.begin(), order.end(), [&](qint32 a, qint32 b) {
        return collator.compare(column.texts[std::size_t(a)], column.texts[std::size_t(b)]) < 0;
    });
    column.textRank.resize(order.size());
    // Turns the order round, from place to id into id to place. For the texts "b10", "a", "b9" the
    // order is 1, 2, 0 and the ranks become 2, 0, 1.
    for (std::size_t i = 0; i < order.size(); ++i)
        column.textRank[std::size_t(order[i])] = qint32(i);
    return column;
}

} // namespace

QString AnalysisTable::RecoveryFactorCaption()
{
    return QStringLiteral("Фактор восстановления");
}
QString AnalysisTable::ProfitPerDrawdownPercentCaption()
{
    return QStringLiteral("Прибыль / Просадка %");
}
QString AnalysisTable::ProfitPerTradeCaption()
{
    return QStringLiteral("Прибыль на сделку");
}

// Wraps the list's rows as PassColumns, so both constructors build the table along the same path.
AnalysisTable::AnalysisTable(const SourceRows& rows, QStringView decimalSeparator,
                             InputParser& parser)
    : AnalysisTable(std::make_shared<RowsAsPassColumns>(rows, decimalSeparator.toString()),
                    decimalSeparator)
{
    (void)parser;
}

// The columns come in this order: visible figures, inputs that vary, three ratios, further
// figures, the stability group if there is one, the front, and the constant inputs. Null records
// give a table with no rows that still has its figure and ratio columns.
AnalysisTable::AnalysisTable(std::shared_ptr<const PassColumns> records,
                             QStringView decimalSeparator)
    : records_(std::move(records)), rowCount_(records_ ? int(records_->RecordCount()) : 0)
{
    const std::size_t n = std::size_t(rowCount_);
    const std::vector<double> none;
    for (int c = 0; c < PassColumn::VisibleCount; ++c) {
        TableColumn column;
        column.name = PassColumnCaptions[std::size_t(c)];
        column.role = c == 0 ? ColumnRole::Pass : ColumnRole::Figure;
        if (records_)
            column.numbers = SharedColumn<double>(
                records_, records_->Numbers(FirstPassTextColumn + c, decimalSeparator));
        columns_.push_back(std::move(column));
    }

    // Constant inputs are held back here and added after the front column, so they stand at the
    // end.
    std::vector<TableColumn> constants;
    if (records_) {
        for (const InputColumn& input : records_->Inputs(decimalSeparator)) {
            if (input.constant)
                constants.push_back(FromInput(records_, input));
            else
                columns_.push_back(FromInput(records_, input));
        }
    }

    // Divides the profit by another visible figure. A profit of 1200 with a drawdown of 400 gives
    // a recovery factor of 3, and over 48 trades it gives 25 per trade.
    const auto derived = [&](const QString& name, int divisor) {
        TableColumn column;
        column.name = name;
        column.role = ColumnRole::Derived;
        column.numbers = Quotient(columns_[ProfitColumn].numbers.Values(),
                                  columns_[std::size_t(divisor)].numbers.Values());
        return column;
    };
    TableColumn recovery = derived(RecoveryFactorCaption(), DrawdownColumn);
    TableColumn perPercent = derived(ProfitPerDrawdownPercentCaption(), DrawdownPercentColumn);
    TableColumn perTrade = derived(ProfitPerTradeCaption(), TradesColumn);
    columns_.push_back(std::move(recovery));
    columns_.push_back(std::move(perPercent));
    columns_.push_back(std::move(perTrade));

    // The figures the list has no column for, as figures of their own.
    if (records_) {
        for (const PassColumns::FurtherFigure& further : records_->FurtherFigures()) {
            TableColumn column;
            column.name = further.name;
            column.role = ColumnRole::Figure;
            // A figure that doesn't have one number per record is shown as an empty column,
            // because every column must be readable at every row.
            if (further.numbers.size() == n)
                column.numbers = SharedColumn<double>(records_, further.numbers);
            else
                column.numbers = std::vector<double>(n, NoValue);
            columns_.push_back(std::move(column));
        }
    }

    // Neighbours differ by one step in a numeric input, so without a numeric input that varies
    // there is nothing to compute and the whole group is left out.
    const bool hasGrid = std::any_of(columns_.begin(), columns_.end(), [](const TableColumn& c) {
        return c.role == ColumnRole::Input && c.numeric && !c.constant;
    });
    if (hasGrid) {
        stabilityColumn_ = ColumnCount();
        for (const QString& name : {StabilityCaption(), QStringLiteral("Доля прибыльных соседей"),
                                    QStringLiteral("Соседей")}) {
            TableColumn column;
            column.name = name;
            column.role = ColumnRole::Derived;
            // The flag makes Text write the neighbours as a whole number instead of with two
            // decimals.
            column.count = name == QStringLiteral("Соседей");
            column.numbers = std::vector<double>(n, NoValue);
            columns_.push_back(std::move(column));
        }
        TableColumn edge;
        edge.name = QStringLiteral("Край");
        edge.role = ColumnRole::Derived;
        edge.numeric = false;
        // The column knows a single text, so a cell holds either id 0 for it or -1 for empty.
        edge.texts = {QStringLiteral("край")};
        edge.textRank = {0};
        edge.textIds = std::vector<qint32>(n, -1);
        columns_.push_back(std::move(edge));
        // Must follow the four insertions, because it writes a tip into each of those columns.
        explainStability(ProfitColumn);
    }
    frontColumn_ = ColumnCount();
    TableColumn front;
    front.name = FrontCaption();
    front.role = ColumnRole::Derived;
    front.count = true;
    front.numbers = std::vector<double>(n, NoValue);
    columns_.push_back(std::move(front));
    for (TableColumn& column : constants)
        columns_.push_back(std::move(column));

    // All records count as listed, in record order, until a caller gives a list of its own.
    std::vector<std::uint32_t> all(n);
    std::iota(all.begin(), all.end(), 0u);
    SetListed(all);
    orderGiven_ = false; // the first SetListed gives the table's order
}

// Makes a second table with the same rows, order and column numbers. The columns that PutStability
// and PutFront write into are copied as they stand, while the rest are rebuilt field by field with
// their data taken through Shared(). A field added to TableColumn has to be added to that part
// too, or the copy will lose it.
AnalysisTable AnalysisTable::ReadingCopy() const
{
    AnalysisTable copy;
    copy.records_ = records_;
    copy.rowCount_ = rowCount_;
    copy.listed_ = listed_;
    copy.listedRows_ = listedRows_;
    copy.place_ = place_;
    copy.placed_ = placed_;
    copy.orderGiven_ = orderGiven_;
    copy.stabilityColumn_ = stabilityColumn_;
    copy.frontColumn_ = frontColumn_;
    copy.appendedCount_ = appendedCount_;
    copy.columns_.reserve(columns_.size());
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const int at = int(c);
        // The test for a negative stabilityColumn_ is needed: with -1 the range check alone would
        // match the first columns of the table.
        const bool changedInPlace =
            at == frontColumn_ || (stabilityColumn_ >= 0 && at >= stabilityColumn_ &&
                                   at < stabilityColumn_ + StabilityColumnCount);
        if (changedInPlace) {
            copy.columns_.push_back(columns_[c]);
            continue;
        }
        TableColumn column;
        column.name = columns_[c].name;
        column.role = columns_[c].role;
        column.numeric = columns_[c].numeric;
        column.constant = columns_[c].constant;
        column.count = columns_[c].count;
        column.numbers = columns_[c].numbers.Shared();
        column.textIds = columns_[c].textIds.Shared();
        column.texts = columns_[c].texts;
        column.textRank = columns_[c].textRank;
        column.tip = columns_[c].tip;
        copy.columns_.push_back(std::move(column));
    }
    return copy;
}

// Takes the set of listed records and keeps the order in which records first appeared. If the
// first list is 2, 0 and the next is 1, 0, 2, the rows become 2, 0, 1: known records keep their
// places and new ones go behind. Repeated records count once, and numbers beyond the table are
// skipped. Returns false when nothing changed.
bool AnalysisTable::SetListed(const std::vector<std::uint32_t>& listed)
{
    const std::size_t n = std::size_t(rowCount_);
    std::vector<char> now(n, 0);
    for (const std::uint32_t record : listed) {
        if (record < n)
            now[record] = 1;
    }
    // The first list replaces the constructor's record order, even if it names the same records.
    if (!orderGiven_) {
        orderGiven_ = true;
        place_.clear();
        placed_.clear();
    } else if (now == listed_) {
        // The same records in another order change nothing here, so sorting the main list leaves
        // this table's rows alone.
        return false;
    }
    // Marks the records that have a place already; after the first list it is full size and this
    // does nothing.
    placed_.resize(n, 0);
    for (const std::uint32_t record : listed) {
        if (record < n && !placed_[record]) {
            placed_[record] = 1;
            place_.push_back(int(record));
        }
    }
    listed_ = std::move(now);
    listedRows_.clear();
    listedRows_.reserve(listed.size());
    // Walks the places and not the given list, so a record that was filtered out and comes back
    // returns to its old position.
    for (const int row : place_) {
        if (listed_[std::size_t(row)])
            listedRows_.push_back(row);
    }
    return true;
}

// Adds the column at the very end and leaves it out of appendedCount_, so DropAppendedColumns
// keeps it. The returned number shifts when AppendColumns or DropAppendedColumns changes the group
// before it. The column must hold one entry per row.
int AnalysisTable::AppendColumn(TableColumn column)
{
    columns_.push_back(std::move(column));
    return ColumnCount() - 1;
}

QString AnalysisTable::StabilityCaption()
{
    return QStringLiteral("Устойчивость");
}

// Runs the three steps in a row: gather the input, compute, store. They are separate methods
// because the middle one reads nothing but its argument. Returns the first stability column, or -1
// when the table has none.
int AnalysisTable::ComputeStability(int figureColumn)
{
    const std::optional<StabilityInput> input = StabilityInputFor(figureColumn);
    if (!input)
        return -1;
    PutStability(MakeStability(*input), input->figureColumn);
    return stabilityColumn_;
}

std::optional<AnalysisTable::StabilityInput> AnalysisTable::StabilityInputFor(int figureColumn) const
{
    if (stabilityColumn_ < 0)
        return std::nullopt;
    // A figure that can't be scored falls back to profit: a column out of range, a text column, or
    // one of the four stability columns, which would otherwise be scored on their own results. The
    // input carries the column really used, so the tip names the right figure.
    if (figureColumn < 0 || figureColumn >= ColumnCount() ||
        !columns_[std::size_t(figureColumn)].numeric ||
        (figureColumn >= stabilityColumn_ && figureColumn < stabilityColumn_ + 4))
        figureColumn = ProfitColumn;
    StabilityInput input;
    // Takes the same inputs that made the constructor create the group; a constant input has no
    // step to a neighbour.
    for (const TableColumn& column : columns_) {
        if (column.role == ColumnRole::Input && column.numeric && !column.constant)
            input.inputs.push_back(column.numbers);
    }
    input.figure = columns_[std::size_t(figureColumn)].numbers;
    input.figureColumn = figureColumn;
    input.profit = columns_[ProfitColumn].numbers;
    input.rows = listedRows_;
    return input;
}

StabilityResult AnalysisTable::MakeStability(const StabilityInput& input)
{
    // The pointers lead into the columns of the input, which must stay alive and unchanged until
    // the computation returns.
    std::vector<const std::vector<double>*> inputs;
    for (const SharedColumn<double>& column : input.inputs)
        inputs.push_back(&column.Values());
    // The namespace is spelled out because the member of the same name would hide the free
    // function.
    return vantrel::ComputeStability(inputs, input.figure, input.profit, input.rows);
}

void AnalysisTable::PutStability(StabilityResult result, int figureColumn)
{
    const std::size_t n = std::size_t(rowCount_);
    // A result whose scores don't match the row count belongs to other rows and is dropped whole,
    // before the tips or any column are touched.
    if (stabilityColumn_ < 0 || result.score.size() != n)
        return;
    explainStability(figureColumn);
    const std::size_t first = std::size_t(stabilityColumn_);
    // In place: the charts hold the columns' numbers.
    columns_[first].numbers = std::move(result.score);
    columns_[first + 1].numbers = std::move(result.positiveShare);
    std::vector<double>& neighbours = *columns_[first + 2].numbers.Own();
    std::vector<qint32>& edges = *columns_[first + 3].textIds.Own();
    // Rows the result says nothing about get empty cells, so no value of an earlier figure is left
    // behind.
    for (std::size_t r = 0; r < n; ++r) {
        neighbours[r] = r < result.neighbours.size() ? double(result.neighbours[r]) : NoValue;
        edges[r] = r < result.edge.size() && result.edge[r] ? 0 : -1;
    }
}

// The rule of charts/StabilityScore.h in the user's words.
void AnalysisTable::explainStability(int figureColumn)
{
    if (figureColumn < 0 || figureColumn >= ColumnCount())
        figureColumn = ProfitColumn;
    const QString neighbours =
        QStringLiteral("Соседи прохода — точки сетки параметров, где ровно один числовой параметр "
                       "стоит на один шаг выше или ниже (на соседнем из своих значений), а "
                       "остальные параметры те же, и где есть проходы. Проходы с теми же "
                       "значениями всех параметров соседями не считаются.");
    // The offsets 0 to 3 follow the order in which the constructor adds the columns: score,
    // profitable share, neighbour count, edge.
    const std::size_t first = std::size_t(stabilityColumn_);
    columns_[first].tip =
        QStringLiteral("Устойчивость по показателю «%1» (его выбирают над графиками, "
                       "«Показатель»): среднее из значения самого прохода и средних значений "
                       "в каждой соседней точке. Высокая устойчивость — проход на плато, а не "
                       "на одиночном пике.\n\n")
            .arg(columns_[std::size_t(figureColumn)].name) +
        neighbours;
    columns_[first + 1].tip =
        QStringLiteral("Доля соседних точек, средняя прибыль в которых больше 0: от 0 до 1, "
                       "пусто, если соседей нет.\n\n") +
        neighbours;
    columns_[first + 2].tip = QStringLiteral("Число соседних точек.\n\n") + neighbours;
    columns_[first + 3].tip =
        QStringLiteral("«край»: у прохода меньше половины возможных соседей — он у края сетки "
                       "или там, где проходов нет. Возможных соседей по два на каждый "
                       "параметр, у крайнего значения параметра — один. Устойчивость такого "
                       "прохода опирается на немногих соседей.");
}

QString AnalysisTable::FrontCaption()
{
    return QStringLiteral("Фронт");
}

// Ranks are indexed by storage row, one per row, and a list of another length is ignored. A rank
// of 0 or less means no rank: 1, 0, 2 gives 1, an empty cell and 2.
void AnalysisTable::PutFront(const std::vector<int>& ranks)
{
    if (frontColumn_ < 0 || ranks.size() != std::size_t(rowCount_))
        return;
    // In place: the charts hold the column's numbers.
    std::vector<double>& numbers = *columns_[std::size_t(frontColumn_)].numbers.Own();
    for (std::size_t r = 0; r < ranks.size(); ++r)
        numbers[r] = ranks[r] > 0 ? double(ranks[r]) : NoValue;
}

// Replaces the previous group by the given columns. A column is left out if its length doesn't fit
// the table, if a text column lacks a rank for each text, or if its name is taken; of two new
// columns with one name the first stays.
void AnalysisTable::AppendColumns(std::vector<TableColumn> columns)
{
    // The old group goes first, or its names would keep the renewed columns out.
    DropAppendedColumns();
    const std::size_t n = std::size_t(rowCount_);
    std::vector<TableColumn> kept;
    for (TableColumn& column : columns) {
        const bool fits = column.numeric ? column.numbers.size() == n
                                         : column.textIds.size() == n &&
                                               column.textRank.size() == column.texts.size();
        const auto named = [&](const TableColumn& c) { return c.name == column.name; };
        if (fits && ColumnNamed(column.name) < 0 && std::none_of(kept.begin(), kept.end(), named))
            kept.push_back(std::move(column));
    }
    // Inserting behind the front column leaves stabilityColumn_ and frontColumn_ valid, but moves
    // what follows: with the front at 20 and two columns added, a constant input at 21 moves to
    // 23.
    const auto at = columns_.begin() + std::ptrdiff_t(frontColumn_ + 1);
    columns_.insert(at, std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    appendedCount_ = int(kept.size());
}

// Removes just the group counted in appendedCount_; the columns behind it move back by that many
// places.
void AnalysisTable::DropAppendedColumns()
{
    const auto first = columns_.begin() + std::ptrdiff_t(frontColumn_ + 1);
    columns_.erase(first, first + appendedCount_);
    appendedCount_ = 0;
}

// Finds the first column with exactly this name, or gives -1.
int AnalysisTable::ColumnNamed(const QString& name) const
{
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].name == name)
            return int(c);
    }
    return -1;
}

// Row is a storage row; neither number is checked, so both must lie within the table. Number, Text
// and ExactText expect the same.
bool AnalysisTable::Empty(int row, int column) const
{
    const TableColumn& c = columns_[std::size_t(column)];
    return c.numeric ? std::isnan(c.numbers[std::size_t(row)]) : c.textIds[std::size_t(row)] < 0;
}

double AnalysisTable::Number(int row, int column) const
{
    const TableColumn& c = columns_[std::size_t(column)];
    // A text cell has no number and reads as empty.
    return c.numeric ? c.numbers[std::size_t(row)] : NoValue;
}

QString AnalysisTable::Text(int row, int column, QStringView decimalSeparator) const
{
    const TableColumn& c = columns_[std::size_t(column)];
    if (!c.numeric) {
        const qint32 id = c.textIds[std::size_t(row)];
        return id < 0 ? QString() : c.texts[std::size_t(id)];
    }
    const double x = c.numbers[std::size_t(row)];
    if (std::isnan(x))
        return {};
    // Money and ratios with two decimals as the report has them; counts and inputs as they are.
    const bool twoDecimals =
        !c.count && (c.role == ColumnRole::Derived ||
                     (c.role == ColumnRole::Figure && column != TradesColumn));
    // A profit of 12.5 is written with two decimals, a trade count or an input without padding.
    // Infinite values and those from 1e15 on skip the pattern and go through LocaleText.
    if (twoDecimals && std::isfinite(x) && std::fabs(x) < 1e15)
        return PatternText(x, u"0.00", decimalSeparator);
    return LocaleText(x, decimalSeparator);
}

// Leaves out the two-decimal pattern for every numeric column, so a ratio of 2.34567 isn't cut to
// 2.35; text cells read the same as in Text.
QString AnalysisTable::ExactText(int row, int column, QStringView decimalSeparator) const
{
    const TableColumn& c = columns_[std::size_t(column)];
    if (!c.numeric)
        return Text(row, column, decimalSeparator);
    const double x = c.numbers[std::size_t(row)];
    return std::isnan(x) ? QString() : LocaleText(x, decimalSeparator);
}

} // namespace vantrel
