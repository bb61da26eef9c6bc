/*
 * Checks how the pass list is sorted through a hidden key column. For kinds 1 to 6, Sort turns the
 * cells of the chosen column into text keys, writes them into the key column and lets the list
 * sort on that; for other kinds the list sorts on the cells themselves. ListRig joins a real
 * ListView, the sorter and a model checker, and the tests load rows, click headers and compare row
 * order, keys, sorter state and arrows. SetUp has to come before the first Sort. A second Sort of
 * the current column just reverses the order, and a failed one must leave everything as it was.
 */
#include "passes/PassTable.h"
#include "widgets/ListView.h"
#include "report/PassListColumns.h"
#include "sort/HeaderArrows.h"
#include "sort/uSc_ListView_Xtended_Sort.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using namespace vantrel;
using Sorter = uSc_ListView_Xtended_Sort;

namespace QTest {
// QCOMPARE uses this specialisation to print both states when they differ. Qt Test frees the
// result with delete[], so it has to come from qstrdup and must not point into the temporary
// array.
template <> char* toString(const Sorter::State& state)
{
    return qstrdup(QByteArray("(index %1, type %2, order %3)")
                       .replace("%1", QByteArray::number(state.CurrentSortIndex))
                       .replace("%2", QByteArray::number(state.CurrentSortType))
                       .replace("%3", QByteArray::number(state.CurrentSortOrder))
                       .constData());
}
} // namespace QTest

namespace {

// Columns are counted from 1 here. SetSubItems and SortKey count sub-items, where the same column
// has a number one lower; hence the many "KeyColumn - 1" below.
constexpr int KeyColumn = PassColumn::SortKey;

// The pass list as the main window builds it: the seven result columns, the hidden key column,
// the arrows as header images.
struct ListRig {
    // The sorter takes a function that returns the decimal mark. The lambda holds its own copy, so
    // it stays valid after the constructor's argument is gone.
    explicit ListRig(const QString& separator = QStringLiteral(","))
        : sorter([separator] { return separator; })
    {
        AddPassColumns(list.Store());
        AddSortKeyColumn(list.Store());
        list.SetColumnHeaderIcons(HeaderArrowImages());
        // Watches the model's signals and structure during the whole test and reports a breach of
        // the model rules as a test failure. It starts once the columns are in place.
        tester = std::make_unique<QAbstractItemModelTester>(
            &list.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Rows of texts from column 1 on, appended as a load does.
    void load(const std::vector<QStringList>& rows) { list.Store().AddRows(rows); }

    // A header click as the main window passes it on.
    bool click(int column)
    {
        // The kind comes from the column's tag, as SortKindOfTag reads it. For the current column
        // it has no effect, since such a call only reverses.
        return sorter.Sort(true, static_cast<qint16>(column),
                           SortKindOfTag(list.Store().ColumnTag(column)));
    }

    // The cells from the top row down, in the order the list has now, which makes the result of a
    // sort comparable in one step.
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 1; row <= list.Store().Count(); ++row)
            texts.append(list.Store().Cell(row, column));
        return texts;
    }

    // Returns a list and not a single number, so that an arrow forgotten on the previous column is
    // noticed as well.
    QList<int> arrowColumns() const
    {
        QList<int> columns;
        for (int c = 1; c <= list.Store().ColumnCount(); ++c) {
            if (list.Store().HeaderImageShown(c))
                columns.append(c);
        }
        return columns;
    }

    // The image the header of the column shows: 0 up, 1 down, -1 none or another one.
    int arrowImage(int column) const
    {
        const QImage shown = list.Model().HeaderImage(column).toImage();
        const QList<QPixmap> arrows = HeaderArrowImages();
        for (int i = 0; i < arrows.size(); ++i) {
            // The pixels are compared, because QPixmap has no equality operator. A header without
            // an image gives a null QImage, which must not count as a match. The index found
            // equals the sort order: 0 ascending, 1 descending.
            if (!shown.isNull() && shown == arrows[i].toImage())
                return i;
        }
        return -1;
    }

    // The order of the members matters. They are destroyed from the last to the first, so the
    // model checker and the sorter go before the list they work on.
    ListView list;
    Sorter sorter;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Builds one row per pass with a single figure filled in and the other cells empty. The column
// number counts from 1, the row's texts from 0. There must be at least as many figures as passes.
// The rows end before the key column, so they are loaded without a key.
std::vector<QStringList> passRows(const QStringList& passes, int figureColumn,
                                  const QStringList& figures)
{
    std::vector<QStringList> rows;
    for (qsizetype i = 0; i < passes.size(); ++i) {
        QStringList row(PassColumn::VisibleCount);
        row[0] = passes[i];
        row[figureColumn - 1] = figures[i];
        rows.push_back(row);
    }
    return rows;
}

} // namespace

class tst_Sorter : public QObject {
    Q_OBJECT

private slots:
    void sortKindOfTag_data();
    void sortKindOfTag();
    void headerArrowImages();

    void keyOfCell_data();
    void keyOfCell();
    void ownTextKinds_data();
    void ownTextKinds();

