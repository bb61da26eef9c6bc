// The analysis window's plain classes: parsing inputs, the table, conditions, the order, the
// statistics and the export, each driven without a window.
#include "analysis/AnalysisModel.h"
#include "analysis/AnalysisTable.h"
#include "analysis/ParetoFront.h"
#include "analysis/RowQuery.h"
#include "analysis/RowsAsPassColumns.h"
#include "analysis/TableCsvWriter.h"
#include "passes/InputColumns.h"
#include "platform/Conversions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csv.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Expected values in the data tables use it for "no value". NaN compares unequal even to itself,
// so tests check it with std::isnan, not with ==.
const double Nan = std::numeric_limits<double>::quiet_NaN();

// A column in a form a test row can state: "n:1|2|" (numeric, empty third), "t:a||b" (text),
// a leading "=" marks a constant column ("=n:5|5").
QString Describe(const InputColumn& column)
{
    QStringList cells;
    // Only one of the two stores is in use: numbers for a numeric column, textIds for a text one.
    // The row count must come from the one that column.numeric selects.
    const std::size_t n = column.numeric ? column.numbers.size() : column.textIds.size();
    for (std::size_t r = 0; r < n; ++r) {
        // An empty cell is NaN in a numeric column and a negative id in a text column.
        // QString::number gives six significant digits here, so expected descriptions must use
        // short numbers.
        if (column.numeric)
            cells.append(std::isnan(column.numbers[r]) ? QString()
                                                       : QString::number(column.numbers[r]));
        else
            cells.append(column.textIds[r] < 0 ? QString()
                                               : column.texts[std::size_t(column.textIds[r])]);
    }
    // The mark comes before the type letter. After a caller puts "name=" in front, a constant text
    // column C reads "C==t:x|x", with two equals signs.
    return (column.constant ? u"="_s : QString()) + (column.numeric ? u"n:"_s : u"t:"_s) +
           cells.join(u'|');
}

// Rows of "pass;profit;trades;pf;payoff;dd;dd%" with the parameter text after a "#".
SourceRows Rows(const QStringList& lines)
{
    SourceRows rows;
    for (const QString& line : lines) {
        // The parameter text is cut off before the split at ";", because it has semicolons of its
        // own between the inputs.
        const QString figures = line.section(u'#', 0, 0);
        const QStringList cells = figures.split(u';');
        // value() gives an empty string past the end of the list, so a line with too few figures
        // makes empty cells instead of an out-of-range access.
        rows.pass.push_back(cells.value(0));
        // Cell 0 is the pass, so figure k comes from cell k + 1: "1;100,5;10" puts "100,5" in
        // figures[0] and "10" in figures[1].
        for (int k = 0; k < 6; ++k)
            rows.figures[std::size_t(k)].push_back(cells.value(k + 1));
        // With no end given, section() takes everything after the first "#", so a later "#" stays
        // in the parameter text.
        rows.parameters.push_back(line.section(u'#', 1));
    }
    return rows;
}

// Ties a parser, a table and a query together for one test. The member order matters: table is
// built from parser, so parser has to be declared before it. The query gets the address of this
// very table, so a copied or moved Fixture would have a query that still points at the old one.
struct Fixture {
    InputParser parser;
    AnalysisTable table;
    RowQuery query;
    explicit Fixture(const QStringList& lines) : table(Rows(lines), u",", parser)
    {
        query.SetTable(&table);
    }
    int Col(const QString& name) const { return table.ColumnNamed(name); }
    // The pass numbers of the rows shown, in order.
    QString Passes() const
    {
        QStringList passes;
        // Shown() gives row indexes into the table, not pass numbers, so each is turned into the
        // text of its pass cell. Row 0 is usually pass "1" in these tests.
        for (int row : query.Shown())
            passes.append(table.Text(row, AnalysisTable::PassColumn, u","));
        return passes.join(u' ');
    }
};

// Parses the CSV bytes (after the byte-order mark) back into fields with libcsv.
QList<QStringList> ParseCsv(const QByteArray& bytes, char separator)
{
    // libcsv calls back through plain C function pointers, which can capture nothing. Everything
    // the callbacks collect therefore sits in this struct and reaches them as the void pointer.
    struct State {
        QList<QStringList> rows;
        QStringList row;
    } state;
    csv_parser parser;
    // CSV_STRICT makes a misplaced quote an error instead of accepting it, and CSV_STRICT_FINI
    // does the same for a quoted field still open at the end. Without them a wrongly quoted export
    // could still parse.
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    // The mark is three bytes in UTF-8. Left in, it would become part of the first header field.
    const QByteArray body = bytes.mid(3);
    const auto field = [](void* data, size_t size, void* out) {
        static_cast<State*>(out)->row.append(
            QString::fromUtf8(static_cast<const char*>(data), qsizetype(size)));
    };
    // Called at the end of each record. The row is cleared after it is stored, or the next record
    // would start with this one's fields.
    const auto end = [](int, void* out) {
        auto* s = static_cast<State*>(out);
        s->rows.append(s->row);
        s->row.clear();
    };
    // csv_parse returns how many bytes it took, and stops early at an error. A count below the
    // body's size is thus the sign of bad CSV, turned below into a single "parse error" row that
    // no expected row count matches.
    const std::size_t parsed =
        csv_parse(&parser, body.constData(), std::size_t(body.size()), field, end, &state);
    csv_fini(&parser, field, end, &state);
    csv_free(&parser);
    if (parsed != std::size_t(body.size()))
        return {{u"parse error"_s}};
    return state.rows;
}

} // namespace

// Qt Test runs each private slot as a test. A slot named like a test with _data added runs before
// it and fills its table, and the test then runs once per row, reading the row with QFETCH. The
// class has no fields, so tests pass nothing on to each other and each builds what it needs.
class TestAnalysis : public QObject {
    Q_OBJECT

private slots:
    // The CSV writes numbers straight into its bytes: they must read as the table's ExactText.
    void csvNumbersAsTheTableWritesThem_data()
    {
        QTest::addColumn<double>("x");
        // Values at the edges of number formatting: both zeros, fractions with no exact binary
        // form, sizes around 1e15, numbers beyond 2^53, subnormals such as 5e-324, and the
        // infinities. 9007199254740993 is 2^53 + 1, which a double can't hold, so it is stored as
        // 9007199254740992.
        const double values[] = {0.0,
                                 -0.0,
                                 1.5,
                                 -1234.56,
                                 0.1,
                                 1.0 / 3,
                                 0.30000000000000004,
                                 1e15,
                                 1e15 + 0.5,
                                 123456789012345678.0,
                                 9007199254740993.0,
                                 1e20,
                                 1.5e300,
                                 1e-5,
                                 0.00012345678901234567,
                                 5e-324,
                                 -2e-308,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 999999999999999.9,
                                 42.0,
                                 -7.0,
                                 1e-300 * 3};
        // Seventeen significant digits tell any two different doubles apart, so 0.3-like
        // neighbours don't end up with the same row name.
        for (const double x : values)
            QTest::addRow("%.17g", x) << x;
    }
    void csvNumbersAsTheTableWritesThem()
    {
        QFETCH(double, x);
        // The table's own formatter is the reference, so no expected text is written out. Each CSV
        // form is paired with its decimal mark: a comma with the semicolon form, a point with the
        // comma form.
        QCOMPARE(QString::fromUtf8(CsvNumberText(x, CsvForm::SemicolonComma)), LocaleText(x, u","));
        QCOMPARE(QString::fromUtf8(CsvNumberText(x, CsvForm::CommaPoint)), LocaleText(x, u"."));
    }

