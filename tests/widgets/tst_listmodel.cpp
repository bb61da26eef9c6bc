/*
 * Checks the list model from both its sides: changes go in through Store(), and the results are
 * read back from the store or, as a view would, through Qt's indexes and signals. The two sides
 * count differently: the store numbers rows and columns from 1, Qt from 0, while SubItems() and
 * the sort key count columns from 0, so SubItems(i, 1), sort key 1 and Qt column 1 all mean store
 * column 2. The comparison of sort texts is tested by itself first, since the later sort tests
 * take it as their reference. Each test builds its own models, so no state passes between tests.
 */
#include "widgets/ListModel.h"
#include "platform/SortOrdering.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

// Reduces a comparison result to -1, 0 or 1, since only its sign matters: for -7 this is 0 - 1 =
// -1.
int SignOf(int value)
{
    return (value > 0) - (value < 0);
}

// A list with the given number of columns and, per row, its texts from column 1 on.
void Fill(ListModel& model, int columns, const std::vector<QStringList>& rows)
{
    // The columns have to come first, because AddRows() cuts each row to the columns there are at
    // that moment.
    for (int c = 1; c <= columns; ++c) {
        model.Store().AddColumn(QStringLiteral("C%1").arg(c));
    }
    model.Store().AddRows(rows);
}

// The texts of one column from top to bottom, with the column counted from 1. The tests read the
// order of the rows from it.
QStringList Column(const ListModel& model, int column)
{
    QStringList texts;
    for (int i = 1; i <= model.Store().Count(); ++i) {
        texts << model.Store().Cell(i, column);
    }
    return texts;
}

// All cells of one row, counted from 1. The list is as long as the model has columns, so a padded
// or a cut row shows in the comparison.
QStringList Row(const ListModel& model, int index)
{
    QStringList texts;
    for (int c = 1; c <= model.Store().ColumnCount(); ++c) {
        texts << model.Store().Cell(index, c);
    }
    return texts;
}

// Counts the signals through which views learn of changes.
struct ChangeSpies {
    // A spy counts from the moment it is made, so the tests create this after Fill() to leave the
    // filling out of their counts.
    explicit ChangeSpies(const ListModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          moved(&model, &QAbstractItemModel::rowsMoved),
          layout(&model, &QAbstractItemModel::layoutChanged),
          reset(&model, &QAbstractItemModel::modelReset),
          data(&model, &QAbstractItemModel::dataChanged)
    {
    }
    QSignalSpy inserted, removed, moved, layout, reset, data;
};

} // namespace

class TestListModel : public QObject {
    Q_OBJECT
private slots:
    void sharedTextsStayWhereTheyLie();
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name without
    // the ending once for each row of data.
    void compareSortTexts_data();
    void compareSortTexts();
    void isNumericSortKey_data();
    void isNumericSortKey();
    void compareSortTextsIsStrictWeakOrder();

    void modelStaysConsistentThroughEveryOperation();
    void bulkOperationsAnnounceOneChange();
    void addColumnKeepsRowsInPlace();
    void rowTextIsKeptBeforeFirstColumn();
    void addRowsPadsAndCuts();
    void outOfRangeAccessIsHarmless();
    void indexAndFlagsAreTheTableModelsOwn();
    void reserveBeyondWhatCanBeHadIsOnlyAHint_data();
    void reserveBeyondWhatCanBeHadIsOnlyAHint();

    void sortOrdersByValueAndText();
    void sortIsStableBothWays();
    void sortMatchesReferenceOnRandomKeys();
    void sortOnColumnThatDoesNotExistLeavesRows_data();
    void sortOnColumnThatDoesNotExistLeavesRows();
    void sortedOnSortsAgainAndOffLeavesRows();
    void removeIfMatchesBottomUpRemoval();
    void persistentIndexesFollowTheirRows();

    void headerImageFollowsSortOrder();
    void columnSettings();
};