    void setUpOnEmptyListThenReversal();
    void threeClicksOnOneColumn();
    void reversalKeepsTheKeys();
    void resortRebuildsTheCurrentColumn();
    void sortedFalseOnlySwitchesSortingOff();
    void negativeValuesSortByValue_data();
    void negativeValuesSortByValue();
    void unreadableCellChangesNothing_data();
    void unreadableCellChangesNothing();
    void emptyNumbersSortLowestWhenSet_data();
    void emptyNumbersSortLowestWhenSet();
    void loaderCallsEndByPassNumber_data();
    void loaderCallsEndByPassNumber();
    void widenedKeyColumnSortsOnKeysAsTheyStand();
    void keysReachTheViewsInOneSignal_data();
    void keysReachTheViewsInOneSignal();
    void columnsOutsideTheListChangeNothing_data();
    void columnsOutsideTheListChangeNothing();
    void sortBeforeSetUpDoesNothing();
};

void tst_Sorter::sortKindOfTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<qint32>("kind");
    QTest::newRow("pass column") << QStringLiteral("4") << 4;
    QTest::newRow("empty tag") << QString() << 0;
    QTest::newRow("no number") << QStringLiteral("abc") << 0;
    // The number at the start is read and the rest of the tag is ignored.
    QTest::newRow("leading number") << QStringLiteral("6 time") << 6;
    // A half goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Rounding halves up would
    // give 3 for the first.
    QTest::newRow("half to even, down") << QStringLiteral("2.5") << 2;
    QTest::newRow("half to even, up") << QStringLiteral("3.5") << 4;
    QTest::newRow("nearest") << QStringLiteral("0.6") << 1;
    QTest::newRow("negative") << QStringLiteral("-1") << -1;
    // 1e10 does not fit into 32 bits and yields 0, as a tag without a number does, instead of a
    // wrapped value.
    QTest::newRow("beyond 32 bits") << QStringLiteral("1e10") << 0;
}

void tst_Sorter::sortKindOfTag()
{
    QFETCH(QString, tag);
    QFETCH(qint32, kind);
    QCOMPARE(SortKindOfTag(tag), kind);
}

void tst_Sorter::headerArrowImages()
{
    const QList<QPixmap> arrows = HeaderArrowImages();
    QCOMPARE(arrows.size(), 2);
    const QColor grey(128, 128, 128);
    const QColor white(Qt::white);
    // Which pixels of a row are painted.
    const auto paintedRow = [](const QImage& image, int y) {
        QString marks;
        for (int x = 0; x < image.width(); ++x)
            marks.append(qAlpha(image.pixel(x, y)) == 0 ? u'.' : u'#');
        return marks;
    };
    for (const QPixmap& arrow : arrows) {
        QCOMPARE(arrow.size(), QSize(10, 9));
        QVERIFY(arrow.hasAlphaChannel());
        const QImage image = arrow.toImage();
        bool hasGrey = false;
        bool hasWhite = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour.alpha() == 0)
                    continue;
                // A pixel is either clear or fully opaque. Smoothed edges with partial alpha would
                // fail here.
                QCOMPARE(colour.alpha(), 255);
                hasGrey |= colour.rgb() == grey.rgb();
                hasWhite |= colour.rgb() == white.rgb();
                QVERIFY2(colour.rgb() == grey.rgb() || colour.rgb() == white.rgb(),
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
        }
        // Both colours are needed for the raised look. The check inside the loop alone would also
        // accept an arrow in one colour.
        QVERIFY(hasGrey && hasWhite);
        // An outline: the middle of the triangle stays clear.
        QCOMPARE(qAlpha(image.pixel(4, 4)), 0);
        QCOMPARE(qAlpha(image.pixel(5, 4)), 0);
    }
    const QImage up = arrows[0].toImage();
    const QImage down = arrows[1].toImage();
    // Up: a narrow apex at the top, the full base at the bottom; down the other way round.
    QCOMPARE(paintedRow(up, 0), QStringLiteral("....##...."));
    QCOMPARE(paintedRow(up, 8), QStringLiteral("##########"));
    QCOMPARE(paintedRow(down, 0), QStringLiteral("##########"));
    QCOMPARE(paintedRow(down, 8), QStringLiteral("....##...."));
    // The shadow lies on the left slope, the highlight on the right one.
    QCOMPARE(up.pixelColor(0, 8).rgb(), grey.rgb());
    QCOMPARE(up.pixelColor(9, 8).rgb(), white.rgb());
    QCOMPARE(down.pixelColor(4, 8).rgb(), grey.rgb());
    QCOMPARE(down.pixelColor(5, 8).rgb(), white.rgb());
}