    // Medians of many rows as sorting gives them, whatever the spread of the values: wide,
    // all alike, a few distinct ones, negative and positive zero, infinities.
    void mediansOfManyRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("kind");
        // Odd and even sizes, since the median is the middle value for an odd count and lies
        // between the two middle values for an even one.
        for (const int rows : {9'999, 10'000, 50'001}) {
            for (int kind = 0; kind < 4; ++kind)
                QTest::addRow("%d rows, kind %d", rows, kind) << rows << kind;
        }
    }
    void mediansOfManyRows()
    {
        QFETCH(int, rows);
        QFETCH(int, kind);
        // The seed depends only on the row's data, so a failing case gives the same values when
        // run again. Plain % is used on the engine's output because the standard fixes that
        // output, while the results of its distributions vary between libraries.
        std::mt19937 random(std::uint32_t(rows + kind));
        QStringList lines;
        std::vector<double> profits;
        for (int i = 0; i < rows; ++i) {
            double x = 0;
            // Kind 0 spreads over -10000.00 to 10000.00 in hundredths; the 64-bit cast keeps the
            // subtraction from wrapping around in unsigned arithmetic. Kind 1 stays between 1 and
            // 1.000000000999, kind 2 is -1, 0 or 1. Kind 3 mixes zeros, infinities and negatives,
            // with the fives tested before the sevens, so row index 35 gets -0.0 and index 7
            // infinity.
            if (kind == 0)
                x = double(std::int64_t(random() % 2'000'001) - 1'000'000) / 100.0;
            else if (kind == 1)
                x = 1.0 + double(random() % 1000) * 1e-12;
            else if (kind == 2)
                x = double(random() % 3) - 1.0;
            else
                x = i % 5 == 0 ? -0.0 : (i % 7 == 0 ? HUGE_VAL : -double(random() % 100));
            profits.push_back(x);
            // Seventeen digits make the text read back as the same double. Infinity goes in as
            // 1e999, which is too large for a double, so the table has to deal with an overflowing
            // cell.
            lines.append(u"%1;%2;1;1;1;1;1#A=1"_s.arg(i + 1).arg(
                std::isinf(x) ? u"1e999"_s : QString::number(x, 'g', 17)));
        }
        const Fixture f(lines);
        // The expected median is made from what the table holds, not from the generated values, so
        // the way a cell was read can't disturb the comparison.
        std::vector<double> sorted;
        for (int r = 0; r < rows; ++r)
            sorted.push_back(f.table.Number(r, AnalysisTable::ProfitColumn));
        // NaN cells go before sorting, because NaN breaks the ordering std::sort relies on. The
        // statistics leave them out as well, which the count check below confirms.
        std::erase_if(sorted, [](double x) { return std::isnan(x); });
        std::sort(sorted.begin(), sorted.end());
        const std::size_t mid = sorted.size() / 2;
        // For an even count this is the point halfway between the two middle values: 2 and 3 give
        // 2 + (3 - 2) / 2 = 2.5. Adding half the difference avoids the sum of two huge values of
        // the same sign, which could overflow.
        const double median = sorted.size() % 2 == 1
                                  ? sorted[mid]
                                  : sorted[mid - 1] + (sorted[mid] - sorted[mid - 1]) / 2;
        const ColumnStatistics s = f.query.Statistics()[AnalysisTable::ProfitColumn];
        QCOMPARE(s.count, int(sorted.size()));
        QCOMPARE(s.median, median);
    }

    // The table reads the records' columns as they are: no copy of a figure or an input.
    void sharesTheRecordsColumns()
    {
        // The records are kept in a shared pointer, so the test can compare addresses in them with
        // those in the table built from them.
        const auto records = std::make_shared<RowsAsPassColumns>(
            Rows({u"1;10;1;1;1;1;1#A=1; T=x"_s, u"2;-5;2;1;1;1;1#A=2; T=y"_s}), u","_s);
        const AnalysisTable table(records, u",");
        QCOMPARE(table.Records().get(), records.get());
        // Equal data pointers prove that the storage is shared, where equal values would not. The
        // records count their columns in another way: their number 2 is the one the table has at
        // ProfitColumn.
        QCOMPARE(table.Column(AnalysisTable::ProfitColumn).numbers.data(),
                 records->Numbers(2, u",").data());
        QVERIFY(table.Column(AnalysisTable::ProfitColumn).numbers.IsView());
        const int a = table.ColumnNamed(u"A"_s);
        // Inputs() is in order of appearance in the parameter text, so A is at 0 and T at 1.
        QCOMPARE(table.Column(a).numbers.data(), records->Inputs(u",")[0].numbers.data());
        const int t = table.ColumnNamed(u"T"_s);
        QCOMPARE(table.Column(t).textIds.data(), records->Inputs(u",")[1].textIds.data());
        // What the table computes is its own, and a copy of the table has its own copy of it.
        QVERIFY(!table.Column(table.FrontColumn()).numbers.IsView());
        AnalysisTable copy = table;
        // One rank per row: row 0 gets 1 and row 1 gets 2. Only the copy is changed, so the same
        // cell in the first table must still be empty.
        copy.PutFront({1, 2});
        QCOMPARE(copy.Number(1, copy.FrontColumn()), 2.0);
        QVERIFY(table.Empty(1, table.FrontColumn()));
        // The copy owns its front, yet its profit column still points into the records: copying a
        // table doesn't duplicate the figures.
        QCOMPARE(copy.Column(AnalysisTable::ProfitColumn).numbers.data(),
                 records->Numbers(2, u",").data());
    }

    // A copy read off the window's thread shares every column the table never changes in place
    // and copies the score's and the front's, which the table goes on changing.
    void readingCopySharesWhatStaysTheSame()
    {
        AnalysisTable table(std::make_shared<RowsAsPassColumns>(
                                Rows({u"1;10;1;1;1;1;1#A=1; T=x"_s, u"2;-5;2;1;1;1;1#A=2; T=y"_s}),
                                u","_s),
                            u",");
        const int recovery = table.ColumnNamed(AnalysisTable::RecoveryFactorCaption());
        // The score's columns stand side by side from here on, StabilityColumnCount of them, which
        // the loop below relies on.
        const int score = table.StabilityColumn();
        QVERIFY(recovery >= 0 && score >= 0);
        // Gathers the pieces from WriteCsv into one array, so that two tables can be compared byte
        // for byte. The rows are given as 1, 0 to have an order other than that of storage.
        const auto csv = [](const AnalysisTable& t) {
            QByteArray bytes;
            WriteCsv(t, {1, 0}, CsvForm::SemicolonComma, [&](QByteArrayView piece) {
                bytes += piece;
                return true;
            });
            return bytes;
        };
        // Ranks are put in before the copy is made, so there is something for the copy to keep
        // when the table later gets others.
        table.PutFront({2, 1});
        const AnalysisTable copy = table.ReadingCopy();
        QCOMPARE(csv(copy), csv(table));
        QCOMPARE(copy.ColumnCount(), table.ColumnCount());
        QCOMPARE(copy.ListedRows(), table.ListedRows());
        // One column of each kind that stays as it is: a figure, a derived ratio and an input.
        // Their addresses must be the same in both tables.
        for (const int c : {int(AnalysisTable::ProfitColumn), recovery, table.ColumnNamed(u"A"_s)})
            QCOMPARE(copy.Column(c).numbers.data(), table.Column(c).numbers.data());
        QCOMPARE(copy.Column(table.ColumnNamed(u"T"_s)).textIds.data(),
                 table.Column(table.ColumnNamed(u"T"_s)).textIds.data());
        // These columns must have storage of their own, or a score computed later would change the
        // copy while another thread reads it. A column fills either numbers or textIds, so the
        // comparison looks at the one in use.
        for (int c = score; c < score + AnalysisTable::StabilityColumnCount; ++c) {
            const TableColumn& own = table.Column(c);
            QVERIFY(own.numeric ? copy.Column(c).numbers.data() != own.numbers.data()
                                : copy.Column(c).textIds.data() != own.textIds.data());
        }
        // Both kinds of changeable column are now altered in the table. The copy must keep what it
        // had: no score, and rank 2 for row 0, where the table now says 1.
        table.ComputeStability(AnalysisTable::ProfitColumn);
        table.PutFront({1, 1});
        QVERIFY(copy.Empty(0, score));
        QCOMPARE(copy.Number(0, copy.FrontColumn()), 2.0);
        QCOMPARE(table.Number(0, table.FrontColumn()), 1.0);
    }