// Each row gives two texts and the sign their comparison must have. The order has three groups:
// empty texts, then signed numbers by value, then all other texts by their character codes.
void TestListModel::compareSortTexts_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    // The char16_t literals keep the Cyrillic rows independent of the encoding of narrow strings.
    const auto row = [](const char* name, const char16_t* a, const char16_t* b, int expected) {
        QTest::newRow(name) << QString::fromUtf16(a) << QString::fromUtf16(b) << expected;
    };
    // Numeric keys by value, whatever their length.
    row("negative decimals below -1", u"-48,79", u"-1", -1);
    row("-1 below +0", u"-1", u"+0", -1);
    row("+0 below +10", u"+0", u"+10", -1);
    row("+10 below 15 integer digits", u"+10", u"+100000000000000,0000", -1);
    // Compared as texts these would come out the other way round, as '9' is above '1'.
    row("+9 below +10", u"+9", u"+10", -1);
    row("-10 below -9", u"-10", u"-9", -1);
    // The sign of a zero does not count, so the two are equal and a stable sort leaves them in the
    // order they had.
    row("+0 equals -0", u"+0", u"-0", 0);
    row("+0,000 equals -0000", u"+0,000", u"-0000", 0);
    row("leading zeros", u"+0009", u"+9", 0);
    // The padding must not decide: as texts '0' is below '9', but by value 10 is above 9.
    row("leading zeros, shorter value larger", u"+0000000000010", u"+9", 1);
    row("trailing zeros", u"+9,5", u"+9,50", 0);
    row("comma and point", u"+9,5", u"+9.5", 0);
    row("longer decimals larger", u"+0,1", u"+0,10001", -1);
    // Decimals are compared place by place and not as whole numbers: 51 is more than 6, yet 0.51
    // is less than 0.6.
    row("decimals digit by digit", u"+0,6", u"+0,51", 1);
    // Among negative numbers the larger magnitude is the smaller value, so the result of comparing
    // digits has to be turned round.
    row("negative decimals", u"-0,5", u"-0,51", 1);
    // A double cannot tell these apart: at this size it holds even whole numbers only, and both
    // texts would become 12345678901234568.
    row("17 digits differ in the last", u"+12345678901234567", u"+12345678901234568", -1);
    // As a double the first value would round to exactly 1, so the comparison has to work on the
    // digits.
    row("beyond double precision", u"+1,000000000000000001", u"+1", 1);
    row("sorter keys", u"-0000000000007,2500", u"+0000000000000,0000", -1);
    row("sorter keys, comma locale", u"+0000000001234,5000", u"+0000000000150,0000", 1);
    row("equal keys", u"+0000000001234,5000", u"+1234.5", 0);
    // Values that agree in their first 13 digits, or are too long to be told apart quickly.
    row("differ in the 15th digit", u"+1234567890123,45", u"+1234567890123,46", -1);
    // The pair of the row above with minus signs, so the digit that decides late must give the
    // opposite result.
    row("negative, differ in the 15th digit", u"-1234567890123,45", u"-1234567890123,46", 1);
    row("14 integer digits below 15", u"+99999999999999", u"+100000000000000", -1);
    row("15 below 16 integer digits", u"+999999999999999", u"+1000000000000000", -1);
    row("16 integer digits", u"+1000000000000001", u"+1000000000000000", 1);
    // Leading zeros, trailing zeros and the kind of separator all differ here, and the values are
    // still equal, so neither text length nor a comparison of characters may settle a long number.
    row("long equal values", u"+0001000000000000000,10", u"+1000000000000000.1", 0);
    row("small decimals", u"+0,00000000000001", u"+0,00000000000002", -1);
    // Plain texts are ordinal and case-sensitive.
    row("10 before 9 as texts", u"10", u"9", -1);
    // Character codes decide: 'B' is 66 and 'a' is 97. A comparison that follows the user's
    // language would put them the other way round.
    row("upper case before lower", u"B", u"a", -1);
    row("equal texts", u"abc", u"abc", 0);
    row("prefix first", u"ab", u"abc", -1);
    row("differ after three characters", u"abcd", u"abce", -1);
    row("longer after three characters", u"abc", u"abcd", -1);
    row("Cyrillic ordinal", u"\u0430", u"\u0431", -1);
    // The three groups: empty, numeric keys, other texts.
    row("empty equals empty", u"", u"", 0);
    row("empty before numeric", u"", u"-100", -1);
    row("empty before text", u"", u" ", -1);
    row("numeric before a smaller text", u"+5", u",", -1);
    // The group decides before the characters do: as texts '9' would put the first one last, but a
    // numeric key precedes any text that is not empty.
    row("numeric before a sign text", u"+99", u"+5x", -1);
    row("numeric before digits text", u"-1", u"1", -1);
    // A sign with no digit is no number. As plain texts the shorter "+" would come first; here it
    // follows the number.
    row("lone sign is text", u"+0", u"+", -1);
    row("texts with signs ordinal", u"+5x", u",", -1);
}

void TestListModel::compareSortTexts()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    // Each pair is compared both ways round, as a sort may ask in either order and needs opposite
    // answers. The last check holds the SortText form to the same result as the plain texts.
    QCOMPARE(SignOf(CompareSortTexts(a, b)), expected);
    QCOMPARE(SignOf(CompareSortTexts(b, a)), -expected);
    QCOMPARE(SignOf(CompareSortTexts(SortText(a), SortText(b))), expected);
}

// A numeric key is a sign, at least one digit from 0 to 9 and, if wanted, one comma or point with
// at least one digit after it. Whatever else a text holds, even a blank at either end, makes it an
// ordinary text that sorts after the numbers.
void TestListModel::isNumericSortKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("numeric");
    QTest::newRow("+1") << QStringLiteral("+1") << true;
    QTest::newRow("-0,5") << QStringLiteral("-0,5") << true;
    QTest::newRow("+1.5") << QStringLiteral("+1.5") << true;
    QTest::newRow("sorter key") << QStringLiteral("+0000000001234,5000") << true;
    QTest::newRow("no sign") << QStringLiteral("1") << false;
    QTest::newRow("sign only") << QStringLiteral("+") << false;
    QTest::newRow("no integer digits") << QStringLiteral("+,5") << false;
    QTest::newRow("no decimals") << QStringLiteral("+5,") << false;
    QTest::newRow("two separators") << QStringLiteral("+5,5,5") << false;
    QTest::newRow("trailing letter") << QStringLiteral("+5x") << false;
    QTest::newRow("leading blank") << QStringLiteral(" +5") << false;
    QTest::newRow("trailing blank") << QStringLiteral("+5 ") << false;
    QTest::newRow("two signs") << QStringLiteral("+-5") << false;
    QTest::newRow("empty") << QString() << false;
    // Unicode counts this character as a decimal digit, so a test with QChar::isDigit() would let
    // it through; the key takes ASCII digits only.
    QTest::newRow("arabic-indic digit") << QString::fromUtf16(u"+\u0663") << false;
}

void TestListModel::isNumericSortKey()
{
    QFETCH(QString, text);
    QFETCH(bool, numeric);
    QCOMPARE(IsNumericSortKey(text), numeric);
}