void tst_Sorter::keyOfCell_data()
{
    QTest::addColumn<qint32>("kind");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    const QString comma = QStringLiteral(",");
    const QString point = QStringLiteral(".");
    // Takes UTF-16 literals so that the table below stays short and can hold Cyrillic text.
    const auto row = [](const char* name, qint32 kind, const QString& separator,
                        const char16_t* text, const char16_t* key) {
        QTest::newRow(name) << kind << separator << QString::fromUtf16(text)
                            << QString::fromUtf16(key);
    };

    // The steps in order: trim, lower-case, drop a leading "the ". " The Grid " becomes "the grid"
    // and then "grid", so that articles do not affect the order.
    row("text: trimmed, 'the' dropped", 1, comma, u" The Grid ", u"grid");
    row("text: 'a' dropped", 1, comma, u"A Line", u"line");
    // "the " is tried first and "a " after it, once each. "the a b" therefore loses both words,
    // while "a the b" in the next row loses just the "a".
    row("text: 'the' then 'a'", 1, comma, u"the a b", u"b");
    row("text: 'a' then 'the' stays", 1, comma, u"a the b", u"the b");
    // The article counts only with a blank after it, so "theatre" stays whole, and so does a lone
    // "a".
    row("text: word starting with the", 1, comma, u"theatre", u"theatre");
    row("text: lone a", 1, comma, u"a", u"a");
    // One blank goes with the article and the result is not trimmed again, which leaves the second
    // blank in the key.
    row("text: second blank kept", 1, comma, u"the  x", u" x");
    // Trimming comes first and leaves "THE A". Without "the " the rest is "a", which has no blank
    // after it any more and is kept.
    row("text: trimmed before dropping", 1, comma, u"  THE A ", u"a");
    row("text: Cyrillic lower-cased", 1, comma, u" Прибыль ", u"прибыль");

    // A sign and 13 digits, filled with zeros, so that positive keys of this length compare as
    // texts the way their values do.
    row("whole: positive", 2, comma, u"42", u"+0000000000042");
    row("whole: negative", 2, comma, u"-5", u"-0000000000005");
    row("whole: zero", 3, comma, u"0", u"+0000000000000");
    row("whole: rounded", 3, comma, u"-48,79", u"-0000000000049");
    // 13 digits are the least, not the most: a longer number is written in full and not cut.
    row("whole: more than 13 digits", 2, point, u"12345678901234", u"+12345678901234");
    // For kinds 2 and 3 a text that is no number becomes its own key and the sort succeeds. Kind 4
    // differs: there it makes the whole sort fail, as unreadableCellChangesNothing() shows.
    row("whole: no number stays", 2, comma, u"n/a", u"n/a");

    // The key of the pass columns: a sign, at least 13 digits and always four decimals, written
    // with the same decimal mark that was used for reading the cell.
    row("four decimals: comma locale", 4, comma, u"1234,5", u"+0000000001234,5000");
    row("four decimals: trades", 4, comma, u"150", u"+0000000000150,0000");
    row("four decimals: negative", 4, comma, u"-7,25", u"-0000000000007,2500");
    row("four decimals: zero", 4, comma, u"0", u"+0000000000000,0000");
    // Minus zero has to get the plus sign, or equal values would have two different keys and be
    // sorted apart.
    row("four decimals: minus zero is zero", 4, comma, u"-0", u"+0000000000000,0000");
    row("four decimals: point locale", 4, point, u"-48.79", u"-0000000000048.7900");
    row("four decimals: rounded", 4, point, u"2.71828", u"+0000000000002.7183");
    row("four decimals: leading zeros", 4, point, u"007", u"+0000000000007.0000");
    row("four decimals: blanks", 4, point, u" 12 ", u"+0000000000012.0000");
    // 15 digits make this key longer than the usual ones. Comparing such keys character by
    // character would misplace them, which negativeValuesSortByValue() covers.
    row("four decimals: 10^14", 4, point, u"1e14", u"+100000000000000.0000");

    // Year, month, day, so that the order of the texts is the order of the dates. "05.04.2023" is
    // read with the day first, as 5 April, and a time of day is left out.
    row("date: iso", 5, comma, u"2023-04-05", u"2023-04-05");
    row("date: dotted", 5, comma, u"05.04.2023", u"2023-04-05");
    row("date: with time", 5, comma, u"05/04/2023 13:45", u"2023-04-05");
    // Kind 6 keeps the time alone. Missing seconds become 00, and a date in front is ignored, so
    // passes from different days sort by time of day.
    row("time: hours and minutes", 6, comma, u"13:45", u"13-45-00");
    row("time: with seconds", 6, comma, u"08:09:10", u"08-09-10");
    row("time: with date", 6, comma, u"2023-04-05 23:59:58", u"23-59-58");
}

void tst_Sorter::keyOfCell()
{
    QFETCH(qint32, kind);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QFETCH(QString, key);

    ListRig pass(separator);
    pass.sorter.SetUp(pass.list.Store());
    pass.load(passRows({QStringLiteral("1")}, PassColumn::Profit, {text}));
    QVERIFY(pass.sorter.Sort(true, PassColumn::Profit, kind));
    QCOMPARE(pass.list.Store().Cell(1, KeyColumn), key);
    // The key goes into the key column; the visible cell must keep the text exactly as it was
    // loaded.
    QCOMPARE(pass.list.Store().Cell(1, PassColumn::Profit), text);
    QCOMPARE(pass.list.Store().SortKey(), KeyColumn - 1);
}

void tst_Sorter::ownTextKinds_data()
{
    // Kinds outside 1 to 6 make no keys: the list sorts on the visible texts of the column itself.
    QTest::addColumn<qint32>("kind");
    QTest::newRow("0") << 0;
    QTest::newRow("7") << 7;
    QTest::newRow("9") << 9;
    QTest::newRow("negative") << -4;
}