    // Only the listed records count: the rows shown, the mask, the statistics, the front and
    // the score; records listed again keep their places, new ones follow in the order given.
    void countsTheListedRecordsOnly()
    {
        Fixture f({u"1;10;1;1;1;1;1#A=1"_s, u"2;20;1;1;1;1;1#A=2"_s, u"3;30;1;1;1;1;1#A=3"_s,
                   u"4;40;1;1;1;1;1#A=4"_s, u"5;50;1;1;1;1;1#A=5"_s});
        // The numbers are row indexes, so 3 and 1 are passes 4 and 2. Index 99 lies beyond the
        // five rows and is left out. The result tells whether the listing changed.
        QVERIFY(f.table.SetListed({3, 1, 99}));
        // The same records in another order are no change: the call returns false and the earlier
        // order 4, 2 stands.
        QVERIFY(!f.table.SetListed({1, 3}));
        // The query has to be told after SetListed on the table; this call makes it take up the
        // new listing.
        f.query.ListedChanged();
        QCOMPARE(f.Passes(), u"4 2"_s);
        // The mask goes by storage row, not by the order shown: rows 1 and 3 are true although row
        // 3 is shown first.
        QCOMPARE(f.query.KeepMask(), (std::vector<bool>{false, true, false, true, false}));
        QCOMPARE(f.query.Statistics()[AnalysisTable::ProfitColumn].count, 2);
        // The two listed profits are 40 and 20, giving a mean of 30. All five rows would give the
        // same mean, so it is the count of 2 that tells them apart.
        QCOMPARE(f.query.Statistics()[AnalysisTable::ProfitColumn].mean, 30.0);
        // Drawdown is equal everywhere, so profit alone decides. Pass 5 with 50 would beat pass 4,
        // but it isn't listed, so pass 4 has rank 1 and pass 5 has none.
        QCOMPARE(f.table.Number(3, f.table.FrontColumn()), 1.0);
        QVERIFY(f.table.Empty(4, f.table.FrontColumn()));
        const int score = f.table.ComputeStability(AnalysisTable::ProfitColumn);
        QVERIFY(!f.table.Empty(1, score));
        QVERIFY(f.table.Empty(2, score));
        // Setting the same table again must not lose the listing, which the table itself holds.
        f.query.SetTable(&f.table);
        // Rows 3 and 1 were listed already and keep their places in front, though they come last
        // here. Rows 0 and 4 are new and follow in the given order, so the passes read 4 2 1 5.
        QVERIFY(f.table.SetListed({0, 4, 3, 1}));
        f.query.ListedChanged();
        QCOMPARE(f.Passes(), u"4 2 1 5"_s);
        f.query.ClickSort(AnalysisTable::ProfitColumn, false);
        QCOMPARE(f.Passes(), u"1 2 4 5"_s);
        const QByteArray csv = CsvBytes(f.query, CsvForm::CommaPoint);
        // One line break for the header and one for each of the four listed rows. Row 2, never
        // listed, is not exported.
        QCOMPARE(csv.count("\r\n"), 5);
    }

    void parsesInputs_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("columns"); // "name=description" in column order