// The standard sorts require a strict weak order, and their behaviour is undefined when the
// comparison breaks it. With 24 texts the loops try all 13824 triples.
void TestListModel::compareSortTextsIsStrictWeakOrder()
{
    // The list mixes the three groups and holds equal values written differently, such as "+0",
    // "-0" and "+0,0" or "-48,79" and "-48.790". Without these the check that equivalence carries
    // over would hardly have anything to test.
    const QStringList texts = {QString(),
                               QStringLiteral("+0"),
                               QStringLiteral("-0"),
                               QStringLiteral("+0,0"),
                               QStringLiteral("+10"),
                               QStringLiteral("+9"),
                               QStringLiteral("+09,000"),
                               QStringLiteral("-1"),
                               QStringLiteral("-48,79"),
                               QStringLiteral("-48.790"),
                               QStringLiteral("+100000000000000,0000"),
                               QStringLiteral(","),
                               QStringLiteral("+5x"),
                               QStringLiteral("+"),
                               QStringLiteral("-"),
                               QStringLiteral("10"),
                               QStringLiteral("9"),
                               QStringLiteral("a"),
                               QStringLiteral("B"),
                               QStringLiteral("+5,"),
                               QStringLiteral(" "),
                               QStringLiteral("+0,5"),
                               QStringLiteral("-0,5"),
                               QString::fromUtf16(u"\u0436")};
    const auto less = [](const QString& a, const QString& b) { return CompareSortTexts(a, b) < 0; };
    // Equivalent means that neither comes before the other, which is all that a sort ever learns
    // about equal keys.
    const auto equivalent = [&](const QString& a, const QString& b) {
        return !less(a, b) && !less(b, a);
    };
    for (const QString& a : texts) {
        QVERIFY2(!less(a, a), qPrintable(a));
        for (const QString& b : texts) {
            // Swapping the two texts must turn the sign round. For equal texts both sides are 0.
            QCOMPARE(SignOf(CompareSortTexts(a, b)), -SignOf(CompareSortTexts(b, a)));
            for (const QString& c : texts) {
                // Names the three texts in the failure message, since the loop alone would not
                // tell which triple broke the order.
                const QString triple = a + u" | "_s + b + u" | "_s + c;
                if (less(a, b) && less(b, c)) {
                    QVERIFY2(less(a, c), qPrintable(triple));
                }
                if (equivalent(a, b) && equivalent(b, c)) {
                    QVERIFY2(equivalent(a, c), qPrintable(triple));
                }
            }
        }
    }
}

void TestListModel::modelStaysConsistentThroughEveryOperation()
{
    ListModel model;
    // The tester listens to the model's signals and checks its answers at each change, failing the
    // test on any contradiction. It is attached while the model is still empty so that it sees
    // every step below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A row may come before any column, which leaves the model for a moment with a row but no
    // cells.
    model.Store().Add(QStringLiteral("before columns"));
    model.Store().AddColumn(QStringLiteral("One"));
    model.Store().AddColumn(QStringLiteral("Two"));
    model.Store().Add(QStringLiteral("a"));
    model.Store().AddRows({{QStringLiteral("c"), QStringLiteral("+3")},
                           {QStringLiteral("b"), QStringLiteral("+1")},
                           {QStringLiteral("d")}});
    model.Store().AddColumn(QStringLiteral("Three"));
    model.Store().SetSubItems(2, 2, QStringLiteral("x"));
    model.Store().SetSortKey(1);
    model.Store().SetSorted(true);
    // Setting the order does not sort by itself; the SetSorted(true) after it does, even though
    // sorting is already on.
    model.Store().SetSortOrder(1);
    model.Store().SetSorted(true);
    // The rows now stand as c, b, "before columns", a, d: the keys +3 and +1 first and the three
    // empty keys last. This takes b, and the two Remove() calls below take the first and the last
    // row, c and d, which leaves two rows for Clear().
    model.Store().RemoveIf([&model](int i) { return model.Store().Text(i) == u"b"_s; });
    model.Store().Remove(1);
    model.Store().Remove(model.Store().Count());
    model.SetColumnHeaderIcons({QPixmap(10, 9)});
    model.Store().SetHeaderImageShown(2, true);
    model.Store().Clear();
    model.Store().Add(QStringLiteral("after clear"));
    QCOMPARE(model.Store().Count(), 1);
}

