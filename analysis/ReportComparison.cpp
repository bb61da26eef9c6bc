/*
 * Joins the passes of several reports into one table by the values of their inputs and sums up how
 * each combination did across the reports. It first matches the input columns by name and stops
 * with an error if the names differ. Then each listed pass is turned into a key of 64-bit words,
 * and CombinationIndex numbers the distinct keys in order of arrival. That number is shared by the
 * representative lists, the per-report row lists, the output rows and firstReportRows, so they
 * must all grow in step and keep their order. Ranks are worked out per report beforehand and
 * looked up while the output rows are built.
 */
#include "analysis/ReportComparison.h"

#include "analysis/RankStatistics.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vantrel {

namespace {

// Marks a missing figure in the output; the tallies below skip it, so it never counts as zero.
constexpr double NoValue = std::numeric_limits<double>::quiet_NaN();

// Column numbers of the inputs, in the table's own order; for report 1 this order becomes that of
// the keys and of the output.
std::vector<int> InputColumns(const AnalysisTable& table)
{
    std::vector<int> columns;
    for (int c = 0; c < table.ColumnCount(); ++c) {
        if (table.Column(c).role == ColumnRole::Input)
            columns.push_back(c);
    }
    return columns;
}

QString NameList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(u'«' + name + u'»');
    return quoted.join(QStringLiteral(", "));
}

// How the inputs of two reports differ, or the empty text when their names are the same.
QString InputDifference(const QStringList& first, const QStringList& other, int otherNumber)
{
    // Only names are compared, so the same inputs in another order are no difference. With inputs
    // A, B in report 1 and B, C in report 2, A is reported as missing there and C as extra.
    const QSet<QString> a(first.begin(), first.end());
    const QSet<QString> b(other.begin(), other.end());
    QStringList missing, extra;
    for (const QString& name : first) {
        if (!b.contains(name))
            missing.append(name);
    }
    for (const QString& name : other) {
        if (!a.contains(name))
            extra.append(name);
    }
    QStringList parts;
    if (!missing.isEmpty())
        parts.append(
            QStringLiteral("в отчете %1 нет %2 %3")
                .arg(otherNumber)
                .arg(missing.size() == 1 ? QStringLiteral("входа") : QStringLiteral("входов"),
                     NameList(missing)));
    if (!extra.isEmpty())
        parts.append(QStringLiteral("в отчете %1 есть %2 %3, которых нет в отчете 1")
                         .arg(otherNumber)
                         .arg(extra.size() == 1 ? QStringLiteral("вход") : QStringLiteral("входы"),
                              NameList(extra)));
    return parts.join(QStringLiteral("; "));
}

// Ranks by the column within the listed passes of the table, 1 the highest; NaN where it is no
// number.
std::vector<double> DescendingRanks(const AnalysisTable& table, int column)
{
    // Values are negated so that the highest gets rank 1: figures 30, 50, 50, 10 become -30, -50,
    // -50, -10 and get ranks 3, 1.5, 1.5, 4. Infinite values are left out along with NaN and so
    // don't shift the other ranks.
    std::vector<double> values;
    std::vector<int> rows;
    for (const int r : table.ListedRows()) {
        const double x = table.Number(r, column);
        if (std::isfinite(x)) {
            values.push_back(-x);
            rows.push_back(r);
        }
    }
    const std::vector<double> ranks = AverageRanks(values);
    // Spread back over storage rows, so a caller can look up a rank by row number; rows that are
    // not listed or have no finite figure keep NaN.
    std::vector<double> byRow(std::size_t(table.RowCount()), NoValue);
    for (std::size_t i = 0; i < rows.size(); ++i)
        byRow[std::size_t(rows[i])] = ranks[i];
    return byRow;
}

// The word of an empty cell: a NaN's pattern that no number read from a report has.
constexpr std::uint64_t EmptyWord = 0xFFF8'DEAD'BEEF'0001ULL;

// The distinct keys of equal width seen so far, numbered in the order they came: an open table
// over their words kept side by side.
class CombinationIndex {
public:
    // The slot count must be a power of two, as the probes use size - 1 as a bit mask; 1024
    // doubled by grow stays one.
    explicit CombinationIndex(std::size_t width) : width_(width) { slots_.assign(1024, -1); }