        // A semicolon after the last input adds no empty piece to the unnamed column, and blanks
        // around names and values are dropped.
        QTest::newRow("numbers, blanks trimmed") << QStringList{u"A=1; B=2.5;"_s, u" A = 3 ;B=4"_s}
                                                 << QStringList{u"A=n:1|3"_s, u"B=n:2.5|4"_s};
        // With a comma as the decimal mark, a point is still read as one, so both spellings can
        // occur in one column.
        QTest::newRow("comma decimals of the locale")
            << QStringList{u"L=0,1"_s, u"L=0.2"_s} << QStringList{u"L=n:0.1|0.2"_s};
        // A column has one type for all its rows. The number 1 therefore turns into the text "1"
        // as soon as another row has a text there.
        QTest::newRow("one text value makes the column text")
            << QStringList{u"M=1"_s, u"M=abc"_s} << QStringList{u"M=t:1|abc"_s};
        QTest::newRow("missing input is empty")
            << QStringList{u"A=1;B=2"_s, u"A=3"_s} << QStringList{u"A=n:1|3"_s, u"B=n:2|"_s};
        QTest::newRow("empty value is missing")
            << QStringList{u"A=;B=1"_s, u"A=2;B=2"_s} << QStringList{u"A=n:|2"_s, u"B=n:1|2"_s};
        // A column is constant when every row has the same value. A moves from 1 to 2 and gets no
        // mark.
        QTest::newRow("constant input")
            << QStringList{u"A=1;C=x"_s, u"A=2;C=x"_s} << QStringList{u"A=n:1|2"_s, u"C==t:x|x"_s};
        // Leftover pieces of one row are joined with "; " in the order they came, and a row
        // without any has an empty cell.
        QTest::newRow("no = and empty names go to the unnamed column")
            << QStringList{u"A=1; junk; =5"_s, u"A=2"_s}
            << QStringList{u"A=n:1|2"_s, u"(без имени)=t:junk; =5|"_s};
        // The name still gets a column, so the input stays visible. It counts as numeric, and an
        // all-empty column isn't marked constant.
        QTest::newRow("a name only ever empty")
            << QStringList{u"A=;B=1"_s, u"A= ;B=2"_s} << QStringList{u"A=n:|"_s, u"B=n:1|2"_s};
        // The number goes by how often the name has occurred within one row, so the second row's
        // only A falls under the first.
        QTest::newRow("repeated name numbered")
            << QStringList{u"A=1;A=2;A=3"_s, u"A=4"_s}
            << QStringList{u"A=n:1|4"_s, u"A (2)=n:2|"_s, u"A (3)=n:3|"_s};
        // Only the first "=" separates name from value: "E=a=b" is the name E with the value
        // "a=b".
        QTest::newRow("blanks and = inside a value")
            << QStringList{u"C=пробный запуск; E=a=b"_s, u"C=другой; E=c"_s}
            << QStringList{u"C=t:пробный запуск|другой"_s, u"E=t:a=b|c"_s};
        // There is no way to escape a semicolon, so the rest of the value counts as a piece
        // without a name.
        QTest::newRow("; cuts a value") << QStringList{u"C=a;b"_s, u"C=c"_s}
                                        << QStringList{u"C=t:a|c"_s, u"(без имени)=t:b|"_s};
        QTest::newRow("no inputs at all") << QStringList{u""_s, u";;"_s} << QStringList{};
        QTest::newRow("Cyrillic names")
            << QStringList{u"ТейкПрофит=10; Режим=тренд"_s, u"ТейкПрофит=20; Режим=флэт"_s}
            << QStringList{u"ТейкПрофит=n:10|20"_s, u"Режим=t:тренд|флэт"_s};
        QTest::newRow("exponent and sign")
            << QStringList{u"X=-1e3"_s, u"X=+2"_s} << QStringList{u"X=n:-1000|2"_s};
    }
    void parsesInputs()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, columns);
        InputParser parser;
        const std::vector<InputColumn> built =
            parser.Build(std::vector<QString>(texts.begin(), texts.end()), u",");
        QStringList got;
        for (const InputColumn& column : built)
            got.append(column.name + u'=' + Describe(column));
        QCOMPARE(got, columns);

        // Texts made one at a time from the passes read as the same texts given.
        std::vector<QString> passes;
        // Pass k + 1 stands for text k, which lets the maker below find the text again from the
        // pass alone.
        for (int k = 0; k < texts.size(); ++k)
            passes.push_back(QString::number(k + 1));
        // A parser of its own, so nothing kept from the first Build can answer for the made texts.
        InputParser made;
        const std::vector<InputColumn> fromMade = made.Build(
            passes, [&](const QString& pass) { return texts.at(pass.toInt() - 1); }, 1, u",");
        QStringList gotMade;
        for (const InputColumn& column : fromMade)
            gotMade.append(column.name + u'=' + Describe(column));
        QCOMPARE(gotMade, columns);
    }

    void keepsTheParseOfAMadeTextWithinItsSerial()
    {
        InputParser parser;
        // Counts the calls to textOf. Its rise, or lack of one, shows whether Build took a kept
        // parse or asked for the text again.
        int made = 0;
        QString suffix = u"x"_s;
        // Captures by reference, so a later change of suffix shows in every text made from then
        // on. That is how a stale parse would be noticed.
        const auto textOf = [&](const QString& pass) {
            ++made;
            return u"A="_s + pass + u"; B="_s + suffix;
        };
        const std::vector<QString> passes{u"1"_s, u"2"_s, u"3"_s};
        // Index 1 is B, whose value is the suffix in every text, so the column is constant.
        QCOMPARE(Describe(parser.Build(passes, textOf, 7, u",")[1]), u"=t:x|x|x"_s);
        QCOMPARE(made, 3);
        // The same serial: nothing is made again, also for fewer passes.
        QCOMPARE(Describe(parser.Build({passes[2], passes[0]}, textOf, 7, u",")[0]), u"n:3|1"_s);
        QCOMPARE(made, 3);
        // Another serial (another report): every text is made anew.
        suffix = u"y"_s;
        // The passes are the same as before but the suffix is now y. Three x cells here would mean
        // that the parse had been kept under the pass without regard to the serial.
        QCOMPARE(Describe(parser.Build(passes, textOf, 8, u",")[1]), u"=t:y|y|y"_s);
        QCOMPARE(made, 6);
        // Serial 0 keeps nothing, and given texts never take a made text's parse.
        QCOMPARE(Describe(parser.Build(passes, textOf, 0, u",")[1]), u"=t:y|y|y"_s);
        QCOMPARE(made, 9);
        // The passes serve here only as companions to given texts. Pass 1 has an empty text and
        // must stay empty, although made texts for it were parsed above.
        QCOMPARE(Describe(parser.Build(passes, {u""_s, u"A=5"_s, u""_s}, u",")[0]), u"n:|5|"_s);
    }

    void parsesEachTextOnceAndAgainTheSame()
    {
        InputParser parser;
        // The first and third texts are equal, so one parse has to serve two rows of the same
        // build.
        const std::vector<QString> texts{u"A=1;B=x"_s, u"A=2;B=y"_s, u"A=1;B=x"_s};
        const auto first = parser.Build(texts, u",");
        const auto again = parser.Build({texts[1]}, u",");
        QCOMPARE(first.size(), 2u);
        QCOMPARE(Describe(first[1]), u"t:x|y|x"_s);
        QCOMPARE(again.size(), 2u);
        // The second build has only one row, and a single value is the same in every row, hence
        // the constant mark. It also shows that the mark is worked out per build and not kept with
        // the parse.
        QCOMPARE(Describe(again[0]), u"=n:2"_s);
    }

    void aThousandInputsAndMoreStayBounded()
    {
        QStringList pieces;
        // More inputs than there may be columns. Each value equals its number, so the leftover
        // text shows exactly where the cut fell.
        for (int i = 0; i < 1200; ++i)
            pieces.append(u"P%1=%2"_s.arg(i).arg(i));
        InputParser parser;
        const auto columns = parser.Build({pieces.join(u';'), pieces.join(u';')}, u",");
        // The limit covers named columns; the unnamed one comes on top of it. P0 to P999 have
        // their own columns, so the leftovers begin with P1000.
        QCOMPARE(int(columns.size()), InputParser::MaxColumns + 1);
        QCOMPARE(columns.back().name, UnnamedInputsCaption());
        QVERIFY(columns.back().texts.front().startsWith(u"P1000=1000; P1001=1001"_s));
    }

    void stabilityPutsThePlateauAboveTheSpike()
    {
        // Profit over a 3 x 3 grid of A and B: a plateau of 3000 at low A and B, a single 6000
        // at A = 3, B = 2 among losing neighbours.
        const int profit[3][3] = {{3000, 3000, -800}, {3000, 3000, -800}, {-800, 6000, -800}};
        QStringList lines;
        int pass = 1;
        // The pass number rises in the inner loop, so pass = (a - 1) * 3 + b. The spike at A = 3,
        // B = 2 is pass 8, stored in row 7.
        for (int a = 1; a <= 3; ++a) {
            for (int b = 1; b <= 3; ++b, ++pass) {
                lines.append(u"%1;%2;10;1;1;100;10#A=%3;B=%4"_s.arg(pass)
                                 .arg(profit[a - 1][b - 1])
                                 .arg(a)
                                 .arg(b));
            }
        }
        Fixture f(lines);
        const int score = f.Col(u"Устойчивость"_s);
        QVERIFY(score >= 0);
        QVERIFY(f.table.Empty(0, score)); // made on request, off the window's thread there
        QCOMPARE(f.table.ComputeStability(AnalysisTable::ProfitColumn), score);
        QCOMPARE(f.table.StabilityColumn(), score);
        // Pass 1 (A = 1, B = 1): itself and two plateau neighbours; pass 8 (the spike): itself,
        // one plateau neighbour and two losing ones.
        QCOMPARE(f.table.Number(0, score), 3000.0);
        // That is 7400 / 4 = 1850, well below the plateau's 3000 although the pass itself earned
        // twice as much.
        QCOMPARE(f.table.Number(7, score), (6000.0 + 3000 - 800 - 800) / 4);
        // Three and not four, because A = 3 is the end of the grid and there is no A = 4.
        QCOMPARE(f.table.Number(7, f.Col(u"Соседей"_s)), 3.0);
        // Only the neighbour with 3000 made a profit. The pass itself doesn't count towards the
        // share.
        QCOMPARE(f.table.Number(7, f.Col(u"Доля прибыльных соседей"_s)), 1.0 / 3);
        QCOMPARE(f.table.Text(7, f.Col(u"Соседей"_s), u","), u"3"_s);
        // No pass of a full grid lacks half its possible neighbours.
        QVERIFY(f.table.Empty(0, f.Col(u"Край"_s)));
        // The first click on a column sorts it ascending and the second turns it around, so the
        // two calls are not a repetition.
        f.query.ClickSort(score, false);
        f.query.ClickSort(score, false); // descending: the plateau first, the spike below it
        QVERIFY(f.Passes().startsWith(u"1 "_s));
        // Pass 5 has the spike as a neighbour and comes to (3 * 3000 + 6000 - 800) / 5 = 2840,
        // still ahead of the spike's own 1850.
        QVERIFY(f.Passes().indexOf(u" 8"_s) > f.Passes().indexOf(u"5"_s));
        // Made of another figure, the score changes with it.
        f.table.ComputeStability(f.Col(u"Всего сделок"_s));
        // Every pass has 10 trades, so any average over neighbours is 10. A score left from profit
        // would still read 1850.
        QCOMPARE(f.table.Number(7, score), 10.0);
    }

    // The score's columns are no common words: their header tips tell what they are made of.
    void stabilityColumnsExplainThemselves_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("says");
        // The tip names profit before any score has been computed, so that is the figure it
        // assumes at first. Only fragments are checked, which leaves the wording around them free.
        QTest::newRow("score") << u"Устойчивость"_s
                               << QStringList{u"«Прибыль»"_s, u"среднее"_s, u"один числовой параметр"_s};
        QTest::newRow("share") << u"Доля прибыльных соседей"_s
                               << QStringList{u"больше 0"_s, u"один числовой параметр"_s};
        QTest::newRow("count") << u"Соседей"_s
                               << QStringList{u"на один шаг"_s, u"остальные"_s};
        QTest::newRow("edge") << u"Край"_s
                              << QStringList{u"меньше половины"_s, u"возможных соседей"_s};
    }

    void stabilityColumnsExplainThemselves()
    {
        QFETCH(QString, column);
        QFETCH(QStringList, says);
        Fixture f({u"1;10;5;1;1;100;10#A=1;B=1"_s, u"2;20;6;1;1;100;10#A=2;B=1"_s,
                   u"3;30;7;1;1;100;10#A=1;B=2"_s});
        AnalysisModel model(f.query);
        // A lambda, not a stored string: the header is asked again after ComputeStability, and the
        // tip has to follow the change.
        const auto tip = [&] {
            return model.headerData(f.Col(column), Qt::Horizontal, Qt::ToolTipRole).toString();
        };
        for (const QString& part : says)
            QVERIFY2(tip().contains(part), qPrintable(tip()));
        // Made of another figure, the score's tip names that one.
        f.table.ComputeStability(f.Col(u"Всего сделок"_s));
        // The other three columns don't have to name the figure, so only the score's tip is
        // checked for it.
        if (column == u"Устойчивость"_s)
            QVERIFY2(tip().contains(u"«Всего сделок»"_s), qPrintable(tip()));
    }

    void tableHasFiguresInputsDerivedThenConstants()
    {
        // Each row brings one special case: pass 1 is complete, pass 2 has no trades and no
        // drawdown, and pass 3 has a profit that is no number and lacks M. K is 7 throughout,
        // which makes it constant.
        Fixture f({u"1;100,5;10;1,5;10,05;50;5#A=1;K=7;M=x"_s, u"2;-20;0;0,5;0;0;0#A=2;K=7;M=y"_s,
                   u"3;abc;4;1;1;8;2#A=3;K=7"_s});
        QStringList names;
        for (int c = 0; c < f.table.ColumnCount(); ++c)
            names.append(f.table.Column(c).name);
        // Inputs that vary come right after the figures, while the constant K goes to the very
        // end. M isn't constant, since it changes and pass 3 has none.
        QCOMPARE(names, (QStringList{u"Проход"_s, u"Прибыль"_s, u"Всего сделок"_s,
                                     u"Прибыльность"_s, u"Матожидание выигрыша"_s, u"Просадка $"_s,
                                     u"Просадка %"_s, u"A"_s, u"M"_s, u"Фактор восстановления"_s,
                                     u"Прибыль / Просадка %"_s, u"Прибыль на сделку"_s,
                                     u"Устойчивость"_s, u"Доля прибыльных соседей"_s, u"Соседей"_s,
                                     u"Край"_s, u"Фронт"_s, u"K"_s}));
        QVERIFY(f.table.Column(f.Col(u"K"_s)).constant);
        const int recovery = f.Col(AnalysisTable::RecoveryFactorCaption());
        // Profit divided by the drawdown in money, 2.01 here. A zero drawdown or an unreadable
        // profit gives an empty cell, never infinity.
        QCOMPARE(f.table.Number(0, recovery), 100.5 / 50);
        QVERIFY(std::isnan(f.table.Number(1, recovery))); // drawdown 0
        QVERIFY(std::isnan(f.table.Number(2, recovery))); // profit no number
        // 100.5 over 10 trades. Pass 2 has no trades, so its quotient is empty too.
        QCOMPARE(f.table.Number(0, f.Col(AnalysisTable::ProfitPerTradeCaption())), 10.05);
        QVERIFY(std::isnan(f.table.Number(1, f.Col(AnalysisTable::ProfitPerTradeCaption()))));
        QCOMPARE(f.table.Text(0, recovery, u","), u"2,01"_s);
        // Money is shown with two decimals even if it was given with one, whereas a count such as
        // trades has none.
        QCOMPARE(f.table.Text(0, AnalysisTable::ProfitColumn, u","), u"100,50"_s);
        QCOMPARE(f.table.Text(0, AnalysisTable::TradesColumn, u","), u"10"_s);
        QCOMPARE(f.table.Text(2, AnalysisTable::ProfitColumn, u","), QString());
        QCOMPARE(f.table.Text(2, f.Col(u"M"_s), u","), QString());
    }

    void emptyListGivesTheFixedColumns()
    {
        Fixture f(QStringList{});
        QCOMPARE(f.table.RowCount(), 0);
        // Seven figures with the pass, three derived ratios and the front. Without inputs a pass
        // has no neighbours, so the four columns of the score are left out.
        QCOMPARE(f.table.ColumnCount(), 11); // with the front ranks
        QVERIFY(f.query.Shown().empty());
        QCOMPARE(f.query.Statistics()[1].count, 0);
    }

    void conditions_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("passes");
        QTest::addColumn<QString>("described");

        QTest::newRow("from only") << u"A"_s << u"20"_s << u""_s << u"2 3 4"_s << u"A ≥ 20"_s;
        QTest::newRow("to only") << u"A"_s << u""_s << u"20"_s << u"1 2 5"_s << u"A ≤ 20"_s;
        QTest::newRow("both, bounds kept")
            << u"A"_s << u"20"_s << u"30"_s << u"2 3"_s << u"A 20…30"_s;
        QTest::newRow("equal bounds") << u"A"_s << u"30"_s << u"30"_s << u"3"_s << u"A = 30"_s;
        // Reversed bounds are taken as they stand and not swapped, so no value can be both at
        // least 40 and at most 10.
        QTest::newRow("from above to keeps nothing")
            << u"A"_s << u"40"_s << u"10"_s << u""_s << u"A 40…10"_s;
        // Passes 3 to 5 have no B. Even a bound below every value leaves them out, because an
        // empty cell satisfies no range.
        QTest::newRow("empty cells fail a range")
            << u"B"_s << u"-1000"_s << u""_s << u"1 2"_s << u"B ≥ -1000"_s;
        QTest::newRow("decimal bound")
            << u"Прибыль"_s << u"0,5"_s << u""_s << u"1 3 4"_s << u"Прибыль ≥ 0,5"_s;
        QTest::newRow("no bounds, no condition")
            << u"A"_s << u""_s << u""_s << u"1 2 3 4 5"_s << u""_s;
    }
    void conditions()
    {
        QFETCH(QString, column);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, passes);
        QFETCH(QString, described);
        Fixture f({u"1;1;1;1;1;1;1#A=10;B=1"_s, u"2;0;1;1;1;1;1#A=20;B=2"_s,
                   u"3;5;1;1;1;1;1#A=30"_s, u"4;2;1;1;1;1;1#A=40"_s, u"5;0,4;1;1;1;1;1#A=-5"_s});
        // The result is an optional within an optional: the outer one tells whether the text was
        // valid, the inner one whether it holds a bound. An empty text is valid but gives no
        // bound.
        const auto fromBound = ParseBound(from, u",");
        const auto toBound = ParseBound(to, u",");
        QVERIFY(fromBound && toBound);
        f.query.SetRange({column, *fromBound, *toBound});
        QCOMPARE(f.Passes(), passes);
        QCOMPARE(f.query.Describe(u","), described);
    }

    void conditionsCombineAndOneOf()
    {
        Fixture f({u"1;1;1;1;1;1;1#A=10;M=x"_s, u"2;1;1;1;1;1;1#A=20;M=y"_s,
                   u"3;1;1;1;1;1;1#A=30;M=z"_s, u"4;1;1;1;1;1;1#A=40"_s});
        f.query.SetOneOf({u"M"_s, {u"x"_s, u"z"_s}});
        // Pass 4 has no M at all, and an empty cell matches none of the chosen values.
        QCOMPARE(f.Passes(), u"1 3"_s);
        f.query.SetRange({u"A"_s, 15.0, std::nullopt});
        QCOMPARE(f.Passes(), u"3"_s);
        // Ranges are described before choices, whatever the order in which they were set; here the
        // choice came first.
        QCOMPARE(f.query.Describe(u","), u"A ≥ 15, M = x или z"_s);
        const std::vector<bool> keep = f.query.KeepMask();
        QCOMPARE(keep, (std::vector<bool>{false, false, true, false}));
        // A range on a text column or a column that does not exist is no condition.
        f.query.SetRange({u"M"_s, 1.0, 2.0});
        f.query.SetRange({u"nope"_s, 1.0, 2.0});
        // Still the range on A alone: neither of the two calls above added one or replaced it.
        QCOMPARE(f.query.Ranges().size(), 1u);
        f.query.ClearConditions();
        QCOMPARE(f.Passes(), u"1 2 3 4"_s);
    }

    void conditionsOutliveARebuild()
    {
        InputParser parser;
        AnalysisTable first(Rows({u"1;1;1;1;1;1;1#A=10;M=x"_s, u"2;1;1;1;1;1;1#A=20;M=y"_s}), u",",
                            parser);
        RowQuery query;
        query.SetTable(&first);
        query.SetRange({u"A"_s, 15.0, std::nullopt});
        query.SetOneOf({u"M"_s, {u"y"_s}});
        // Sets a sort key as well, so the rebuild below is tested on all three kinds of state the
        // query carries over.
        query.ClickSort(first.ColumnNamed(u"A"_s), false);
        // M becomes constant (still a text column), A stays; a gone column drops its condition.
        AnalysisTable second(Rows({u"2;1;1;1;1;1;1#A=20;M=y"_s, u"7;1;1;1;1;1;1#A=30;M=y"_s}), u",",
                             parser);
        // Conditions and keys go by column name, so they still apply when columns move or their
        // rows change. Both new rows have A of at least 15 and M = y, so both are shown.
        query.SetTable(&second);
        QCOMPARE(query.Shown(), (std::vector<int>{0, 1}));
        QCOMPARE(query.Ranges().size(), 1u);
        QCOMPARE(query.SortKeys().size(), 1u);
        // This table has no A. The range and the sort key on A have nothing to refer to, so both
        // must go.
        AnalysisTable third(Rows({u"2;1;1;1;1;1;1#M=y"_s}), u",", parser);
        query.SetTable(&third);
        QVERIFY(query.Ranges().empty());
        QVERIFY(query.SortKeys().empty());
    }

    void bounds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value"); // NaN: no bound
        QTest::newRow("empty") << u""_s << true << Nan;
        QTest::newRow("blanks") << u"   "_s << true << Nan;
        QTest::newRow("comma") << u" 1,5 "_s << true << 1.5;
        QTest::newRow("point") << u"1.5"_s << true << 1.5;
        QTest::newRow("negative") << u"-20"_s << true << -20.0;
        QTest::newRow("letters") << u"abc"_s << false << Nan;
        QTest::newRow("two marks") << u"1,5,5"_s << false << Nan;
        // The text is a proper number but too large for a double. It is refused as a bound instead
        // of being taken as infinity.
        QTest::newRow("infinite") << u"1e999"_s << false << Nan;
    }
    void bounds()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const auto bound = ParseBound(text, u",");
        QCOMPARE(bool(bound), valid);
        if (bound) {
            // For a valid text the inner optional must be filled exactly when a value is expected;
            // NaN in the data row means there is none. Only then may it be read.
            QCOMPARE(bool(*bound), !std::isnan(value));
            if (*bound)
                QCOMPARE(**bound, value);
        }
    }

    void sorting_data()
    {
        QTest::addColumn<QStringList>("clicks"); // column name, "+" in front for Shift
        QTest::addColumn<QString>("passes");
        QTest::newRow("none: list order") << QStringList{} << u"1 2 3 4 5"_s;
        // Passes 3 and 5 both have A = 1, and passes 1 and 2 both have 5. Each pair keeps its list
        // order, and pass 4, without A, comes last.
        QTest::newRow("ascending, stable, empty last") << QStringList{u"A"_s} << u"3 5 1 2 4"_s;
        // Turning the order neither reverses equal rows nor moves the empty cell to the front.
        QTest::newRow("descending, empty still last")
            << QStringList{u"A"_s, u"A"_s} << u"1 2 3 5 4"_s;
        QTest::newRow("numbers as numbers") << QStringList{u"Прибыль"_s} << u"4 1 5 3 2"_s;
        // The second key decides only among equal first ones: for A = 5, b9 comes before b10, so
        // pass 2 precedes pass 1.
        QTest::newRow("second key with Shift") << QStringList{u"A"_s, u"+M"_s} << u"3 5 2 1 4"_s;
        QTest::newRow("Shift on a key turns it")
            << QStringList{u"A"_s, u"+M"_s, u"+M"_s} << u"3 5 1 2 4"_s;
        QTest::newRow("plain click starts over")
            << QStringList{u"A"_s, u"+M"_s, u"Прибыль"_s} << u"4 1 5 3 2"_s;
        // Digits within a text are compared as numbers, so b9 comes before b10; letter by letter
        // it would be the other way round.
        QTest::newRow("text in natural order") << QStringList{u"M"_s} << u"3 5 2 1 4"_s;
    }
    void sorting()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, passes);
        Fixture f({u"1;10;1;1;1;1;1#A=5;M=b10"_s, u"2;100;1;1;1;1;1#A=5;M=b9"_s,
                   u"3;20;1;1;1;1;1#A=1;M=a"_s, u"4;-3;1;1;1;1;1#M=c"_s,
                   u"5;15;1;1;1;1;1#A=1;M=a"_s});
        for (const QString& click : clicks) {
            const bool shift = click.startsWith(u'+');
            f.query.ClickSort(f.Col(shift ? click.mid(1) : click), shift);
        }
        QCOMPARE(f.Passes(), passes);
    }

    void threeKeysAtMost()
    {
        Fixture f({u"1;1;1;1;1;1;1#A=1"_s});
        // Five columns are added with Shift, two more than fit. Column 0 keeps the first place and
        // the newest column, 4, has the last, so column 3 was pushed out again.
        for (int c = 0; c < 5; ++c)
            f.query.ClickSort(c, true);
        QCOMPARE(f.query.SortKeys().size(), 3u);
        QCOMPARE(f.query.SortKeys().back().column, f.table.Column(4).name);
        QCOMPARE(f.query.SortPlace(0), 1);
        // Places count from 1, and 0 means that the column is no sort key.
        QCOMPARE(f.query.SortPlace(3), 0);
    }

    // Over many rows a change of conditions ranks the front beside the statistics of the other
    // columns; the ranks, the rows shown and every column's figures are what the conditions
    // make of the table when counted afresh: kept rows, FrontRanks of those the conditions on
    // other columns keep, sums in storage order, medians of sorted values.
    void conditionsOverManyRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("range on an input") << u"A from"_s;
        QTest::newRow("range on an objective") << u"profit to"_s;
        QTest::newRow("one of on a text") << u"T"_s;
        QTest::newRow("two conditions, then one cleared") << u"A and T, then A cleared"_s;
        QTest::newRow("every condition cleared") << u"clear"_s;
        QTest::newRow("sorted by the front") << u"front key"_s;
        QTest::newRow("condition on the front too") << u"front range"_s;
    }
    void conditionsOverManyRows()
    {
        QFETCH(QString, change);
        constexpr int n = 30'000; // above the rows from which the work is shared out
        std::mt19937 random(7);
        QStringList lines;
        for (int i = 0; i < n; ++i) {
            // Few profits and drawdowns, so that equal passes and ties are common; some empty.
            const int profit = int(random() % 400) - 100;
            // About one profit in fifty is no number and becomes an empty cell. Zero is written as
            // -0, so that the bitwise checks below also notice a lost sign.
            const QString profitText =
                random() % 50 == 0 ? u"x"_s : (profit == 0 ? u"-0"_s : QString::number(profit));
            lines.append(u"%1;%2;%3;1;1;5;%4#A=%5;T=%6"_s.arg(i + 1)
                             .arg(profitText)
                             .arg(10 + random() % 90)
                             .arg(double(random() % 300) / 10.0)
                             .arg(random() % 30)
                             .arg(QChar(u'a' + char16_t(random() % 5))));
        }
        Fixture f(lines);
        const int t = f.Col(u"T"_s);
        const int front = f.table.FrontColumn();
        if (change == u"A from"_s) {
            f.query.SetRange({u"A"_s, 12.0, std::nullopt});
        } else if (change == u"profit to"_s) {
            f.query.SetRange({f.table.Column(AnalysisTable::ProfitColumn).name, {}, 150.0});
        } else if (change == u"T"_s) {
            f.query.SetOneOf({u"T"_s, {u"b"_s, u"d"_s}});
        } else if (change == u"A and T, then A cleared"_s) {
            f.query.SetRange({u"A"_s, 3.0, 20.0});
            f.query.SetOneOf({u"T"_s, {u"a"_s, u"c"_s, u"e"_s}});
            // A range without either bound removes the condition on A. The choice on T must
            // remain, and the front must be ranked anew over the rows that come back.
            f.query.SetRange({u"A"_s, {}, {}});
        } else if (change == u"clear"_s) {
            f.query.SetRange({u"A"_s, 3.0, 20.0});
            f.query.ClearConditions();
        } else if (change == u"front key"_s) {
            f.query.SetSortKeys({{u"Фронт"_s, false}});
            f.query.SetRange({u"A"_s, {}, 25.0});
        } else {
            // The front's condition is set first, so the following change of A has to rank the
            // front again and then apply this range to the new ranks.
            f.query.SetRange({u"Фронт"_s, {}, 3.0});
            f.query.SetRange({u"A"_s, 10.0, {}});
        }
        // With frontToo false, conditions on the front are ignored. They can't help decide which
        // rows are ranked, since they depend on the ranks that come out of it.
        const auto keeps = [&](int row, bool frontToo) {
            for (const RangeCondition& range : f.query.Ranges()) {
                const int c = f.Col(range.column);
                if ((c != front || frontToo) && !range.Keeps(f.table.Number(row, c)))
                    return false;
            }
            for (const OneOfCondition& oneOf : f.query.OneOfs()) {
                if (!oneOf.values.contains(f.table.Text(row, t, u",")))
                    return false;
            }
            return true;
        };
        std::vector<int> ranked;
        for (int r = 0; r < n; ++r) {
            if (keeps(r, false))
                ranked.push_back(r);
        }
        // The flag tells the direction: more profit is better, less drawdown is better. The result
        // has an entry for every row of the table, with 0 for a row without a rank.
        const std::vector<int> ranks = FrontRanks(
            {{&f.table.Column(AnalysisTable::ProfitColumn).numbers.Values(), true},
             {&f.table.Column(AnalysisTable::DrawdownPercentColumn).numbers.Values(), false}},
            ranked);
        std::vector<int> shown;
        for (int r = 0; r < n; ++r) {
            const int rank = ranks[std::size_t(r)];
            // Rank 0 must appear as an empty cell and not as the number 0, or it would pass a
            // range such as "at most 3".
            QCOMPARE(f.table.Empty(r, front), rank == 0);
            if (rank > 0)
                QCOMPARE(f.table.Number(r, front), double(rank));
            if (keeps(r, true))
                shown.push_back(r);
        }
        // The query may show rows in the order of a sort key, while the expected list is in
        // storage order. Sorting by index compares the sets alone.
        std::vector<int> shownSorted = f.query.Shown();
        std::sort(shownSorted.begin(), shownSorted.end());
        QCOMPARE(shownSorted, shown);
        // Guards the test itself: if the conditions kept nothing, the comparisons below would have
        // nothing to compare.
        QVERIFY(!shown.empty());
        const std::vector<ColumnStatistics> stats = f.query.Statistics();
        // Compares bits, so 0.0 and -0.0 differ and so does a sum rounded in the last place.
        // QCOMPARE allows a small difference between doubles and would miss both.
        const auto same = [](double x, double y) {
            return std::isnan(x)
                       ? std::isnan(y)
                       : std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
        };
        for (int c = 0; c < f.table.ColumnCount(); ++c) {
            if (!f.table.Column(c).numeric || c == t)
                continue;
            std::vector<double> values;
            double sum = 0;
            // shown is ascending, so the sum is built in storage order. Floating-point addition
            // depends on order, and the mean has to match bit for bit.
            for (const int r : shown) {
                const double x = f.table.Number(r, c);
                if (!std::isnan(x)) {
                    values.push_back(x);
                    sum += x;
                }
            }
            const ColumnStatistics& s = stats[std::size_t(c)];
            QCOMPARE(s.count, int(values.size()));
            if (values.empty())
                continue;
            // Among equal values it picks the first as the smallest and the last as the largest,
            // which decides between 0.0 and -0.0. The iterators point into values, so sorting is
            // done on a copy.
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            std::vector<double> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            const std::size_t mid = sorted.size() / 2;
            const double median = sorted.size() % 2 == 1
                                      ? sorted[mid]
                                      : sorted[mid - 1] + (sorted[mid] - sorted[mid - 1]) / 2;
            QVERIFY2(same(s.min, *lo) && same(s.max, *hi), qPrintable(f.table.Column(c).name));
            QVERIFY2(same(s.mean, sum / double(values.size())), qPrintable(f.table.Column(c).name));
            QCOMPARE(s.median, median);
        }
    }

    void statistics_data()
    {
        QTest::addColumn<QString>("condition"); // "from" on A, empty for none
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("median");
        // A is 3, 1, 10, empty and 2. Four cells count: the mean is 16 / 4 = 4, and the median
        // lies between 2 and 3.
        QTest::newRow("all, even count, empty left out") << u""_s << 4 << 1.0 << 10.0 << 4.0 << 2.5;
        // From 2 up, 2, 3 and 10 remain: the mean is 15 / 3 = 5 and the median is the middle value
        // itself.
        QTest::newRow("odd count") << u"2"_s << 3 << 2.0 << 10.0 << 5.0 << 3.0;
        QTest::newRow("one") << u"5"_s << 1 << 10.0 << 10.0 << 10.0 << 10.0;
        // With no value left the figures are NaN rather than 0, which could be mistaken for a
        // result.
        QTest::newRow("none") << u"50"_s << 0 << Nan << Nan << Nan << Nan;
    }
    void statistics()
    {
        QFETCH(QString, condition);
        QFETCH(int, count);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, mean);
        QFETCH(double, median);
        Fixture f({u"1;1;1;1;1;1;1#A=3;T=x"_s, u"2;1;1;1;1;1;1#A=1;T=y"_s, u"3;1;1;1;1;1;1#A=10"_s,
                   u"4;1;1;1;1;1;1#T=z"_s, u"5;1;1;1;1;1;1#A=2"_s});
        if (!condition.isEmpty())
            f.query.SetRange({u"A"_s, condition.toDouble(), std::nullopt});
        const auto stats = f.query.Statistics();
        const ColumnStatistics s = stats[std::size_t(f.Col(u"A"_s))];
        QCOMPARE(s.count, count);
        const auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; };
        QVERIFY(same(s.min, min));
        QVERIFY(same(s.max, max));
        QVERIFY(same(s.mean, mean));
        QVERIFY(same(s.median, median));
        // A text column has its entry too, so the list can be indexed by column number, but it
        // counts no numbers.
        QCOMPARE(stats[std::size_t(f.Col(u"T"_s))].count, 0);
    }

    void csvForms_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("profit");
        QTest::newRow("; and ,") << int(CsvForm::SemicolonComma) << ';' << u"100,25"_s;
        QTest::newRow(", and .") << int(CsvForm::CommaPoint) << ',' << u"100.25"_s;
    }
    // Many rows go out in pieces made side by side, ahead of the ones being written: every row
    // once, in the order shown.
    void csvOfManyRowsKeepsTheirOrder()
    {
        QStringList lines;
        constexpr int Count = 120'000;
        // Profit falls as the pass number rises: pass 1 has 120000 and pass 120000 has 1. Sorting
        // by profit upwards thus reverses the whole list, and a piece written out of turn shows at
        // once.
        for (int i = 0; i < Count; ++i)
            lines.append(u"%1;%2;1;1;1;1;1#A=%3"_s.arg(i + 1).arg(Count - i).arg(i % 7));
        Fixture f(lines);
        f.query.ClickSort(AnalysisTable::ProfitColumn, false); // pass numbers downwards
        const QList<QByteArray> rows = CsvBytes(f.query, CsvForm::SemicolonComma).split('\n');
        QCOMPARE(rows.size(), Count + 2); // the header and the empty piece after the last line
        for (int i = 0; i < Count; ++i) {
            // Splitting at the line feed leaves a carriage return at the end of each line. It does
            // no harm, as only the part before the first separator is read.
            const QByteArray pass = rows[i + 1].left(rows[i + 1].indexOf(';'));
            if (pass.toInt() != Count - i)
                QFAIL(
                    qPrintable(u"line %1 has pass %2"_s.arg(i + 2).arg(QString::fromLatin1(pass))));
        }
    }

    void csvForms()
    {
        QFETCH(int, form);
        QFETCH(char, separator);
        QFETCH(QString, profit);
        // The semicolon cuts the first input, so its rest goes to the unnamed column. That rest
        // holds quotes and a comma and has to be quoted to come back whole.
        Fixture f({u"1;100,25;3;1;1;2;1#Имя=a;b \"q\", c; Z=1"_s, u"2;-5;3;1;1;2;1#Имя=x;Z=2"_s});
        f.query.ClickSort(AnalysisTable::ProfitColumn, false);
        const QByteArray bytes = CsvBytes(f.query, CsvForm(form));
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        const QList<QStringList> rows = ParseCsv(bytes, separator);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].size(), f.table.ColumnCount());
        QCOMPARE(rows[0][0], u"Проход"_s);
        QVERIFY(rows[0].contains(u"Имя"_s));
        QCOMPARE(rows[1][0], u"2"_s); // in the order shown
        QCOMPARE(rows[2][1], profit);
        QCOMPARE(rows[2][rows[0].indexOf(u"(без имени)"_s)], u"b \"q\", c"_s);
        // Numbers stay bare, so a spreadsheet reads them as numbers.
        QVERIFY(bytes.contains(QByteArray(separator == ';' ? ";-5;" : ",-5,")));
    }

    // A text that a spreadsheet would take for a formula gets an apostrophe in front, so it shows
    // as the text it is; numbers, negative ones too, stay numbers.
    void csvFormulaTexts_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("field");
        QTest::newRow("@") << u"Cmd=@SUM(1+1)"_s << u"Cmd"_s << u"'@SUM(1+1)"_s;
        // The first "=" ends the name, so the value is "=2+3".
        QTest::newRow("=") << u"Note==2+3"_s << u"Note"_s << u"'=2+3"_s;
        QTest::newRow("+") << u"P=+1+1"_s << u"P"_s << u"'+1+1"_s;
        QTest::newRow("-") << u"M=-2+3"_s << u"M"_s << u"'-2+3"_s;
        QTest::newRow("- inside a text") << u"M=a-1"_s << u"M"_s << u"a-1"_s;
        QTest::newRow("unnamed piece")
            << u"=cmd|' /C calc'!A0"_s << u"(без имени)"_s << u"'=cmd|' /C calc'!A0"_s;
        QTest::newRow("negative number") << u"N=-5"_s << u"N"_s << u"-5"_s;
        // The column is text because of the second pass, yet a value that reads as a number gets
        // no apostrophe.
        QTest::newRow("negative in a text column") << u"T=-5"_s << u"T"_s << u"-5"_s;
        QTest::newRow("header") << u"-H=1"_s << u"'-H"_s << u"1"_s;
    }
    void csvFormulaTexts()
    {
        QFETCH(QString, parameters);
        QFETCH(QString, column);
        QFETCH(QString, field);
        // The second pass makes T a text column and varies every other input.
        Fixture f({u"1;-7;3;1;1;2;1#"_s + parameters, u"2;1;3;1;1;2;1#T=x;N=1;-H=2;M=b"_s});
        for (int form : {int(CsvForm::SemicolonComma), int(CsvForm::CommaPoint)}) {
            // Picking the separator this way depends on SemicolonComma having the value 0 in the
            // enum. If its values are reordered, this line has to change with them.
            const QList<QStringList> rows =
                ParseCsv(CsvBytes(f.query, CsvForm(form)), form == 0 ? ';' : ',');
            QCOMPARE(rows.size(), 3);
            // Looks the column up under its exported name, so the "header" case must search for
            // '-H with the apostrophe.
            const qsizetype at = rows[0].indexOf(column);
            QVERIFY2(at >= 0, qPrintable(rows[0].join(u'|')));
            QCOMPARE(rows[1][at], field);
            QCOMPARE(rows[1][AnalysisTable::ProfitColumn], u"-7"_s);
        }
    }

    void tsvOfChosenRows()
    {
        Fixture f({u"1;1;1;1;1;1;1#A=1;M=a\tb"_s, u"2;2;1;1;1;1;1#A=2;M=c"_s});
        const QString text = TsvText(f.query, {1}, u",");
        const QStringList lines = text.split(u'\n');
        QCOMPARE(lines.size(), 3); // header, row, and the empty piece after the last break
        QVERIFY(lines[0].startsWith(u"Проход\tПрибыль\t"_s));
        QVERIFY(lines[1].startsWith(u"2\t2,00\t1\t"_s));
        // Two lines, each with one tab fewer than there are columns. Row 0 has a tab inside M, and
        // if it were passed on as it is the count would be one too high and the cells after it
        // would shift.
        QCOMPARE(TsvText(f.query, {0}, u",").count(u'\t'), 2 * (f.table.ColumnCount() - 1));
    }

    void wholeFileWrite()
    {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(u"a.csv"_s);
        // The result is the reason for a failure, so an empty one means success.
        QVERIFY(!WriteWholeFile(path, "one"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("one"));
        file.close();
        // A folder that does not exist: a reason, nothing written.
        const auto error = WriteWholeFile(QDir(dir.path()).filePath(u"нет/a.csv"_s), "two");
        QVERIFY(error);
        QVERIFY(!error->isEmpty());
        // The path is a folder: the earlier content elsewhere stays, a reason is given.
        QVERIFY(WriteWholeFile(dir.path(), "three"));
        // The same file is opened again to show that neither failed write touched what was there.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("one"));
    }
};

} // namespace vantrel

// Starts a QCoreApplication instead of a GUI one, so the tests need no display. The moc include
// after it is necessary because a Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(vantrel::TestAnalysis)
#include "tst_analysis.moc"
