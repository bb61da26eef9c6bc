#include "passes/PassList.h"
#include "platform/Conversions.h"
#include "platform/FourDecimalKey.h"
#include "platform/SortOrdering.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>

#include <vector>

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

QStringList Column(const PassList& list, int column)
{
    QStringList texts;
    for (int row = 1; row <= list.Count(); ++row)
        texts.append(list.Cell(row, column));
    return texts;
}

// A view that keeps its own copy of the list's rows and follows it through the listener's calls
// alone: after every change its copy must be the list's. At each "About" call it checks that it
// still reads the list as it was.
class MirrorListener final : public PassListListener {
public:
    explicit MirrorListener(const PassList& list) : list_(list) {}

    std::vector<QStringList> rows;
    std::vector<std::vector<int>> reorderings;
    bool sawOldListBeforeEachChange = true;
    int calls = 0;

    std::vector<QStringList> ListRows() const
    {
        std::vector<QStringList> all;
        for (int row = 1; row <= list_.Count(); ++row)
            all.push_back(rowOf(row));
        return all;
    }

    void RowsAboutToBeReset() override { checkOld(); }
    void RowsReset() override
    {
        ++calls;
        rows.clear();
    }
    void RowsAboutToBeAppended(int first, int) override
    {
        checkOld();
        sawOldListBeforeEachChange =
            sawOldListBeforeEachChange && first == static_cast<int>(rows.size()) + 1;
    }
    void RowsAppended(int first, int count) override
    {
        ++calls;
        for (int row = first; row < first + count; ++row)
            rows.push_back(rowOf(row));
    }
    void RowAboutToBeRemoved(int) override { checkOld(); }
    void RowRemoved(int row) override
    {
        ++calls;
        rows.erase(rows.begin() + (row - 1));
    }
    void RowsAboutToBeReordered(const std::vector<int>&) override { checkOld(); }
    void RowsReordered(const std::vector<int>& newToOld) override
    {
        ++calls;
        reorderings.push_back(newToOld);
        std::vector<QStringList> reordered;
        for (const int old : newToOld)
            reordered.push_back(rows[std::size_t(old)]);
        rows.swap(reordered);
    }
    void CellsChanged(int column, int first, int last) override
    {
        ++calls;
        for (int row = first; row <= last; ++row)
            rows[std::size_t(row - 1)][column - 1] = list_.Cell(row, column);
    }
    void ColumnAboutToBeAdded(int) override {}
    void ColumnAdded(int) override
    {
        ++calls;
        for (QStringList& row : rows)
            row.append(QString());
    }
    void ColumnWidthChanged(int, int) override { ++calls; }
    void HeadersChanged(int, int) override { ++calls; }

private:
    QStringList rowOf(int row) const
    {
        QStringList cells;
        for (int column = 1; column <= list_.ColumnCount(); ++column)
            cells.append(list_.Cell(row, column));
        return cells;
    }
    void checkOld()
    {
        sawOldListBeforeEachChange = sawOldListBeforeEachChange && ListRows() == rows;
    }

    const PassList& list_;
};

void Fill(PassList& list, const std::vector<QStringList>& rows)
{
    list.AddColumn(u"Проход"_s);
    list.AddColumn(u"Прибыль"_s);
    list.AddColumn(u"---Xtra---"_s);
    list.AddRows(rows);
}

} // namespace

class TestPassList : public QObject {
    Q_OBJECT
private slots:
    void aListenerFollowsEveryChange();
    void reorderingsHandBackThePermutation_data();
    void reorderingsHandBackThePermutation();
    void onlyTheListenersAddedHear();
    void compactionKeepsALargeSortedList();
    void numberKeysOverwriteTheKeyColumn_data();
    void numberKeysOverwriteTheKeyColumn();
    void textsKeepWithinTheirPlaces();
};

void TestPassList::aListenerFollowsEveryChange()
{
    PassList list;
    MirrorListener mirror(list);
    list.AddListener(mirror);
    Fill(list, {{u"3"_s, u"10,5"_s}, {u"1"_s, u"-2"_s}, {u"2"_s, u"7"_s}, {u"5"_s, u"0"_s}});
    list.Add(u"4"_s);
    QCOMPARE(mirror.rows, mirror.ListRows());

    list.SetSortKey(0);
    list.SetSorted(true);
    QCOMPARE(mirror.rows, mirror.ListRows());
    QCOMPARE(Column(list, 1), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));

    // The sorter's way: number keys into the hidden column, then a sort by it, both ways.
    QCOMPARE(list.WriteNumberKeys(3, 2, u",", PassList::EmptyCells::Lowest), 5);
    list.SetSortKey(2);
    list.SetSortOrder(1);
    list.SetSorted(true);
    QCOMPARE(mirror.rows, mirror.ListRows());
    QCOMPARE(Column(list, 1), (QStringList{u"3"_s, u"2"_s, u"5"_s, u"1"_s, u"4"_s}));

    list.RemoveIf(
        [&list](int row) { return list.Cell(row, 1) == u"2" || list.Cell(row, 1) == u"4"; });
    QCOMPARE(mirror.rows, mirror.ListRows());
    list.Remove(1);
    list.SetSubItems(1, 1, u"99"_s);
    list.RewriteColumn(1, [](int, QString& text) {
        text.prepend(u'#');
        return true;
    });
    QCOMPARE(mirror.rows, mirror.ListRows());
    QCOMPARE(Column(list, 1), (QStringList{u"#5"_s, u"#1"_s}));

    list.Clear();
    QCOMPARE(mirror.rows, mirror.ListRows());
    QVERIFY(mirror.rows.empty());
    QVERIFY(mirror.sawOldListBeforeEachChange);
    list.RemoveListener(mirror);
}