void TestListModel::bulkOperationsAnnounceOneChange()
{
    ListModel model;
    // Columns only, so that the rows added below are the first insertion the spies see.
    Fill(model, 2, {});
    ChangeSpies spies(model);

    std::vector<QStringList> rows;
    for (int i = 0; i < 50; ++i) {
        // The keys run from +50 down to +1, so the ascending sort below has to move every row.
        rows.push_back({QString::number(i), QStringLiteral("+%1").arg(50 - i)});
    }
    model.Store().AddRows(rows);
    QCOMPARE(spies.inserted.count(), 1);
    // The second and third arguments of rowsInserted are the first and the last new row, so one
    // signal covers all 50 rows.
    QCOMPARE(spies.inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(spies.inserted.at(0).at(2).toInt(), 49);

    model.Store().SetSortKey(1);
    model.Store().SetSorted(true);
    QCOMPARE(spies.layout.count(), 1);
    // A bulk removal is announced as a layout change and not as removed rows, however many
    // separate runs of rows it takes. Of the row numbers 1 to 50 the 25 odd ones stay.
    model.Store().RemoveIf([](int i) { return i % 2 == 0; });
    QCOMPARE(spies.layout.count(), 2);
    QCOMPARE(model.Store().Count(), 25);
    model.Store().RemoveIf([](int) { return false; }); // nothing removed, nothing announced
    QCOMPARE(spies.layout.count(), 2);
    // Clear() is announced as a reset, so the count of removed rows checked below is still 0. It
    // leaves the columns in place, and the cells written further down use them.
    model.Store().Clear();
    QCOMPARE(spies.reset.count(), 1);

    // Looks at the totals of all steps so far, so that a signal sent in addition to the expected
    // one shows up too.
    QCOMPARE(spies.inserted.count(), 1);
    QCOMPARE(spies.removed.count(), 0);
    QCOMPARE(spies.moved.count(), 0);
    QCOMPARE(spies.data.count(), 0);

    model.Store().Add(QStringLiteral("one"));
    model.Store().SetSubItems(1, 1, QStringLiteral("cell"));
    QCOMPARE(spies.data.count(), 1);
    // Row 1 and SubItems column 1 of the store are row 0 and column 1 for Qt. The signal names
    // this one cell, so a view need not repaint the whole row.
    QCOMPARE(spies.data.at(0).at(0).value<QModelIndex>(), model.index(0, 1));
    QCOMPARE(spies.data.at(0).at(1).value<QModelIndex>(), model.index(0, 1));

    // A column rewritten in one go, stopped at row 3: one change, the rows from 3 on untouched.
    model.Store().Add(QStringLiteral("two"));
    model.Store().Add(QStringLiteral("three"));
    model.Store().Add(QStringLiteral("four"));
    // RewriteColumn() counts its column from 1, so 2 is the column that SubItems() calls 1.
    // Returning false ends the pass before that row is written, and the result is the number of
    // rows written before it.
    const int written = model.Store().RewriteColumn(2, [](int index, QString& text) {
        if (index == 3)
            return false;
        text = QStringLiteral("k%1").arg(index);
        return true;
    });
    QCOMPARE(written, 2);
    QCOMPARE(spies.data.count(), 2);
    // The single signal spans the rows that were really written, 0 and 1 as Qt counts them, and
    // leaves out row 2, where the callback stopped.
    QCOMPARE(spies.data.at(1).at(0).value<QModelIndex>(), model.index(0, 1));
    QCOMPARE(spies.data.at(1).at(1).value<QModelIndex>(), model.index(1, 1));
    QCOMPARE(model.Store().SubItems(1, 1), QStringLiteral("k1"));
    QCOMPARE(model.Store().SubItems(2, 1), QStringLiteral("k2"));
    QCOMPARE(model.Store().SubItems(3, 1), QString());
    QCOMPARE(model.Store().RewriteColumn(3, [](int, QString&) { return true; }),
             0); // no such column
    QCOMPARE(spies.data.count(), 2);
}

// The rows are there before the third column is. Each of them has to gain an empty last cell while
// its other texts stay where they were.
void TestListModel::addColumnKeepsRowsInPlace()
{
    ListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Fill(model, 2,
         {{QStringLiteral("a1"), QStringLiteral("a2")},
          {QStringLiteral("b1"), QStringLiteral("b2")},
          {QStringLiteral("c1"), QStringLiteral("c2")}});
    // AddColumn() returns the number of the new column, counted from 1.
    QCOMPARE(model.Store().AddColumn(QStringLiteral("Third")), 3);
    QCOMPARE(Row(model, 1), (QStringList{u"a1"_s, u"a2"_s, QString()}));
    QCOMPARE(Row(model, 3), (QStringList{u"c1"_s, u"c2"_s, QString()}));
    // Writes into the new cell of the middle row; the checks on rows 2 and 3 then show that the
    // text landed there and did not spill into the next row.
    model.Store().SetSubItems(2, 2, QStringLiteral("b3"));
    QCOMPARE(Row(model, 2), (QStringList{u"b1"_s, u"b2"_s, u"b3"_s}));
    QCOMPARE(Row(model, 3), (QStringList{u"c1"_s, u"c2"_s, QString()}));
}

// A text added while there is no column can be read through Text() at once, and becomes the cell
// of column 1 when that column arrives. A second column must start empty and not repeat it.
void TestListModel::rowTextIsKeptBeforeFirstColumn()
{
    ListModel model;
    model.Store().Add(QStringLiteral("early"));
    QCOMPARE(model.Store().Text(1), u"early"_s);
    model.Store().AddColumn(QStringLiteral("One"));
    model.Store().AddColumn(QStringLiteral("Two"));
    QCOMPARE(Row(model, 1), (QStringList{u"early"_s, QString()}));
    QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).toString(), u"early"_s);
}

void TestListModel::addRowsPadsAndCuts()
{
    ListModel model;
    // One row is too short, one too long and one has no text at all. Short rows are filled up with
    // empty cells, the surplus text is dropped, and the empty list still makes a row.
    Fill(
        model, 3,
        {{QStringLiteral("short")},
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("dropped")},
         {}});
    QCOMPARE(model.Store().Count(), 3);
    QCOMPARE(Row(model, 1), (QStringList{u"short"_s, QString(), QString()}));
    QCOMPARE(Row(model, 2), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(Row(model, 3), (QStringList{QString(), QString(), QString()}));
    // Add() returns the number of the new row. The cell read next lies in the row that was cut, so
    // its third text has to survive a later row.
    QCOMPARE(model.Store().Add(QStringLiteral("added")), 4);
    QCOMPARE(model.Store().SubItems(2, 2), u"3"_s);
}

void TestListModel::reserveBeyondWhatCanBeHadIsOnlyAHint_data()
{
    QTest::addColumn<quint64>("rows");
    QTest::addColumn<quint64>("characters");
    // A reader counting a file's line feeds asked for a row per byte of a gibibyte.
    QTest::newRow("a row per byte of a gibibyte") << (quint64(1) << 30) << (quint64(1) << 30);
    // 2 to the power of 40 is far above the 2147483647 an int can hold, so narrowing the count to
    // int would give a wrong number.
    QTest::newRow("more rows than an int counts") << (quint64(1) << 40) << quint64(0);
    // At two bytes a character this comes to 2 to the power of 63 bytes, which no allocation can
    // give.
    QTest::newRow("more characters than memory") << quint64(0) << (quint64(1) << 62);
    // Multiplying the largest count by the 8 columns, or adding to it, wraps round, so a size
    // worked out without care could look small and possible.
    QTest::newRow("the largest counts") << ~quint64(0) << ~quint64(0);
}