void tst_Sorter::ownTextKinds()
{
    QFETCH(qint32, kind);
    ListRig pass;
    pass.sorter.SetUp(pass.list.Store());
    pass.load(passRows({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                       PassColumn::TotalTrades,
                       {QStringLiteral("9"), QStringLiteral("100"), QStringLiteral("10")}));
    // A marker in the key column. If Sort wrote keys for these kinds, it would be overwritten.
    pass.list.Store().SetSubItems(2, KeyColumn - 1, QStringLiteral("stale"));

    QVERIFY(pass.sorter.Sort(true, PassColumn::TotalTrades, kind));
    // Compared as texts, "10" comes before "100" and both before "9"; by value the 9 would be
    // first. Row 2, with the marker, ends up in the middle.
    QCOMPARE(pass.column(PassColumn::TotalTrades),
             QStringList({QStringLiteral("10"), QStringLiteral("100"), QStringLiteral("9")}));
    // No key was written: the one stale key travelled with its row.
    QCOMPARE(pass.column(KeyColumn), QStringList({QString(), QStringLiteral("stale"), QString()}));
    // The list's own sort key now points at the visible column, not at the key column. The state
    // keeps the kind as it was passed, even a negative one.
    QCOMPARE(pass.list.Store().SortKey(), PassColumn::TotalTrades - 1);
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{PassColumn::TotalTrades, kind, 0}));
    QCOMPARE(pass.arrowColumns(), QList<int>{PassColumn::TotalTrades});
}

void tst_Sorter::setUpOnEmptyListThenReversal()
{
    ListRig pass;
    pass.sorter.SetUp(pass.list.Store());
    // SetUp already makes column 1 the current one, ascending and of kind 1, with its arrow shown,
    // although there are no rows yet.
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{1, 1, 0}));
    QVERIFY(pass.list.Store().Sorted());
    QCOMPARE(pass.list.Store().SortKey(), KeyColumn - 1);
    QCOMPARE(pass.list.Store().SortOrder(), 0);
    QCOMPARE(pass.arrowColumns(), QList<int>{1});
    QCOMPARE(pass.arrowImage(1), 0);

    // Because column 1 is current after SetUp, the very first click on it reverses. The kind stays
    // 1 and is not replaced by the one in the column's tag.
    QVERIFY(pass.click(1));
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{1, 1, 1}));
    QVERIFY(pass.list.Store().Sorted());
    QCOMPARE(pass.list.Store().SortOrder(), 1);
    QCOMPARE(pass.arrowColumns(), QList<int>{1});
    QCOMPARE(pass.arrowImage(1), 1);
}

void tst_Sorter::threeClicksOnOneColumn()
{
    ListRig pass(QStringLiteral(","));
    pass.sorter.SetUp(pass.list.Store());
    pass.load(passRows(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
        PassColumn::TotalTrades,
        {QStringLiteral("150"), QStringLiteral("29"), QStringLiteral("1000"),
         QStringLiteral("7")}));
    // The order by value. As plain texts "1000" would come first and "7" last, so the visible
    // cells cannot have been what was sorted on.
    const QStringList ascending = {QStringLiteral("7"), QStringLiteral("29"), QStringLiteral("150"),
                                   QStringLiteral("1000")};
    const QStringList ascendingKeys = {
        QStringLiteral("+0000000000007,0000"), QStringLiteral("+0000000000029,0000"),
        QStringLiteral("+0000000000150,0000"), QStringLiteral("+0000000001000,0000")};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());

    struct Click {
        QStringList trades;
        int order;
    };
    // The third click must lead back to ascending order and not switch the sorting off.
    const Click clicks[] = {{ascending, 0}, {descending, 1}, {ascending, 0}};
    for (const Click& click : clicks) {
        QVERIFY(pass.click(PassColumn::TotalTrades));
        QCOMPARE(pass.column(PassColumn::TotalTrades), click.trades);
        QCOMPARE(pass.sorter.CurrentState(),
                 (Sorter::State{PassColumn::TotalTrades, PassColumnSortType, click.order}));
        QVERIFY(pass.list.Store().Sorted());
        QCOMPARE(pass.list.Store().SortOrder(), click.order);
        QCOMPARE(pass.list.Store().SortKey(), KeyColumn - 1);
        QCOMPARE(pass.arrowColumns(), QList<int>{PassColumn::TotalTrades});
        QCOMPARE(pass.arrowImage(PassColumn::TotalTrades), click.order);
    }
    // The keys still belong to their rows after three sorts, since they move along with them.
    QCOMPARE(pass.column(KeyColumn), ascendingKeys);
}

void tst_Sorter::reversalKeepsTheKeys()
{
    ListRig pass;
    pass.sorter.SetUp(pass.list.Store());
    pass.load(passRows({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                       PassColumn::Profit,
                       {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}));
    QVERIFY(pass.click(PassColumn::Profit));
    // A key that no longer matches its cell, as the reversal must not rebuild it.
    pass.list.Store().SetSubItems(1, KeyColumn - 1, QStringLiteral("+0000000000100,0000"));

    // The keys are now 100, 6 and 7 for the cells 5, 6 and 7. Descending by key gives 5, 7, 6. Had
    // the reversal made new keys, the result would be 7, 6, 5.
    QVERIFY(pass.sorter.Sort(true, PassColumn::Profit, 1)); // the kind is ignored
    QCOMPARE(pass.column(PassColumn::Profit),
             QStringList({QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("6")}));
    QCOMPARE(pass.list.Store().Cell(1, KeyColumn), QStringLiteral("+0000000000100,0000"));
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{PassColumn::Profit, 4, 1}));
}