void TestPassList::reorderingsHandBackThePermutation_data()
{
    QTest::addColumn<int>("sortKey");
    QTest::addColumn<int>("sortOrder");
    QTest::addColumn<bool>("removeOdd");
    QTest::addColumn<std::vector<int>>("newToOld");

    // Rows: pass 3, 1, 2, 1 with profits 10,5 / -2 / 7 / -2.
    QTest::newRow("passes ascending, ties stay") << 0 << 0 << false << std::vector<int>{1, 3, 2, 0};
    QTest::newRow("passes descending, ties stay")
        << 0 << 1 << false << std::vector<int>{0, 2, 1, 3};
    QTest::newRow("profits as texts ascending") << 1 << 0 << false << std::vector<int>{1, 3, 0, 2};
    QTest::newRow("a removal keeps rows 2 and 4") << 0 << 0 << true << std::vector<int>{1, 3};
}

void TestPassList::reorderingsHandBackThePermutation()
{
    QFETCH(int, sortKey);
    QFETCH(int, sortOrder);
    QFETCH(bool, removeOdd);
    QFETCH(std::vector<int>, newToOld);

    PassList list;
    Fill(list, {{u"3"_s, u"10,5"_s}, {u"1"_s, u"-2"_s}, {u"2"_s, u"7"_s}, {u"1"_s, u"-2"_s}});
    const std::vector<std::uint32_t> originsBefore = list.RowOrigins();
    MirrorListener mirror(list);
    mirror.rows = mirror.ListRows();
    list.AddListener(mirror);
    if (removeOdd) {
        list.RemoveIf([](int row) { return row % 2 == 1; });
    } else {
        list.SetSortKey(sortKey);
        list.SetSortOrder(sortOrder);
        list.SetSorted(true);
    }
    QCOMPARE(mirror.reorderings.size(), std::size_t(1));
    QCOMPARE(mirror.reorderings.front(), newToOld);
    // The permutation is the one the rows took: each row keeps its record.
    for (std::size_t row = 0; row < newToOld.size(); ++row)
        QCOMPARE(list.RowOrigin(int(row) + 1), originsBefore[std::size_t(newToOld[row])]);
    list.RemoveListener(mirror);
}

void TestPassList::onlyTheListenersAddedHear()
{
    PassList list;
    MirrorListener first(list);
    MirrorListener second(list);
    list.AddListener(first);
    list.AddListener(second);
    Fill(list, {{u"2"_s, u"1"_s}, {u"1"_s, u"2"_s}});
    list.RemoveListener(first);
    const int firstCalls = first.calls;
    list.SetSorted(true);
    list.SetColumnWidth(2, 0);
    QCOMPARE(first.calls, firstCalls);
    QCOMPARE(second.rows, second.ListRows());
    QCOMPARE(second.reorderings.size(), std::size_t(1));
    list.RemoveListener(second);

    // Without any listener the list works the same.
    list.Add(u"0"_s);
    list.SetSorted(true);
    QCOMPARE(Column(list, 1), (QStringList{u"0"_s, u"1"_s, u"2"_s}));
}