    // The key's number, and whether it is new.
    std::pair<std::size_t, bool> Insert(const std::vector<std::uint64_t>& key)
    {
        // Keeps at least half of the slots free, so a probe always reaches an empty slot and ends.
        // With 1024 slots, the call after 512 stored keys doubles the table, since 513 * 2 is
        // above 1024. This is checked before the search, so a repeated key can cause the growth
        // too.
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        const std::uint64_t hash = hashOf(key.data());
        // Walks on from the hashed slot, wrapping at the end, until it meets the same key or a
        // free slot. Nothing is ever removed, so a free slot proves that the key is new.
        for (std::size_t slot = hash & (slots_.size() - 1);;
             slot = (slot + 1) & (slots_.size() - 1)) {
            const qint64 at = slots_[slot];
            if (at < 0) {
                // The slot holds the key's number, not its words; count_ goes up only after the
                // words are appended, so number k matches the k-th block of words_.
                slots_[slot] = qint64(count_);
                words_.insert(words_.end(), key.begin(), key.end());
                return {count_++, true};
            }
            // Compares the words themselves, so two keys with the same hash are still told apart.
            // With no inputs the width is 0, any two keys are equal and all passes fall into one
            // combination.
            if (std::equal(key.begin(), key.end(),
                           words_.begin() + std::ptrdiff_t(std::size_t(at) * width_)))
                return {std::size_t(at), false};
        }
    }

private:
    // Depends on nothing but the key's width_ words, so grow can work the hash out again from
    // words_ and no hashes need storing.
    std::uint64_t hashOf(const std::uint64_t* words) const
    {
        std::uint64_t hash = 0x9E3779B97F4A7C15ULL;
        for (std::size_t i = 0; i < width_; ++i) {
            hash ^= words[i] + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
            hash *= 0xFF51AFD7ED558CCDULL;
        }
        return hash ^ (hash >> 29);
    }
    // Only the slots are laid out anew; the keys keep their numbers, which callers already use as
    // indexes. The stored keys are distinct, so looking for a free slot is enough and no words are
    // compared.
    void grow()
    {
        std::vector<qint64> grown(slots_.size() * 2, -1);
        for (std::size_t k = 0; k < count_; ++k) {
            std::size_t slot = hashOf(words_.data() + k * width_) & (grown.size() - 1);
            while (grown[slot] >= 0)
                slot = (slot + 1) & (grown.size() - 1);
            grown[slot] = qint64(k);
        }
        slots_ = std::move(grown);
    }

    std::size_t width_;
    std::size_t count_ = 0;
    // The keys end to end: key k takes the words from k * width_ up to (k + 1) * width_.
    std::vector<std::uint64_t> words_;
    // A key's number per slot, -1 for a free one.
    std::vector<qint64> slots_;
};

} // namespace