void tst_Sorter::resortRebuildsTheCurrentColumn()
{
    ListRig pass;
    pass.sorter.SetUp(pass.list.Store());
    pass.load(passRows({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                       PassColumn::Profit,
                       {QStringLiteral("6"), QStringLiteral("5"), QStringLiteral("7")}));
    QVERIFY(pass.click(PassColumn::Profit));
    QVERIFY(pass.click(PassColumn::Profit)); // descending: 7 6 5
    // Row 2 holds the profit 6 at this point. Its broken key has to be replaced by the sort that
    // follows.
    pass.list.Store().SetSubItems(2, KeyColumn - 1, QStringLiteral("garbage"));

    // Column -1 stands for the current column and starts over: the keys are made anew and the
    // order goes back to ascending. It is no reversal, although the column is the same.
    QVERIFY(pass.sorter.Sort(true, -1, 1)); // the current column's own kind is used
    QCOMPARE(pass.column(PassColumn::Profit),
             QStringList({QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}));
    QCOMPARE(pass.column(KeyColumn), QStringList({QStringLiteral("+0000000000005,0000"),
                                                  QStringLiteral("+0000000000006,0000"),
                                                  QStringLiteral("+0000000000007,0000")}));
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{PassColumn::Profit, 4, 0}));
    QCOMPARE(pass.list.Store().SortOrder(), 0);
    QCOMPARE(pass.arrowColumns(), QList<int>{PassColumn::Profit});
    QCOMPARE(pass.arrowImage(PassColumn::Profit), 0);
}

void tst_Sorter::sortedFalseOnlySwitchesSortingOff()
{
    ListRig pass;
    pass.sorter.SetUp(pass.list.Store());
    pass.load(passRows({QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")},
                       PassColumn::Profit,
                       {QStringLiteral("6"), QStringLiteral("5"), QStringLiteral("7")}));
    QVERIFY(pass.click(PassColumn::Profit));
    QVERIFY(pass.click(PassColumn::Profit));
    const QStringList passes = pass.column(1);
    const QStringList keys = pass.column(KeyColumn);

    // With false as the first argument the column and the kind are ignored. Keys, order, state and
    // arrow stay, so the rows keep the order they had.
    QVERIFY(pass.sorter.Sort(false, 1, 1));
    QVERIFY(!pass.list.Store().Sorted());
    QCOMPARE(pass.column(1), passes);
    QCOMPARE(pass.column(KeyColumn), keys);
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{PassColumn::Profit, 4, 1}));
    QCOMPARE(pass.list.Store().SortKey(), KeyColumn - 1);
    QCOMPARE(pass.list.Store().SortOrder(), 1);
    QCOMPARE(pass.arrowColumns(), QList<int>{PassColumn::Profit});
    QCOMPARE(pass.arrowImage(PassColumn::Profit), 1);
}

void tst_Sorter::negativeValuesSortByValue_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("profits"); // in value order
    QTest::newRow("point locale") << QStringLiteral(".")
                                  << QStringList{QStringLiteral("-48.79"), QStringLiteral("-1"),
                                                 QStringLiteral("0"), QStringLiteral("10"),
                                                 QStringLiteral("1e14")};
    QTest::newRow("comma locale") << QStringLiteral(",")
                                  << QStringList{QStringLiteral("-48,79"), QStringLiteral("-1"),
                                                 QStringLiteral("0"), QStringLiteral("10"),
                                                 QStringLiteral("1e14")};
    // These values test the edges of the key form: 14 digits exceed the filled width, and 0.0001
    // is the smallest step that four decimals can show. Among negative numbers text order would
    // also be the wrong way round, since the larger amount is the lower value.
    QTest::newRow("long and short negatives")
        << QStringLiteral(".")
        << QStringList{QStringLiteral("-20000000000000"), QStringLiteral("-100"),
                       QStringLiteral("-99.5"),           QStringLiteral("-0.0001"),
                       QStringLiteral("0.0001"),          QStringLiteral("9999999999999"),
                       QStringLiteral("20000000000000")};
}

void tst_Sorter::negativeValuesSortByValue()
{
    QFETCH(QString, separator);
    QFETCH(QStringList, profits);

    ListRig pass(separator);
    pass.sorter.SetUp(pass.list.Store());
    // Loaded in an order that text comparison of the keys would not give back.
    QStringList shuffled;
    QStringList passes;
    for (qsizetype i = 0; i < profits.size(); ++i) {
        // Steps through the values three at a time. For 5 values the indices are 1, 4, 2, 0, 3.
        // Each value is used exactly once only while the number of values is not a multiple of 3,
        // which a new data row has to respect.
        shuffled.append(profits[(i * 3 + 1) % profits.size()]);
        passes.append(QString::number(i + 1));
    }
    pass.load(passRows(passes, PassColumn::Profit, shuffled));

    QVERIFY(pass.click(PassColumn::Profit));
    QCOMPARE(pass.column(PassColumn::Profit), profits);
    QVERIFY(pass.click(PassColumn::Profit));
    QStringList descending = profits;
    std::reverse(descending.begin(), descending.end());
    // Reversing has to follow the values too, with the negative numbers now at the end and the
    // largest amount among them last.
    QCOMPARE(pass.column(PassColumn::Profit), descending);
}