QTEST_GUILESS_MAIN(TestPassList)
// A large list sorted by number keys, narrowed and rewritten until its storage is compacted
// (dead records and wasted characters beyond their thresholds), against a plain model of its rows:
// every row keeps its texts, its key and its record, in the order the model says.
void TestPassList::compactionKeepsALargeSortedList()
{
    constexpr int kRows = 30000;
    struct Row {
        QString pass;
        QString profit;
        double value;
        std::uint32_t record;
    };
    std::vector<Row> model;
    std::vector<QStringList> rows;
    std::uint32_t seed = 7;
    for (int i = 0; i < kRows; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Distinct values, so that either direction has one stable order.
        const qint64 cents = qint64(seed % 2000000) * kRows + i - qint64(1000000) * kRows;
        const QString profit = QString::number(double(cents) / 100, 'f', 2).replace(u'.', u',');
        model.push_back({QString::number(i), profit, double(cents) / 100, std::uint32_t(i)});
        rows.push_back({model.back().pass, profit});
    }
    PassList list;
    Fill(list, rows);
    QCOMPARE(list.WriteNumberKeys(3, 2, u","), kRows);
    list.SetSortKey(2);
    list.SetSortOrder(0);
    list.SetSorted(true);
    std::stable_sort(model.begin(), model.end(),
                     [](const Row& a, const Row& b) { return a.value < b.value; });

    const auto sameRows = [&](const char* step) {
        QVERIFY2(list.Count() == int(model.size()), step);
        for (int r = 0; r < list.Count(); ++r) {
            const Row& row = model[std::size_t(r)];
            if (list.Text(r + 1) != row.pass || list.SubItems(r + 1, 1) != row.profit ||
                list.RowOrigin(r + 1) != row.record || list.Cell(r + 1, 3).isEmpty())
                QFAIL(qPrintable(u"%1: row %2"_s.arg(QString::fromLatin1(step)).arg(r + 1)));
        }
    };
    sameRows("sorted");

    // Four rows in five go: far more dead records than live ones.
    std::vector<bool> keep(model.size());
    for (std::size_t r = 0; r < model.size(); ++r)
        keep[r] = model[r].record % 5 == 0;
    list.RemoveIf([&](int row) { return !keep[std::size_t(row - 1)]; });
    std::vector<Row> kept;
    for (std::size_t r = 0; r < model.size(); ++r) {
        if (keep[r])
            kept.push_back(model[r]);
    }
    model = kept;
    QCOMPARE(list.RowsOfRecords().size(), model.size()); // compacted: only live records left
    sameRows("narrowed");

    // Each rewrite of the profits leaves the last ones' characters behind.
    for (int round = 0; round < 3; ++round) {
        list.RewriteColumn(2, [&](int row, QString& text) {
            text = model[std::size_t(row - 1)].profit + QString(20 * (round + 1), u' ');
            return true;
        });
    }
    for (Row& row : model)
        row.profit += QString(60, u' ');
    sameRows("rewritten");

    list.SetSortOrder(1);
    list.SetSorted(true);
    std::reverse(model.begin(), model.end());
    sameRows("descending");
}

void TestPassList::numberKeysOverwriteTheKeyColumn_data()
{
    // Four rows shown in the order given, the list sorted descending by pass (so that its order
    // is not the one the rows were appended in) or as appended; a first build of keys from
    // column 2, then a second from column 3 over it.
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("emptiesLowest");
    QTest::addColumn<int>("removedRow"); // 0 for none, before both builds
    QTest::addColumn<int>("written");

    QTest::newRow("keys over keys")
        << QStringList{u"1"_s, u"-2,5"_s, u"3"_s, u"4"_s}
        << QStringList{u"5"_s, u"6,00005"_s, u"-0,00005"_s, u"8"_s} << true << false << 0 << 4;
    QTest::newRow("a text stops it, the rows below keep their keys")
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}
        << QStringList{u"5"_s, u"x"_s, u"7"_s, u"8"_s} << true << false << 0 << 1;
    QTest::newRow("an empty text stops it unless it is the lowest")
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}
        << QStringList{u"5"_s, QString(), u"7"_s, u"8"_s} << true << false << 0 << 1;
    QTest::newRow("empty keys clear every key before new ones come")
        << QStringList{u"1"_s, u"2"_s, u"x"_s, u"4"_s}
        << QStringList{QString(), QString(), u"7"_s, u"8"_s} << false << true << 0 << 4;
    QTest::newRow("empty keys among keys, sorted")
        << QStringList{u"1"_s, u"2"_s, u"x"_s, u"4"_s}
        << QStringList{u"7"_s, QString(), u"8"_s, QString()} << true << true << 0 << 4;
    QTest::newRow("a removed row's text stops nothing")
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}
        << QStringList{u"5"_s, u"x"_s, u"7"_s, u"8"_s} << true << false << 2 << 3;
    QTest::newRow("texts over keys, keys over texts")
        << QStringList{u"x"_s, u"2"_s, u"3"_s, u"4"_s}
        << QStringList{u"5"_s, u"6"_s, u"y"_s, u"8"_s} << true << false << 0 << 2;
}