// Pointers must not be null. The first table sets the order of inputs, the column names and which
// figure counts as listed, so swapping the reports changes the layout and row order as well as the
// numbering.
ReportComparison CompareReports(const std::vector<const AnalysisTable*>& tables,
                                const QString& figure)
{
    ReportComparison comparison;
    // No reports give an empty table and no error, so Ok() is true here.
    if (tables.empty())
        return comparison;
    const AnalysisTable& first = *tables.front();
    const std::vector<int> firstInputs = InputColumns(first);
    QStringList inputNames;
    for (const int c : firstInputs)
        inputNames.append(first.Column(c).name);

    // Per report, where its inputs lie in the order of report 1's.
    std::vector<std::vector<int>> inputsOf;
    QStringList differences;
    // Report 1 is checked against itself too, which finds no difference and gives inputsOf its
    // first entry. All reports are gone through before giving up, so the message names each one
    // that differs.
    for (std::size_t t = 0; t < tables.size(); ++t) {
        QStringList names;
        for (const int c : InputColumns(*tables[t]))
            names.append(tables[t]->Column(c).name);
        const QString difference = InputDifference(inputNames, names, int(t + 1));
        if (!difference.isEmpty()) {
            differences.append(difference);
            // A skipped report leaves inputsOf shorter than tables, but then differences is not
            // empty and the function returns below. Past that point inputsOf[t] belongs to report
            // t.
            continue;
        }
        std::vector<int> columns;
        // Looked up by name because another report may order its inputs differently: for A, B in
        // report 1 and B, A here, the columns come out in the order A, B.
        for (const QString& name : inputNames)
            columns.push_back(tables[t]->ColumnNamed(name));
        inputsOf.push_back(std::move(columns));
    }
    if (!differences.isEmpty()) {
        comparison.error = QStringLiteral("Отчеты нельзя сравнить: у них разные входы (") +
                           differences.join(QStringLiteral("; ")) + u')' + u'.';
        return comparison;
    }

    const QString figureName =
        figure.isEmpty() ? first.Column(AnalysisTable::ProfitColumn).name : figure;
    // The figure's column in each report, looked up separately; a negative number stands for a
    // report without it and is checked before use below.
    std::vector<int> figureOf;
    for (const AnalysisTable* table : tables)
        figureOf.push_back(table->ColumnNamed(figureName));
    // One of the six figures already has its column per report, so an extra one would repeat it.
    // The position in report 1 decides this for all reports.
    const bool figureIsListed = figureOf.front() >= AnalysisTable::ProfitColumn &&
                                figureOf.front() < AnalysisTable::ProfitColumn + 6;

    // The combinations, and per report the pass that holds each (-1 for none). A combination's
    // key is one word per input: a number's bits (equal numbers, equal words), a text's number
    // among all texts of that input in any report, or a word no value has for an empty cell.
    const std::size_t width = inputNames.size();
    // Shared by the reports, as each numbers its texts in its own way. If report 1 lists "A", "B"
    // and report 2 "B", "A", their words become 0, 1 and 1, 0, and equal texts meet in one key.
    std::vector<QHash<QString, std::uint64_t>> textIds(width);
    CombinationIndex index(width);
    std::vector<int> representative; // the combination's first row, and the report it is in
    std::vector<int> representativeTable;
    std::vector<std::vector<int>> rowOf(tables.size());
    std::vector<std::uint64_t> key(width);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const AnalysisTable& table = *tables[t];
        // Sized by storage rows, not listed ones, so rows that the loop below doesn't visit keep
        // -1.
        if (t == 0)
            comparison.firstReportRows.assign(std::size_t(table.RowCount()), -1);
        // Per input, the word of each distinct text of this report.
        std::vector<std::vector<std::uint64_t>> textWords(width);
        for (std::size_t i = 0; i < width; ++i) {
            const TableColumn& column = table.Column(inputsOf[t][i]);
            if (column.numeric)
                continue;
            for (const QString& text : column.texts) {
                auto found = textIds[i].constFind(text);
                // The map's size before the insertion is the next unused number.
                if (found == textIds[i].constEnd())
                    found = textIds[i].insert(text, std::uint64_t(textIds[i].size()));
                textWords[i].push_back(*found);
            }
        }
        for (const int r : table.ListedRows()) {
            for (std::size_t i = 0; i < width; ++i) {
                const TableColumn& column = table.Column(inputsOf[t][i]);
                if (column.numeric) {
                    const double x = column.numbers[std::size_t(r)];
                    // Adding 0.0 turns -0.0 into +0.0; the two compare equal but differ in bits
                    // and would otherwise make two combinations. NaN has many bit patterns, so
                    // each is replaced by the one word for empty.
                    key[i] = std::isnan(x) ? EmptyWord : std::bit_cast<std::uint64_t>(x + 0.0);
                } else {
                    const qint32 id = column.textIds[std::size_t(r)];
                    key[i] = id < 0 ? EmptyWord : textWords[i][std::size_t(id)];
                }
            }
            const auto [combination, added] = index.Insert(key);
            if (added) {
                representative.push_back(r);
                representativeTable.push_back(int(t));
                // Every report gets an entry for the new combination, not just this one, so
                // rowOf[t][k] is valid for any report and combination. Reports that never hold it
                // keep the -1.
                for (auto& rows : rowOf)
                    rows.push_back(-1);
            }
            // Only the first pass fills the entry; later passes with the same inputs change
            // nothing here, though in report 1 they are still pointed to the shared row just
            // below.
            if (rowOf[t][combination] < 0)
                rowOf[t][combination] = r;
            // The combination's number serves as the output row, which holds because the rows are
            // later built in that same order without gaps.
            if (t == 0)
                comparison.firstReportRows[std::size_t(r)] = int(combination);
        }
    }

    ResultTable& out = comparison.table;
    out.columns = inputNames;
    std::vector<int> figureColumns; // per report, the columns of the six figures and F
    // The order of columns here must match the order in which cells are pushed for each report
    // below; a column added in one place needs its cell in the other. Names come from report 1 for
    // all reports.
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const QString suffix = QStringLiteral(" [%1]").arg(t + 1);
        out.columns.append(first.Column(AnalysisTable::PassColumn).name + suffix);
        for (int c = AnalysisTable::ProfitColumn; c < AnalysisTable::ProfitColumn + 6; ++c)
            out.columns.append(first.Column(c).name + suffix);
        if (!figureIsListed)
            out.columns.append(figureName + suffix);
    }
    out.columns.append(QStringLiteral("Отчётов"));
    out.columns.append(QStringLiteral("Прибыльных отчётов"));
    out.columns.append(figureName + QStringLiteral(": минимум"));
    out.columns.append(figureName + QStringLiteral(": среднее"));
    out.columns.append(figureName + QStringLiteral(": средний ранг"));

    // Worked out once per report over its listed passes, not over the combinations, so passes that
    // repeat a combination also take up ranks. A report without the figure gets NaN throughout.
    std::vector<std::vector<double>> ranks;
    for (std::size_t t = 0; t < tables.size(); ++t)
        ranks.push_back(figureOf[t] >= 0
                            ? DescendingRanks(*tables[t], figureOf[t])
                            : std::vector<double>(std::size_t(tables[t]->RowCount()), NoValue));

    out.rows.reserve(representative.size());
    for (std::size_t k = 0; k < representative.size(); ++k) {
        std::vector<ResultCell> row;
        // The inputs are read from the report where the combination first appeared, since report 1
        // may not hold it. homeInputs is in report 1's order, so the cells still fall under the
        // right names.
        const AnalysisTable& home = *tables[std::size_t(representativeTable[k])];
        const std::vector<int>& homeInputs = inputsOf[std::size_t(representativeTable[k])];
        for (const int c : homeInputs) {
            const TableColumn& column = home.Column(c);
            row.push_back(column.numeric ? ResultCell::Number(home.Number(representative[k], c))
                                         : ResultCell::Text(home.Text(representative[k], c, u".")));
        }
        int holding = 0, profitable = 0, figures = 0, ranked = 0;
        double minimum = NoValue, sum = 0, rankSum = 0;
        for (std::size_t t = 0; t < tables.size(); ++t) {
            const AnalysisTable& table = *tables[t];
            const int r = rowOf[t][k];
            // An absent pass or column gives a NaN cell instead of a read at a negative index.
            const auto number = [&](int column) {
                return ResultCell::Number(r < 0 || column < 0 ? NoValue : table.Number(r, column));
            };
            row.push_back(r < 0 ? ResultCell::Empty()
                                : ResultCell::Text(table.Text(r, AnalysisTable::PassColumn, u".")));
            for (int c = AnalysisTable::ProfitColumn; c < AnalysisTable::ProfitColumn + 6; ++c)
                row.push_back(number(c));
            if (!figureIsListed)
                row.push_back(number(figureOf[t]));
            // Comes after the report's cells are pushed, so a row has the same number of cells
            // whether or not the report holds the combination.
            if (r < 0)
                continue;
            ++holding;
            // A NaN profit compares false, so such a pass counts as held but not as profitable.
            if (table.Number(r, AnalysisTable::ProfitColumn) > 0)
                ++profitable;
            const double f = figureOf[t] >= 0 ? table.Number(r, figureOf[t]) : NoValue;
            if (std::isfinite(f)) {
                // The first figure is taken as it is: minimum starts as NaN, and std::min(NaN, f)
                // would stay NaN.
                minimum = figures == 0 ? f : std::min(minimum, f);
                sum += f;
                ++figures;
            }
            const double rank = ranks[t][std::size_t(r)];
            if (!std::isnan(rank)) {
                rankSum += rank;
                ++ranked;
            }
        }
        row.push_back(ResultCell::Number(holding));
        row.push_back(ResultCell::Number(profitable));
        row.push_back(ResultCell::Number(minimum));
        // Averages run over the reports that have a value, not over all of them. With figures 120
        // and 80, ranks 2 and 5, and a third report lacking the combination, the row ends with 2
        // reports, minimum 80, mean 100 and mean rank 3.5.
        row.push_back(ResultCell::Number(figures ? sum / figures : NoValue));
        row.push_back(ResultCell::Number(ranked ? rankSum / ranked : NoValue));
        out.rows.push_back(std::move(row));
    }
    return comparison;
}

} // namespace vantrel