void tst_Sorter::unreadableCellChangesNothing_data()
{
    QTest::addColumn<QString>("cell");
    QTest::newRow("empty") << QString();
    QTest::newRow("no number") << QStringLiteral("n/a");
    // With a comma as the decimal mark a point makes the text unreadable. It must not be taken for
    // 15 or cut to 1.
    QTest::newRow("other decimal mark") << QStringLiteral("1.5");
}

void tst_Sorter::unreadableCellChangesNothing()
{
    QFETCH(QString, cell);

    ListRig pass(QStringLiteral(","));
    pass.sorter.SetUp(pass.list.Store());
    pass.load(passRows(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
        PassColumn::Profit,
        {QStringLiteral("30"), QStringLiteral("10"), cell, QStringLiteral("0,5")}));
    // SetUp has made column 1 current, so a click on it now would merely reverse the list. Kind 0
    // is used because it reads no numbers and accepts the empty trades cells.
    QVERIFY(pass.sorter.Sort(true, PassColumn::TotalTrades, 0)); // so column 1 is new again
    QVERIFY(pass.click(1));
    QVERIFY(pass.click(1)); // by pass number, descending: 4 3 2 1
    const QStringList passes = pass.column(1);
    const QStringList passKeys = pass.column(KeyColumn);
    const Sorter::State before = pass.sorter.CurrentState();
    QCOMPARE(before, (Sorter::State{1, 4, 1}));

    // Neither the first click nor the next one, which is no reversal, changes anything.
    for (int click = 1; click <= 2; ++click) {
        // Three of the four cells can be read, yet none of their keys may appear in the key
        // column. Sort therefore has to read all cells before it writes the first key. As the
        // failed column does not become current, the second click is a new attempt and fails in
        // the same way.
        QVERIFY(!pass.click(PassColumn::Profit));
        QCOMPARE(pass.column(1), passes);
        QCOMPARE(pass.column(KeyColumn), passKeys);
        QVERIFY(pass.list.Store().Sorted());
        QCOMPARE(pass.list.Store().SortKey(), KeyColumn - 1);
        QCOMPARE(pass.list.Store().SortOrder(), 1);
        QCOMPARE(pass.sorter.CurrentState(), before);
        QCOMPARE(pass.arrowColumns(), QList<int>{1}); // the down arrow stays on column 1
        QCOMPARE(pass.arrowImage(1), 1);
    }
    // A fresh sort of that column fails alike and keeps it the current one.
    QVERIFY(!pass.sorter.Sort(true, PassColumn::Profit, 4));
    QCOMPARE(pass.sorter.CurrentState(), before);
    pass.list.Store().SetSubItems(1, PassColumn::Pass - 1,
                                  QStringLiteral("x")); // a pass number unread
    // Starting the current column over reads its cells again and fails on the "x", while the old
    // keys, order and arrow remain in use.
    QVERIFY(!pass.sorter.Sort(true, -1, 0));
    QCOMPARE(pass.sorter.CurrentState(), before);
    QCOMPARE(pass.column(KeyColumn), passKeys);

    // The next click on the pass column reverses, as it did before the failed ones.
    QVERIFY(pass.click(1));
    // This succeeds although the "x" is still there: a reversal reads no cells and works on the
    // keys that were kept.
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{1, 4, 0}));
}

// The terminal's export leaves a figure empty where a pass has none: such cells sort as the
// lowest value, whichever way the keys are made.
void tst_Sorter::emptyNumbersSortLowestWhenSet_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("number keys") << PassColumn::ProfitFactor;
    // The key column is source and target at once here, so the cells have to be read before they
    // are overwritten by their keys.
    QTest::newRow("keys made as texts") << KeyColumn; // the key cells are their own source
}

void tst_Sorter::emptyNumbersSortLowestWhenSet()
{
    QFETCH(int, column);
    ListRig pass;
    pass.sorter.SetUp(pass.list.Store());
    pass.sorter.SetEmptyNumbersLowest(true);
    const QStringList figures = {QStringLiteral("2"), QString(), QStringLiteral("-3"), QString(),
                                 QStringLiteral("0")};
    pass.load(passRows({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                        QStringLiteral("4"), QStringLiteral("5")},
                       PassColumn::ProfitFactor, figures));
    // When the key column is tested, this puts the figures into it. For the profit factor it only
    // repeats what load() has already stored.
    for (int row = 1; row <= 5; ++row)
        pass.list.Store().SetSubItems(row, column - 1, figures[row - 1]);

    QVERIFY(pass.sorter.Sort(true, static_cast<qint16>(column), 4));
    // The figures of passes 1 to 5 are 2, empty, -3, empty and 0. The empty ones come first, even
    // before -3, and passes 2 and 4, being equal, keep the order in which they were loaded.
    QCOMPARE(pass.column(1),
             QStringList({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3"),
                          QStringLiteral("5"), QStringLiteral("1")}));
    // An empty cell gets an empty key, which is how the list places it below every number.
    QCOMPARE(pass.column(KeyColumn).mid(0, 2), QStringList({QString(), QString()}));
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{qint16(column), 4, 0}));
    QCOMPARE(pass.arrowColumns(), QList<int>{column});
    QCOMPARE(pass.arrowImage(column), 0);

    QVERIFY(pass.sorter.Sort(true, static_cast<qint16>(column), 4)); // reversed
    // The empty cells move to the end, but pass 2 still stands before pass 4: equal rows keep
    // their order when reversed as well.
    QCOMPARE(pass.column(1),
             QStringList({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("3"),
                          QStringLiteral("2"), QStringLiteral("4")}));
    QCOMPARE(pass.arrowImage(column), 1);

    // A text that is no number still cannot be sorted, and changes nothing.
    pass.list.Store().SetSubItems(1, PassColumn::Profit - 1, QStringLiteral("n/a"));
    const QStringList keys = pass.column(KeyColumn);
    QVERIFY(!pass.click(PassColumn::Profit));
    QCOMPARE(pass.column(KeyColumn), keys);
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{qint16(column), 4, 1}));

    // Off, an empty cell is no number again.
    pass.sorter.SetEmptyNumbersLowest(false);
    // Makes another column current first. If the profit factor were still current, the click below
    // would reverse without reading a cell and would not show that empty cells fail again.
    QVERIFY(pass.sorter.Sort(true, PassColumn::Pass, 4));
    QVERIFY(!pass.click(PassColumn::ProfitFactor));
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{PassColumn::Pass, 4, 0}));
}