// The key column as a plain model says it is after each build: a row with a key from the source
// gets it, from row 1 down to the first row without one; the rows from there keep what they had.
void TestPassList::numberKeysOverwriteTheKeyColumn()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, descending);
    QFETCH(bool, emptiesLowest);
    QFETCH(int, removedRow);
    QFETCH(int, written);

    PassList list;
    list.AddColumn(u"Проход"_s);
    list.AddColumn(u"A"_s);
    list.AddColumn(u"B"_s);
    list.AddColumn(u"---Xtra---"_s);
    std::vector<QStringList> rows;
    // To be sorted, appended last row first with pass numbers rising: then row 1 comes first.
    for (int r = 0; r < first.size(); ++r) {
        const int at = descending ? int(first.size()) - 1 - r : r;
        rows.push_back({QString::number(r + 1), first[at], second[at], u"old"_s});
    }
    list.AddRows(rows);
    if (descending) {
        list.SetSortKey(0);
        list.SetSortOrder(1);
        list.SetSorted(true);
    }
    QStringList keys = Column(list, 4);
    if (removedRow > 0) {
        list.Remove(removedRow);
        first.removeAt(removedRow - 1);
        second.removeAt(removedRow - 1);
        keys.removeAt(removedRow - 1);
    }
    const PassList::EmptyCells empty =
        emptiesLowest ? PassList::EmptyCells::Lowest : PassList::EmptyCells::NoNumber;
    int made = 0;
    const auto build = [&](int column, const QStringList& sources) {
        made = 0;
        for (const QString& source : sources) {
            const std::optional<double> value = LocaleNumber(source, u",");
            if (source.isEmpty() && emptiesLowest) {
                keys[made] = QString();
            } else if (value) {
                keys[made] = FourDecimalKey::Of(*value)->Text(u",");
            } else {
                break;
            }
            ++made;
        }
        QCOMPARE(list.WriteNumberKeys(4, column, u",", empty), made);
        QCOMPARE(Column(list, 4), keys);
    };
    build(2, first);
    build(3, second);
    QCOMPARE(made, written);
    QString scratch;
    for (int row = 1; row <= list.Count(); ++row)
        QCOMPARE(list.CellText(row, 4, scratch).toString(), keys[row - 1]);

    // The keys sort as their texts do, and a rewrite with texts takes every key away.
    list.SetSortKey(3);
    list.SetSortOrder(0);
    list.SetSorted(true);
    QStringList sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return CompareSortTexts(a, b) < 0; });
    QCOMPARE(Column(list, 4), sorted);
    list.RewriteColumn(4, [](int row, QString& text) {
        text = u"text %1"_s.arg(row);
        return true;
    });
    for (int row = 1; row <= list.Count(); ++row)
        QCOMPARE(list.Cell(row, 4), u"text %1"_s.arg(row));
}

// A list of 40 places for its texts: overwritten texts make it tidy its storage when it runs
// out, and a text that does not fit even then is refused with std::length_error, the list as it
// was; the texts handed to the records keep their places for good.
void TestPassList::textsKeepWithinTheirPlaces()
{
    PassList list(40);
    list.AddColumn(u"a"_s);
    list.AddColumn(u"b"_s);
    list.AddRows({{u"0123456789"_s, u"abcde"_s}, {u"9876543210"_s, u"fghij"_s}}); // 30 places
    const auto shared = list.ShareTexts();
    QVERIFY(shared);
    list.Add(u"xyz"_s); // 33
    for (int round = 0; round < 20; ++round) {
        list.SetSubItems(3, 1, u"%1"_s.arg(round % 10).repeated(5)); // 38, then tidied
        QCOMPARE(list.SubItems(3, 1), u"%1"_s.arg(round % 10).repeated(5));
    }
    const auto rowsNow = [&list] {
        std::vector<QStringList> rows;
        for (int row = 1; row <= list.Count(); ++row)
            rows.push_back({list.Cell(row, 1), list.Cell(row, 2)});
        return rows;
    };
    const std::vector<QStringList> before = rowsNow();
    QVERIFY_THROWS_EXCEPTION(std::length_error, list.SetSubItems(1, 1, u"0123"_s));
    QVERIFY_THROWS_EXCEPTION(std::length_error, list.Add(u"0123"_s));
    QVERIFY_THROWS_EXCEPTION(std::length_error, list.AddRows({{u"01"_s, u"23"_s}}));
    QCOMPARE(rowsNow(), before);
    // Two places are left for good: the shared texts never move.
    list.SetSubItems(1, 1, u"01"_s);
    QCOMPARE(list.SubItems(1, 1), u"01"_s);
    QCOMPARE(list.Cell(2, 1), u"9876543210"_s);
    QCOMPARE(QStringView(shared->data(), 10), u"0123456789");

    // Cleared, the list has every place again.
    list.Clear();
    list.Add(QString(40, u'z'));
    QCOMPARE(list.Text(1), QString(40, u'z'));
    QVERIFY_THROWS_EXCEPTION(std::length_error, list.Add(u"!"_s));
    QCOMPARE(list.Count(), 1);
}

#include "tst_passlist.moc"