void TestListModel::reserveBeyondWhatCanBeHadIsOnlyAHint()
{
    QFETCH(quint64, rows);
    QFETCH(quint64, characters);
    ListModel model;
    // One row is there before the request, so the test also shows that a reservation that cannot
    // be met does not cost the list what it holds.
    Fill(model, 8, {QStringList{QStringLiteral("1"), QStringLiteral("2")}});
    try {
        // Reserve() must neither pass on an exception from a failed allocation nor leave the list
        // unfit for the rows that follow.
        model.Store().Reserve(std::size_t(rows), std::size_t(characters));
    } catch (...) {
        QFAIL("Reserve threw");
    }
    model.Store().AddRows({QStringList{QStringLiteral("3")}});
    QCOMPARE(Column(model, 1), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    QCOMPARE(model.Store().Cell(1, 2), QStringLiteral("2"));
}

// The list has one row and two columns, and the calls aim just outside: rows 0 and 2, column 3.
// Reads give an empty text, while writes and removals do nothing and announce nothing.
void TestListModel::outOfRangeAccessIsHarmless()
{
    ListModel model;
    Fill(model, 2, {{QStringLiteral("a"), QStringLiteral("b")}});
    ChangeSpies spies(model);
    QCOMPARE(model.Store().Cell(0, 1), QString());
    QCOMPARE(model.Store().Cell(2, 1), QString());
    QCOMPARE(model.Store().SubItems(1, 2), QString());
    QCOMPARE(model.Store().ColumnText(3), QString());
    // SubItems column 2 is the third column, one past the end; the next call has a valid column
    // but a row that does not exist.
    model.Store().SetSubItems(1, 2, QStringLiteral("x"));
    model.Store().SetSubItems(2, 1, QStringLiteral("x"));
    model.Store().Remove(0);
    model.Store().Remove(2);
    model.Store().SetColumnWidth(5, 10);
    model.Store().SetHeaderImageShown(0, true);
    QCOMPARE(Row(model, 1), (QStringList{u"a"_s, u"b"_s}));
    // Counts cannot be negative, so a sum of 0 means that neither kind of signal was sent.
    QCOMPARE(spies.data.count() + spies.removed.count(), 0);
}

void TestListModel::indexAndFlagsAreTheTableModelsOwn()
{
    // The model answers index() and flags() itself for the tree view's sake; every index a view
    // may ask for, inside, around and beyond the rows and columns, under a root, a cell or
    // another model's cell, gets what the table model's own answer gives.
    ListModel model;
    Fill(model, 3, {{u"a"_s, u"b"_s, u"c"_s}, {u"d"_s, u"e"_s, u"f"_s}});
    ListModel other;
    Fill(other, 3, {{u"x"_s, u"y"_s, u"z"_s}, {u"u"_s, u"v"_s, u"w"_s}});
    // The last parent belongs to another model, so an answer that looks only at row and column
    // numbers would be found out here.
    const QList<QModelIndex> parents{QModelIndex(), model.index(0, 0), other.index(1, 2)};
    for (const QModelIndex& parent : parents) {
        // The ranges go past both ends: valid rows are 0 and 1, valid columns 0 to 2.
        for (int row = -1; row <= 3; ++row) {
            for (int column = -1; column <= 4; ++column) {
                // The qualified name calls the base class version past the model's own override,
                // so the two answers can be compared on the same model.
                QCOMPARE(model.index(row, column, parent),
                         model.QAbstractTableModel::index(row, column, parent));
            }
        }
    }
    const QList<QModelIndex> indexes{QModelIndex(), model.index(0, 0), model.index(1, 2),
                                     other.index(1, 2), other.index(0, 1)};
    for (const QModelIndex& index : indexes)
        QCOMPARE(model.flags(index), model.QAbstractTableModel::flags(index));
    model.Store().Clear();
    // With the rows gone even the first cell has no index, so index() must go by the present
    // number of rows.
    QCOMPARE(model.index(0, 0), QModelIndex());
}

void TestListModel::sortOrdersByValueAndText()
{
    ListModel model;
    // The keys mix the three groups and stand in no useful order. "+0" and "-0" are equal in
    // value, with "+0" first.
    const QStringList keys = {QStringLiteral("+10"),    QStringLiteral("b"),
                              QStringLiteral("-48,79"), QString(),
                              QStringLiteral("+0"),     QStringLiteral("-1"),
                              QStringLiteral("10"),     QStringLiteral("+100000000000000,0000"),
                              QStringLiteral("9"),      QStringLiteral("-0")};
    std::vector<QStringList> rows;
    for (int i = 0; i < keys.size(); ++i) {
        // Column 1 keeps the key's place in the list, so after the sort each row still tells which
        // key it came with.
        rows.push_back({QString::number(i), keys[i]});
    }
    Fill(model, 2, rows);
    model.Store().SetSortKey(1);
    model.Store().SetSorted(true);
    // The empty key leads, the numbers follow by value and the unsigned texts come last. "+0"
    // stays before "-0" because equal keys keep their order.
    const QStringList ascending = {QString(),
                                   QStringLiteral("-48,79"),
                                   QStringLiteral("-1"),
                                   QStringLiteral("+0"),
                                   QStringLiteral("-0"),
                                   QStringLiteral("+10"),
                                   QStringLiteral("+100000000000000,0000"),
                                   QStringLiteral("10"),
                                   QStringLiteral("9"),
                                   QStringLiteral("b")};
    QCOMPARE(Column(model, 2), ascending);
    // Rows move whole.
    for (int i = 1; i <= model.Store().Count(); ++i) {
        // Looks the key up by the number in column 1: the first sorted row should read "3" there,
        // and keys[3] is the empty text.
        QCOMPARE(model.Store().SubItems(i, 1), keys[model.Store().Text(i).toInt()]);
    }
}

// A sort is stable when rows with equal keys keep the order they had. The values 1, 2 and 3 are
// written in different ways, so a key that is merely spelled differently must not be taken for a
// different one.
void TestListModel::sortIsStableBothWays()
{
    ListModel model;
    std::vector<QStringList> rows;
    // Three groups of equal values, written differently, interleaved.
    const QStringList keys = {QStringLiteral("+2"),   QStringLiteral("+1,0"),
                              QStringLiteral("+3"),   QStringLiteral("+02"),
                              QStringLiteral("+1"),   QStringLiteral("+3,00"),
                              QStringLiteral("+2,0"), QStringLiteral("+0001")};
    for (int i = 0; i < keys.size(); ++i) {
        rows.push_back({QString::number(i + 1), keys[i]});
    }
    Fill(model, 2, rows);
    model.Store().SetSortKey(1);
    model.Store().SetSorted(true);
    // Rows 2, 5 and 8 hold the value 1, rows 1, 4 and 7 the value 2, rows 3 and 6 the value 3,
    // each group in its old order.
    QCOMPARE(Column(model, 1),
             (QStringList{u"2"_s, u"5"_s, u"8"_s, u"1"_s, u"4"_s, u"7"_s, u"3"_s, u"6"_s}));
    // Turning the sorted list upside down would give 6 3 7 4 1 8 5 2. The descending sort has to
    // turn round the groups but not the rows within them.
    model.Store().SetSorted(false);
    model.Store().SetSortOrder(1);
    model.Store().SetSorted(true);
    // Descending from the ascending order: equal keys keep the order they had.
    QCOMPARE(Column(model, 1),
             (QStringList{u"3"_s, u"6"_s, u"1"_s, u"4"_s, u"7"_s, u"2"_s, u"5"_s, u"8"_s}));
}

// Compares the model's sort with std::stable_sort over the same random rows, once ascending and
// once descending. The reference uses CompareSortTexts() itself, so this tests the sorting and not
// the comparison.
void TestListModel::sortMatchesReferenceOnRandomKeys()
{
    // Keys of every group, many of them equal in value but not in text, some long.
    QRandomGenerator random(42);
    const QStringList texts = {QString(), u"abc"_s, u"abd"_s, u"ab"_s, u","_s, u"+5x"_s, u"9"_s};
    const auto randomKey = [&random, &texts]() -> QString {
        switch (random.bounded(4)) {
        case 0:
            return texts[random.bounded(texts.size())];
        case 1:
            // A sign, up to two leading zeros, a number below 30 and the decimals 0, 5 or 10. So
            // few values for so many rows give many keys that are equal but written differently,
            // such as "+07,0" and "+7,0".
            return QStringLiteral("%1%2%3,%4")
                .arg(random.bounded(2) ? u'+' : u'-')
                .arg(QString(random.bounded(3), u'0'))
                .arg(random.bounded(30))
                .arg(random.bounded(3) * 5);
        case 2:
            // These agree in their first 13 digits, so only the later ones can decide. Decimals
            // such as 5 and 50 make equal values here too.
            return QStringLiteral("+1234567890123%1.%2")
                .arg(random.bounded(3))
                .arg(random.bounded(100));
        default:
            // Large negative numbers, and "-0" when the random number is 0.
            return QStringLiteral("-%1").arg(random.bounded(1000) * 1000000000000000ll);
        }
    };
    for (const int order : {0, 1}) {
        std::vector<QStringList> rows;
        for (int i = 0; i < 2000; ++i) {
            rows.push_back({QString::number(i), randomKey()});
        }
        std::vector<QStringList> expected = rows;
        std::stable_sort(expected.begin(), expected.end(),
                         [order](const QStringList& a, const QStringList& b) {
                             const int result = CompareSortTexts(a[1], b[1]);
                             // Descending asks for a greater key and not for "not less", so equal
                             // keys still compare as equivalent and keep their order.
                             return order == 1 ? result > 0 : result < 0;
                         });
        ListModel model;
        Fill(model, 2, rows);
        model.Store().SetSortKey(1);
        model.Store().SetSortOrder(order);
        model.Store().SetSorted(true);
        for (int i = 1; i <= model.Store().Count(); ++i) {
            // Whole rows are compared, with the original number in column 1, so equal keys in the
            // wrong order or a row torn apart would show.
            QCOMPARE(Row(model, i), expected[static_cast<std::size_t>(i - 1)]);
        }
    }
}

void TestListModel::sortOnColumnThatDoesNotExistLeavesRows_data()
{
    QTest::addColumn<int>("key");
    // With two columns the keys 0 and 1 exist, so 2 is the first one beyond them.
    QTest::newRow("past the last column") << 2;
    QTest::newRow("far past") << 1000;
    QTest::newRow("negative") << -1;
}

void TestListModel::sortOnColumnThatDoesNotExistLeavesRows()
{
    QFETCH(int, key);
    ListModel model;
    // The rows stand in descending order, so a sort that fell back to some existing column would
    // be seen to move them.
    Fill(model, 2, {{QStringLiteral("b")}, {QStringLiteral("a")}});
    ChangeSpies spies(model);
    model.Store().SetSortKey(key);
    model.Store().SetSorted(true);
    // The setting is kept although there was nothing to sort by; only the rows and the views are
    // left alone.
    QVERIFY(model.Store().Sorted());
    QCOMPARE(Column(model, 1), (QStringList{u"b"_s, u"a"_s}));
    QCOMPARE(spies.layout.count(), 0);
}

void TestListModel::sortedOnSortsAgainAndOffLeavesRows()
{
    ListModel model;
    Fill(model, 1, {{QStringLiteral("c")}, {QStringLiteral("a")}});
    // No sort key or order has been set, so this also shows the defaults: the first column,
    // ascending.
    model.Store().SetSorted(true);
    QCOMPARE(Column(model, 1), (QStringList{u"a"_s, u"c"_s}));
    model.Store().Add(QStringLiteral("b")); // appended at the end although sorting is on
    QCOMPARE(Column(model, 1), (QStringList{u"a"_s, u"c"_s, u"b"_s}));
    // Sorting is already on, yet setting it again has to sort. Returning early because the value
    // is unchanged would leave "b" at the end.
    model.Store().SetSorted(true);
    QCOMPARE(Column(model, 1), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    model.Store().SetSortOrder(1); // no sort by itself
    QCOMPARE(Column(model, 1), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    model.Store().SetSorted(false);
    QVERIFY(!model.Store().Sorted());
    QCOMPARE(Column(model, 1), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    model.Store().SetSorted(true);
    QCOMPARE(Column(model, 1), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
}

// Holds the one-pass removal to the plain way of removing rows one at a time, over 20 random
// lists. A list may have from 0 to 299 rows, so an empty one can occur as well.
void TestListModel::removeIfMatchesBottomUpRemoval()
{
    QRandomGenerator random(20240531);
    for (int round = 0; round < 20; ++round) {
        const int count = random.bounded(0, 300);
        std::vector<QStringList> rows;
        for (int i = 0; i < count; ++i) {
            rows.push_back({QString::number(i), QString::number(random.bounded(10)),
                            QStringLiteral("x%1").arg(i)});
        }
        ListModel fast;
        ListModel naive;
        Fill(fast, 3, rows);
        Fill(naive, 3, rows);
        QAbstractItemModelTester tester(&fast,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The second column holds single digits, so comparing them as texts orders them as numbers
        // do. A "9" here removes every row, a "0" only the rows with a zero.
        const QString removed = QString::number(random.bounded(10));
        // The test reads the list itself, as the filter step does.
        fast.Store().RemoveIf(
            [&fast, &removed](int i) { return fast.Store().SubItems(i, 1) <= removed; });
        // Going from the bottom up, each removal shifts only rows that have been looked at
        // already, so the numbers still to come stay right.
        for (int i = naive.Store().Count(); i >= 1; --i) {
            if (naive.Store().SubItems(i, 1) <= removed) {
                naive.Store().Remove(i);
            }
        }
        QCOMPARE(fast.Store().Count(), naive.Store().Count());
        for (int i = 1; i <= naive.Store().Count(); ++i) {
            QCOMPARE(Row(fast, i), Row(naive, i));
        }
    }
}

// Views keep their selection and current row in persistent indexes, and a layout change does not
// tell them where the rows went. The model has to move these indexes itself when it sorts or
// removes.
void TestListModel::persistentIndexesFollowTheirRows()
{
    ListModel model;
    Fill(model, 2,
         {{QStringLiteral("r1"), QStringLiteral("+3")},
          {QStringLiteral("r2"), QStringLiteral("+1")},
          {QStringLiteral("r3"), QStringLiteral("+2")},
          {QStringLiteral("r4"), QStringLiteral("+0")}});
    // This index lies in the second column, so the check also covers that a moved index keeps its
    // column.
    const QPersistentModelIndex r1(model.index(0, 1));
    const QPersistentModelIndex r3(model.index(2, 0));
    const QPersistentModelIndex r4(model.index(3, 0));
    model.Store().SetSortKey(1);
    model.Store().SetSorted(true); // r4 r2 r3 r1
    QCOMPARE(r1.row(), 3);
    QCOMPARE(r1.column(), 1);
    QCOMPARE(r3.row(), 2);
    QCOMPARE(r4.row(), 0);
    model.Store().RemoveIf(
        [&model](int i) { return model.Store().Text(i) == u"r4"_s; }); // r2 r3 r1
    // The index of a removed row turns invalid instead of pointing to the row that took its place.
    // The rows below r4 move up by one.
    QVERIFY(!r4.isValid());
    QCOMPARE(r3.row(), 1);
    QCOMPARE(r1.row(), 2);
    QCOMPARE(r1.data().toString(), u"+3"_s);
}

// The number of the sort order picks the image: 0 shows the first icon, 1 the second. The image
// appears only at the column it was switched on for.
void TestListModel::headerImageFollowsSortOrder()
{
    ListModel model;
    Fill(model, 3, {});
    QPixmap up(10, 9);
    up.fill(Qt::green);
    QPixmap down(10, 9);
    down.fill(Qt::blue);
    QSignalSpy headerChanged(&model, &QAbstractItemModel::headerDataChanged);

    QVERIFY(model.HeaderImage(2).isNull()); // no images yet, none shown
    model.Store().SetHeaderImageShown(2, true);
    QVERIFY(model.HeaderImage(2).isNull()); // the image list lacks image 0
    model.SetColumnHeaderIcons({up, down});
    // The steps so far may have sent header signals, and the count below is about the change of
    // order alone.
    headerChanged.clear();

    // The cache key tells which pixmap this is without comparing pixels; the two icons have the
    // same size and differ only in colour.
    QCOMPARE(model.HeaderImage(2).cacheKey(), up.cacheKey());
    QVERIFY(model.HeaderImage(1).isNull());
    QVERIFY(model.HeaderImage(3).isNull());
    model.Store().SetSortOrder(1);
    QCOMPARE(model.HeaderImage(2).cacheKey(), down.cacheKey());
    QCOMPARE(headerChanged.count(), 1);
    QCOMPARE(headerChanged.at(0).at(0).value<Qt::Orientation>(), Qt::Horizontal);
    // The arguments are the first and the last changed section counted from 0, so column 2 is
    // section 1. The check accepts a wider range as long as it takes in that section.
    QVERIFY(headerChanged.at(0).at(1).toInt() <= 1 && headerChanged.at(0).at(2).toInt() >= 1);
    model.Store().SetSortOrder(2); // beyond the image list: no image
    QVERIFY(model.HeaderImage(2).isNull());
    model.Store().SetSortOrder(0);

    model.Store().SetHeaderImageShown(2, false);
    model.Store().SetHeaderImageShown(3, true);
    QVERIFY(model.HeaderImage(2).isNull());
    QCOMPARE(model.HeaderImage(3).cacheKey(), up.cacheKey());
    // The last signal must be for the column switched on last, number 3 in the store and section 2
    // in Qt, and for that one alone.
    QCOMPARE(headerChanged.at(headerChanged.count() - 1).at(1).toInt(), 2);
    QCOMPARE(headerChanged.at(headerChanged.count() - 1).at(2).toInt(), 2);

    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), u"C3"_s);
    // The image is not offered as a decoration of the header, so whoever draws it has to ask
    // HeaderImage().
    QVERIFY(!model.headerData(2, Qt::Horizontal, Qt::DecorationRole).isValid());
}

void TestListModel::columnSettings()
{
    ListModel model;
    Fill(model, 2, {});
    QSignalSpy widthChanged(&model, &ListModel::columnWidthChanged);
    QVERIFY(model.Store().ColumnWidth(1) > 0);
    QCOMPARE(model.Store().ColumnTag(1), QString());
    model.Store().SetColumnTag(1, QStringLiteral("4"));
    QCOMPARE(model.Store().ColumnTag(1), u"4"_s);
    model.Store().SetColumnWidth(2, 0);
    QCOMPARE(model.Store().ColumnWidth(2), 0);
    // A negative width is taken as 0, and the signal is sent for the resulting change.
    model.Store().SetColumnWidth(1, -5);
    QCOMPARE(model.Store().ColumnWidth(1), 0);
    QCOMPARE(widthChanged.count(), 2);
    // The signal carries the column, counted from 1 as in the store, and its new width.
    QCOMPARE(widthChanged.at(0), (QList<QVariant>{2, 0}));
    model.Store().SetColumnWidth(2, 0); // unchanged: no signal
    QCOMPARE(widthChanged.count(), 2);
}

// A load's texts handed over to its records: the cells read the same from the shared buffer,
// through sorts, removals with their tidying, overwrites and later rows.
void TestListModel::sharedTextsStayWhereTheyLie()
{
    ListModel model;
    model.Store().AddColumn(u"a"_s);
    model.Store().AddColumn(u"b"_s);
    // A batch for two columns: the texts are appended one after another, and each pair makes a
    // row.
    ListRowBatch batch(2);
    for (int i = 0; i < 5000; ++i) {
        batch.AppendText(QString::number(i % 7));
        batch.AppendText(u"text %1"_s.arg(i));
    }
    model.Store().AddRows(batch);
    const auto shared = model.Store().ShareTexts();
    QVERIFY(shared);
    // The texts are handed over once; asking again before there are new ones gives nothing.
    QVERIFY(!model.Store().ShareTexts());
    // The shared buffer begins with the first text appended, the "0" of row 0.
    QCOMPARE(QStringView(shared->data(), 1), u"0");
    QCOMPARE(model.Store().Cell(5000, 2), u"text 4999"_s);
    model.Store().SetSortKey(0);
    model.Store().SetSorted(true);
    QCOMPARE(model.Store().Cell(1, 1), u"0"_s);
    model.Store().RemoveIf([&model](int row) { return model.Store().Cell(row, 1) != u"3"; });
    // 5000 is 714 times 7 with 2 left over, so the remainders 0 and 1 occur 715 times and the
    // remainder 3 occurs 714 times.
    QCOMPARE(model.Store().Count(), 714);
    QCOMPARE(model.Store().Cell(1, 2), u"text 3"_s);
    // RowOrigin() gives a row's place in the order of adding, counted from 0 and unchanged by
    // sorting and removing. The first row left is the one made with i = 3.
    QCOMPARE(model.Store().RowOrigin(1), 3u);
    // The new text has to replace this one cell without touching the texts around it; the next row
    // still reads "text 10".
    model.Store().SetSubItems(1, 1, u"mine"_s);
    QCOMPARE(model.Store().Cell(1, 2), u"mine"_s);
    QCOMPARE(model.Store().Cell(2, 2), u"text 10"_s);
    model.Store().Add(u"later"_s);
    QCOMPARE(model.Store().Cell(model.Store().Count(), 1), u"later"_s);
    // The origin goes on from the 5000 rows ever added, not from the 714 left when this row came.
    QCOMPARE(model.Store().RowOrigin(model.Store().Count()), 5000u);
    model.Store().Clear();
    model.Store().Add(u"again"_s);
    // After Clear() and a new row there are texts again that have not been handed over, so sharing
    // works once more.
    QVERIFY(model.Store().ShareTexts());
    QCOMPARE(model.Store().Cell(1, 1), u"again"_s);
}

// QTEST_MAIN starts the application object that the pixmaps of the header test need.
QTEST_MAIN(TestListModel)
#include "tst_listmodel.moc"