void tst_Sorter::loaderCallsEndByPassNumber_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("profit");
    QTest::addColumn<int>("clicksBefore");   // on the profit column, after the earlier load
    QTest::addColumn<bool>("firstSucceeds"); // fails on the empty figures unless it reverses

    QTest::newRow("fresh, figures") << QStringLiteral(",") << QStringLiteral("-48,79") << 0 << true;
    QTest::newRow("profit ascending before")
        << QStringLiteral(",") << QStringLiteral("-48,79") << 1 << true;
    QTest::newRow("profit descending before")
        << QStringLiteral(",") << QStringLiteral("-48,79") << 2 << true;
    QTest::newRow("fresh, empty figures") << QStringLiteral("'") << QString() << 0 << false;
    // One click has made the profit column current, so the loader's first call is a reversal. It
    // reads no cell and succeeds in spite of the empty figures.
    QTest::newRow("profit before, empty figures") << QStringLiteral("'") << QString() << 1 << true;
    QTest::newRow("locale unread, empty figures") << QString() << QString() << 0 << false;
    QTest::newRow("locale unread, profit before") << QString() << QString() << 2 << true;
}

void tst_Sorter::loaderCallsEndByPassNumber()
{
    QFETCH(QString, separator);
    QFETCH(QString, profit);
    QFETCH(int, clicksBefore);
    QFETCH(bool, firstSucceeds);

    ListRig pass(separator);
    pass.sorter.SetUp(pass.list.Store());
    pass.load(passRows({QStringLiteral("7"), QStringLiteral("8")}, PassColumn::Profit,
                       {QStringLiteral("2"), QStringLiteral("1")}));
    for (int i = 0; i < clicksBefore; ++i)
        QVERIFY(pass.click(PassColumn::Profit));

    // Clearing removes the rows but not the sorter's memory of its current column. The cases with
    // earlier clicks depend on that.
    pass.list.Store().Clear();
    const QStringList passes = {QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("1"),
                                QStringLiteral("2")};
    pass.load(passRows(passes, PassColumn::Profit, QStringList(passes.size(), profit)));
    // As the loader calls it: a first call that fails changes nothing, and the column is
    // forgotten, so the second call is a new column's.
    const bool first = pass.sorter.Sort(true, PassColumn::Profit, PassColumnSortType);
    QCOMPARE(first, firstSucceeds);
    // In the fresh cases SetUp has left column 1 current. Without forgetting it, the second call
    // would be taken for a reversal and would sort descending on keys that were never written.
    if (!first)
        pass.sorter.ForgetSortColumn();
    QVERIFY(pass.sorter.Sort(true, PassColumn::Pass, PassColumnSortType));

    // 10 comes last, after 3. Sorted as texts it would stand directly after 1.
    QCOMPARE(pass.column(1), QStringList({QStringLiteral("1"), QStringLiteral("2"),
                                          QStringLiteral("3"), QStringLiteral("10")}));
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{PassColumn::Pass, 4, 0}));
    QVERIFY(pass.list.Store().Sorted());
    QCOMPARE(pass.list.Store().SortOrder(), 0);
    QCOMPARE(pass.arrowColumns(), QList<int>{1});
    QCOMPARE(pass.arrowImage(1), 0);
}

void tst_Sorter::widenedKeyColumnSortsOnKeysAsTheyStand()
{
    ListRig pass;
    pass.sorter.SetUp(pass.list.Store());
    pass.load(passRows({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                       PassColumn::Profit,
                       {QStringLiteral("-1"), QStringLiteral("20"), QStringLiteral("3")}));
    QVERIFY(pass.click(PassColumn::Profit));
    QVERIFY(pass.click(PassColumn::Profit)); // descending: 20 3 -1
    // A row restored from a snapshot comes without a key.
    pass.load(passRows({QStringLiteral("4")}, PassColumn::Profit, {QStringLiteral("5")}));
    const QStringList keys = pass.column(KeyColumn);

    pass.list.Store().SetColumnWidth(KeyColumn, 120);
    // For the key column a click gives kind 0, so the keys are sorted as the texts they are and
    // none is made anew. The added row has no key and comes first, although its profit 5 is higher
    // than 3.
    QVERIFY(pass.click(KeyColumn));
    QCOMPARE(pass.column(PassColumn::Profit),
             QStringList({QStringLiteral("5"), QStringLiteral("-1"), QStringLiteral("3"),
                          QStringLiteral("20")}));
    QStringList ascendingKeys = keys; // 20, 3, -1, none
    std::reverse(ascendingKeys.begin(), ascendingKeys.end());
    QCOMPARE(pass.column(KeyColumn), ascendingKeys);
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{KeyColumn, 0, 0}));
    // The sort key is the same sub-item as for keyed sorts, but this time because the clicked
    // column itself is sorted on.
    QCOMPARE(pass.list.Store().SortKey(), KeyColumn - 1);
    QCOMPARE(pass.arrowColumns(), QList<int>{KeyColumn});
    QCOMPARE(pass.arrowImage(KeyColumn), 0);
}

void tst_Sorter::keysReachTheViewsInOneSignal_data()
{
    QTest::addColumn<QStringList>("profits");
    QTest::addColumn<int>("lastKeyRow"); // 0-based, as the views count; -1 for no signal
    QTest::newRow("all keys") << QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                             QStringLiteral("3")}
                              << 2;
    // The first two cells can be read, but the third cannot, so not a single key may be written
    // and the views must hear nothing.
    QTest::newRow("row 3 no number: none written")
        << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("x")} << -1;
}

void tst_Sorter::keysReachTheViewsInOneSignal()
{
    QFETCH(QStringList, profits);
    QFETCH(int, lastKeyRow);
    ListRig pass;
    pass.sorter.SetUp(pass.list.Store());
    // Already in profit order, so the sort itself moves no row and sends no layout change.
    pass.load(passRows({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                       PassColumn::Profit, profits));
    // Attached after loading, so that only the signals sent by the click are counted.
    QSignalSpy changed(&pass.list.Model(), &QAbstractItemModel::dataChanged);

    // The result is left unused on purpose: it is true for one data row and false for the other,
    // and the signals are what counts here.
    static_cast<void>(pass.click(PassColumn::Profit));
    if (lastKeyRow < 0) {
        QCOMPARE(changed.size(), 0);
        return;
    }
    // One signal for all rows. With one per row the views would update again for every single key
    // in a long list.
    QCOMPARE(changed.size(), 1);
    const auto topLeft = changed[0][0].value<QModelIndex>();
    const auto bottomRight = changed[0][1].value<QModelIndex>();
    // The range covers the key column alone, from the first row to the last, so the visible
    // columns are not reported as changed.
    QCOMPARE(topLeft, pass.list.Model().index(0, KeyColumn - 1));
    QCOMPARE(bottomRight, pass.list.Model().index(lastKeyRow, KeyColumn - 1));
    // If the signals were blocked while the keys are written, they must be released again, or the
    // views would miss each later change.
    QVERIFY(!pass.list.Model().signalsBlocked());
}

void tst_Sorter::columnsOutsideTheListChangeNothing_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("0") << 0;
    // -2 is tested and not -1, because -1 is a valid request that starts the current column over.
    QTest::newRow("-2") << -2;
    QTest::newRow("beyond the key column") << KeyColumn + 1;
    // The limits of qint16, the type of Sort's parameter. They survive the cast unchanged, and
    // they would reveal an overflow in arithmetic on the column number.
    QTest::newRow("largest 16-bit") << 32767;
    QTest::newRow("smallest 16-bit") << -32768;
}

void tst_Sorter::columnsOutsideTheListChangeNothing()
{
    QFETCH(int, column);
    ListRig pass;
    pass.sorter.SetUp(pass.list.Store());
    pass.load(passRows({QStringLiteral("2"), QStringLiteral("1")}, PassColumn::Profit,
                       {QStringLiteral("1"), QStringLiteral("2")}));
    QVERIFY(pass.click(PassColumn::Profit));
    const QStringList keys = pass.column(KeyColumn);

    QVERIFY(!pass.sorter.Sort(true, static_cast<qint16>(column), 4));
    // Column, kind, order and arrow still belong to the earlier click on the profit column.
    QCOMPARE(pass.sorter.CurrentState(), (Sorter::State{PassColumn::Profit, 4, 0}));
    QVERIFY(pass.list.Store().Sorted());
    QCOMPARE(pass.column(KeyColumn), keys);
    QCOMPARE(pass.arrowColumns(), QList<int>{PassColumn::Profit});
}

void tst_Sorter::sortBeforeSetUpDoesNothing()
{
    ListRig pass;
    pass.load(passRows({QStringLiteral("2"), QStringLiteral("1")}, PassColumn::Profit,
                       {QStringLiteral("1"), QStringLiteral("2")}));
    QVERIFY(!pass.sorter.Sort(true, 1, 4));
    QVERIFY(!pass.sorter.Sort(true, -1, 4));
    // Even switching the sorting off is refused, because before SetUp the sorter has no list to
    // act on.
    QVERIFY(!pass.sorter.Sort(false, 1, 4));
    // Asking for an arrow must have no effect either, and must not fail.
    pass.sorter.SetHeaderIcons(1);
    QCOMPARE(pass.sorter.CurrentState(), Sorter::State{});
    QCOMPARE(pass.column(1), QStringList({QStringLiteral("2"), QStringLiteral("1")}));
    QVERIFY(pass.arrowColumns().isEmpty());
}

QTEST_MAIN(tst_Sorter)
#include "tst_sorter.moc"
