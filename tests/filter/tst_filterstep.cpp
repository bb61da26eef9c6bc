/*
 * Drives filter steps, steps back and the reset on a FilterRig, with real snapshot files in a
 * temporary folder. A step at level L saves the list as it stands to L+1.flt, removes the rows
 * that fail the comparison and raises the level; a step back at level L reads L.flt into the list
 * and lowers the level. The level lives in the label's caption and decides whether "<" is enabled,
 * so the tests check rows, caption, button and files together. When a snapshot cannot be written
 * the step still filters, and when one cannot be read the step back must leave list and level as
 * they were.
 */
#include "filter/FilterReset.h"
#include "filter/FilterStep.h"
#include "filter/StepBack.h"
#include "tests/filter/FilterRig.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TinyFilesystem.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// Held as int because the data tables declare an int column, and QTest wants each value streamed
// into a row to have its column's type.
constexpr int Greater = FilterComparison::Greater;
constexpr int Less = FilterComparison::Less;

// Pass number first, then the figures for choices 0 to 5, so choice c compares the text at index c
// + 1. For example, choice 0 with Greater and "0" drops only pass 2 (-12,00) and keeps pass 3,
// whose 0 equals the threshold. Changing a cell here changes the expected pass numbers in many
// tests below.
const QList<QStringList> kLoaded = {
    Row({"1", "100,50", "40", "1,20", "2,51", "50,00", "5,00"}),
    Row({"2", "-12,00", "35", "0,90", "-0,34", "80,00", "8,00"}),
    Row({"3", "0", "12", "1,00", "0,00", "20,00", "2,00"}),
    Row({"4", "250,00", "60", "1,75", "4,17", "120,00", "12,00"}),
    Row({"5", "75,25", "22", "1,35", "3,42", "35,00", "3,50"}),
};

// The snapshot files in the program's folder, by name.
using Files = QMap<QString, QByteArray>;
// In the files after a step: the snapshot of the list as it was before the step.
const QByteArray TheListBefore = QByteArrayLiteral("(the list before the step)");

// The rows with an empty key column, as a step back gives them.
QList<QStringList> WithEmptyKeys(const QList<QStringList>& rows)
{
    // FilterRig::Rows gives eight texts a row while kLoaded has seven, so the two can be compared
    // only after this padding.
    QList<QStringList> keyed;
    // The copy is deliberate: the row is changed below while the caller's list stays as it is.
    for (QStringList row : rows) {
        while (row.size() < 8)
            row.append(QString());
        // Clears a key that an eight-text row brought along; for a padded row this changes
        // nothing.
        row[7].clear();
        keyed.append(row);
    }
    return keyed;
}

} // namespace

// QTest runs each private slot as a test, and where a slot of the same name with _data exists, it
// runs once per row of that table. Each run builds its own FilterRig, so levels, rows and snapshot
// files never carry over from one test to the next.
class TestFilterStep : public QObject {
    Q_OBJECT
private slots:
    void captionRule_data();
    void captionRule();

    void thresholdTakesEitherMark_data();
    void thresholdTakesEitherMark();
    void keepsRowsThatPass_data();
    void keepsRowsThatPass();
    void keptRowsKeepTheirCellsKeysAndSelection();
    void stepWritesTheSnapshotAfterItsLevel_data();
    void stepWritesTheSnapshotAfterItsLevel();
    void failedSnapshotIsToldAndNoLevelGetsAnotherLevelsList();
    void snapshotThatWouldNotReadBackRefusesTheStep_data();
    void snapshotThatWouldNotReadBackRefusesTheStep();
    void stepAfterStepBackRewritesSnapshot1();
    void unwritableFolderStillFilters();
    void fullDiskStillFiltersAndStepBackKeepsTheList();

    void levelsRunUpAndDownAndRestoreTheLoadedList();
    void stepBackRestoresSortedOrderOfItsLevel();
    void stepBackShowsTheWaitPanelAndLetsEventsRun();
    void stepBackUndoesAStepThatRemovedEverything();
    void stepBackWithMissingSnapshotKeepsTheList();
    void damagedSnapshotKeepsListAndLevel_data();
    void damagedSnapshotKeepsListAndLevel();
    void gibibyteOfLineFeedsKeepsListAndLevel();
    void stepBackOfEmptySnapshot();
    void stepBackAtLevel0DoesNothing();
    void levelsBeyond1000();
    void resetDeletesSnapshotsAndLevel();
};

void TestFilterStep::captionRule_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("enabledAfter");
    // The rows with a level start in the opposite button state, so a SetCaption that left the
    // button alone would fail them.
    QTest::newRow("1 enables") << QStringLiteral("1") << false << true;
    QTest::newRow("1000 enables") << QStringLiteral("1000") << false << true;
    QTest::newRow("0 disables") << QStringLiteral("0") << true << false;
    // Starts enabled, so reading "x" as 0 and disabling the button would show.
    QTest::newRow("no number leaves it") << QStringLiteral("x") << true << true;
    // Starts disabled, so treating -1 as a level other than 0 and enabling the button would show.
    QTest::newRow("negative leaves it") << QStringLiteral("-1") << false << false;
}

void TestFilterStep::captionRule()
{
    QFETCH(QString, caption);
    QFETCH(bool, enabledBefore);
    QFETCH(bool, enabledAfter);
    FilterRig rig;
    rig.undo->setEnabled(enabledBefore);
    rig.level.SetCaption(caption, rig.separator);
    // The text reaches the label even when it is no level, as with "x"; only the button ignores
    // it.
    QCOMPARE(rig.filterfile->text(), caption);
    QCOMPARE(rig.undo->isEnabled(), enabledAfter);
}

void TestFilterStep::thresholdTakesEitherMark_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // NaN: none
    // A double column has no way to say "no value", so NaN marks the texts that must be refused.
    const double none = qQNaN();
    QTest::newRow(", locale, ,") << QStringLiteral(",") << QStringLiteral("-2,5") << -2.5;
    QTest::newRow(", locale, .") << QStringLiteral(",") << QStringLiteral("-2.5") << -2.5;
    QTest::newRow(". locale, ,") << QStringLiteral(".") << QStringLiteral("2,5") << 2.5;
    // With a separator that is neither comma nor point, the point must still be read, and so must
    // the separator itself in the next row.
    QTest::newRow("other locale, .") << QStringLiteral("'") << QStringLiteral("1.5") << 1.5;
    QTest::newRow("other locale, its own") << QStringLiteral("'") << QStringLiteral("1'5") << 1.5;
    QTest::newRow("blanks, exponent") << QStringLiteral(",") << QStringLiteral(" 1e3 ") << 1000.0;
    QTest::newRow("empty") << QStringLiteral(",") << QString() << none;
    QTest::newRow("blanks") << QStringLiteral(",") << QStringLiteral("  ") << none;
    QTest::newRow("no number") << QStringLiteral(",") << QStringLiteral("abc") << none;
    // Two different marks are not taken as a thousands mark and a decimal mark: the text is
    // refused instead of being read as 1000.5.
    QTest::newRow("both marks") << QStringLiteral(",") << QStringLiteral("1,000.5") << none;
    QTest::newRow("two points") << QStringLiteral(".") << QStringLiteral("1.2.3") << none;
}

void TestFilterStep::thresholdTakesEitherMark()
{
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QFETCH(double, value);
    const std::optional<double> read = FilterThreshold(text, separator);
    // NaN equals nothing, itself included, so the refused texts need this branch and cannot go
    // through QCOMPARE.
    if (qIsNaN(value))
        QVERIFY(!read);
    else
        QCOMPARE(read, std::optional<double>(value));
}

void TestFilterStep::keepsRowsThatPass_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("comparison");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QStringList>("kept"); // pass numbers

    // Positions become pass numbers. "2,5" and "2,50" are passes 3 and 4 and must count as equal;
    // "x" and the empty text are passes 6 and 7 and must fail both comparisons. Were an empty cell
    // read as 0, pass 7 would turn up in the "less" row for 2,5.
    const QStringList values = Texts({"-5", "0", "2,5", "2,50", "7", "x", ""});
    QTest::newRow("greater keeps equal values") << QStringLiteral(",") << values << Greater
                                                << QStringLiteral("2,5") << Texts({"3", "4", "5"});
    QTest::newRow("less keeps equal values")
        << QStringLiteral(",") << values << Less << QStringLiteral("2,5")
        << Texts({"1", "2", "3", "4"});
    QTest::newRow("greater than 0 keeps 0") << QStringLiteral(",") << values << Greater
                                            << QStringLiteral("0") << Texts({"2", "3", "4", "5"});
    QTest::newRow("less than a negative")
        << QStringLiteral(",") << values << Less << QStringLiteral("-5") << Texts({"1"});
    // Without a readable threshold no row passes in either direction, rather than the step being
    // ignored. The step is still counted, as the caption "1" checked below shows.
    QTest::newRow("empty threshold removes every row")
        << QStringLiteral(",") << values << Greater << QString() << QStringList{};
    QTest::newRow("empty threshold, less")
        << QStringLiteral(",") << values << Less << QString() << QStringList{};
    QTest::newRow("threshold that is no number")
        << QStringLiteral(",") << values << Greater << QStringLiteral("abc") << QStringList{};
    QTest::newRow("threshold in the other decimal form")
        << QStringLiteral(",") << values << Greater << QStringLiteral("2.5")
        << Texts({"3", "4", "5"});
    // Cells are read with the separator alone, while the threshold takes either mark. The
    // threshold "1,5" therefore means 1.5 and keeps pass 1 as equal, but the cell "1,5" of pass 2
    // is no number under a point and goes, and 2 is too large.
    QTest::newRow("point locale, comma threshold")
        << QStringLiteral(".") << Texts({"1.5", "1,5", "2"}) << Less << QStringLiteral("1,5")
        << Texts({"1"});
    QTest::newRow("point locale") << QStringLiteral(".") << Texts({"1.5", "1,5", "2"}) << Greater
                                  << QStringLiteral("1.5") << Texts({"1", "3"});
    // Numbers are compared, not texts: " 007" is 7 and equals the threshold " 7", while 6,99 is
    // below it.
    QTest::newRow("blanks and leading zeros") << QStringLiteral(",") << Texts({" 007", "6,99"})
                                              << Greater << QStringLiteral(" 7") << Texts({"1"});
}

void TestFilterStep::keepsRowsThatPass()
{
    QFETCH(QString, separator);
    QFETCH(QStringList, values);
    QFETCH(int, comparison);
    QFETCH(QString, threshold);
    QFETCH(QStringList, kept);

    // Every figure column compares the sub-item after its choice: fill one column at a time.
    for (int choice = 0; choice < FilterColumnChoices; ++choice) {
        // A new rig for each choice starts again at level 0, which is why the caption is "1" at
        // the end of each round.
        FilterRig rig;
        rig.separator = separator;
        QList<QStringList> rows;
        for (qsizetype i = 0; i < values.size(); ++i) {
            QStringList row{QString::number(i + 1)};
            // The other five columns hold 1000, which reads the same under either separator. A
            // step that looked at the wrong column would then keep all rows with Greater or none
            // with Less, which differs from the expected passes wherever some but not all rows
            // should stay.
            for (int k = 1; k <= 6; ++k)
                row.append(k == choice + 1 ? values[i] : QStringLiteral("1000"));
            rows.append(row);
        }
        rig.Fill(rows);
        FilterStep(rig.list->Store(), rig.level, rig.Folder(), separator, choice, comparison,
                   threshold);
        QCOMPARE(rig.Passes(), kept);
        QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
    }
}

void TestFilterStep::keptRowsKeepTheirCellsKeysAndSelection()
{
    FilterRig rig;
    rig.Fill(kLoaded);
    // Keys are numbered by position, so a key that stayed at its position instead of moving up
    // with its row would show in the comparison below.
    for (int i = 1; i <= rig.list->Store().Count(); ++i)
        rig.list->Store().SetSubItems(i, 7, QStringLiteral("key%1").arg(i));
    // Sort column, order and header image are set without switching sorting on; the step must
    // carry these settings over and must not start sorting by itself.
    rig.list->Store().SetSortKey(3);
    rig.list->Store().SetSortOrder(1);
    rig.list->Store().SetHeaderImageShown(4, true);
    // Item positions count from 1, so this selects pass 4.
    rig.list->SetSelected(4);
    const QList<QStringList> before = rig.Rows();

    // Profit factor (choice 2) at least 1,00: passes 1, 3, 4, 5.
    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 2, Greater,
               QStringLiteral("1,00"));

    // Pass 2 with 0,90 is the only row to go; pass 3 stays because its 1,00 equals the threshold.
    QCOMPARE(rig.Rows(), (QList<QStringList>{before[0], before[2], before[3], before[4]}));
    // The selection follows the row, not the position: pass 4 moved from item 4 to item 3 when
    // pass 2 was removed.
    QCOMPARE(rig.list->SelectedItem(), std::optional<int>(3));
    QCOMPARE(rig.list->Store().SortKey(), 3);
    QCOMPARE(rig.list->Store().SortOrder(), 1);
    QVERIFY(rig.list->Store().HeaderImageShown(4));
    QVERIFY(!rig.list->Store().Sorted());
}

// A step at level L writes snapshot L + 1, the one "<" at level L + 1 reads, with the list as it
// was, over a stale file of that name; it drops the snapshots above it and keeps those below.
void TestFilterStep::stepWritesTheSnapshotAfterItsLevel_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<int>("level");
    QTest::addColumn<Files>("before");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("comparison");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QStringList>("passes");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Files>("after");

    // A well-formed line of seven cells, so a stale file differs from the expected one only by its
    // content and not by being unreadable.
    const QByteArray stale = "stale;;;;;;\r\n";
    QTest::newRow("the first step saves the unfiltered list")
        << kLoaded << 0 << Files() << 0 << Greater << u"100"_s << Texts({"1", "4"}) << u"1"_s
        << Files{{u"1.flt"_s, TheListBefore}};
    // The second figure is 40, 35, 12, 60 and 22, so Less with 35 keeps passes 2, 3 and 5.
    // Snapshots 1 and 2 belong to lower levels that "<" can still reach and must keep their bytes.
    QTest::newRow("at level 2 replaces a stale 3 and drops 4")
        << kLoaded << 2
        << Files{{u"1.flt"_s, stale}, {u"2.flt"_s, stale}, {u"3.flt"_s, stale}, {u"4.flt"_s, stale}}
        << 1 << Less << u"35"_s << Texts({"2", "3", "5"}) << u"3"_s
        << Files{{u"1.flt"_s, stale}, {u"2.flt"_s, stale}, {u"3.flt"_s, TheListBefore}};
    // Level 2 without snapshot 2 (the step to it could not write): the step writes snapshot 3
    // and leaves 2 missing.
    QTest::newRow("named after the level, not after the files")
        << kLoaded << 2 << Files{{u"1.flt"_s, "1;;;;;;\r\n"}} << 0 << Greater << u"0"_s
        << Texts({"1", "3", "4", "5"}) << u"3"_s
        << Files{{u"1.flt"_s, "1;;;;;;\r\n"}, {u"3.flt"_s, TheListBefore}};
    // An empty list still gets a file, of no bytes. The file has to exist, because a missing
    // snapshot makes a step back refuse, while an empty one brings back a list of no rows.
    QTest::newRow("an empty list gives an empty snapshot 1")
        << QList<QStringList>() << 0 << Files() << 0 << Greater << QString() << QStringList()
        << u"1"_s << Files{{u"1.flt"_s, QByteArray("")}};
    // These levels cross from three digits to four, where text order and number order part: as
    // texts "1000" comes before "999". A step that compared file names as texts to find the
    // snapshots above it would delete 999.flt here.
    const Files below1000 = {{u"1.flt"_s, "1;;;;;;\r\n"}, {u"999.flt"_s, "998;;;;;;\r\n"}};
    Files at999 = below1000;
    at999.insert(u"1000.flt"_s, stale);
    Files at1000 = below1000;
    // Spelled out by hand instead of using the marker, which also pins the format: seven cells
    // joined by semicolons, no sort key, and a line end of CR and LF.
    at1000.insert(u"1000.flt"_s, "999;1;1;1;1;1;1\r\n");
    Files at1001 = at1000;
    at1001.insert(u"1001.flt"_s, "1000;2;2;2;2;2;2\r\n");
    QTest::newRow("999 to 1000 over a stale 1000")
        << QList<QStringList>{Row({"999", "1", "1", "1", "1", "1", "1"})} << 999 << at999 << 0
        << Greater << u"1"_s << Texts({"999"}) << u"1000"_s << at1000;
    // The figure 2 is below 9, so the list ends empty, yet 1001.flt must hold the row that was
    // there before.
    QTest::newRow("1000 to 1001 keeps 1000")
        << QList<QStringList>{Row({"1000", "2", "2", "2", "2", "2", "2"})} << 1000 << at1000 << 0
        << Greater << u"9"_s << QStringList() << u"1001"_s << at1001;
}

void TestFilterStep::stepWritesTheSnapshotAfterItsLevel()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(int, level);
    QFETCH(Files, before);
    QFETCH(int, choice);
    QFETCH(int, comparison);
    QFETCH(QString, threshold);
    QFETCH(QStringList, passes);
    QFETCH(QString, caption);
    QFETCH(Files, after);

    FilterRig rig;
    rig.Fill(rows);
    for (auto file = before.cbegin(); file != before.cend(); ++file)
        WriteFileBytes(rig.PathOf(file.key()), file.value());
    // A new rig already stands at level 0 with "<" disabled, so only higher levels need setting.
    if (level > 0)
        rig.level.SetLevel(level, rig.separator);
    // Taken before the step, because the step changes the store these bytes are made from.
    const QByteArray listBefore = SnapshotBytes(rig.list->Store());

    const FilterStepOutcome outcome = FilterStep(rig.list->Store(), rig.level, rig.Folder(),
                                                 rig.separator, choice, comparison, threshold);

    QVERIFY(outcome.taken);
    QCOMPARE(outcome.problem, QString());
    QCOMPARE(rig.Passes(), passes);
    QCOMPARE(rig.level.Caption(), caption);
    QVERIFY(rig.undo->isEnabled());
    // Hidden files are listed too, so a partly written file left behind under its hidden name
    // would fail the comparison of names.
    QStringList names = QDir(rig.Folder()).entryList(QDir::Files | QDir::Hidden);
    // Sorted as plain texts, which is the order QMap gives its keys in; "1000.flt" therefore
    // stands before "999.flt" on both sides.
    names.sort();
    QCOMPARE(names, after.keys());
    for (auto file = after.cbegin(); file != after.cend(); ++file) {
        // The marker stands for bytes that are known only once the row's list is filled; other
        // files are compared as the table gives them.
        QCOMPARE(ReadFileBytes(rig.PathOf(file.key())),
                 file.value() == TheListBefore ? listBefore : file.value());
    }
}

void TestFilterStep::failedSnapshotIsToldAndNoLevelGetsAnotherLevelsList()
{
    // Step 1's snapshot cannot be written (its hidden name is taken by a folder, as a full disk
    // would fail it), step 2's can. Two "<" used to end at level 0 with step 1's rows.
    FilterRig rig;
    rig.Fill(kLoaded);
    QVERIFY(QDir(rig.Folder()).mkdir(QStringLiteral(".1.flt.vantrel-part")));

    const FilterStepOutcome first = FilterStep(rig.list->Store(), rig.level, rig.Folder(),
                                               rig.separator, 0, Greater, QStringLiteral("0"));
    // The step counts as taken although its snapshot failed; the problem text tells the user which
    // file is missing and that "<" is affected.
    QVERIFY(first.taken);
    QVERIFY(first.problem.contains(QStringLiteral("1.flt")));
    QVERIFY(first.problem.contains(QStringLiteral("«<»")));
    QCOMPARE(rig.Passes(), Texts({"1", "3", "4", "5"}));
    QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
    QVERIFY(!rig.Exists(QStringLiteral("1.flt")));

    // This step starts at level 1, so it writes 2.flt with passes 1, 3, 4 and 5. It must not use
    // the free name 1.flt, because a later "<" at level 1 would then bring back rows that are not
    // the loaded list.
    const FilterStepOutcome second = FilterStep(rig.list->Store(), rig.level, rig.Folder(),
                                                rig.separator, 0, Greater, QStringLiteral("80"));
    QVERIFY(second.taken);
    QCOMPARE(second.problem, QString());
    QCOMPARE(rig.Passes(), Texts({"1", "4"}));
    QVERIFY(!rig.Exists(QStringLiteral("1.flt")));

    // "<" from 2 brings back step 1's rows; from 1 there is nothing to go back to, and it says so.
    QCOMPARE(StepBack(
                 rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
                 *rig.waitplease, rig.Folder(), rig.separator, [] {}),
             std::nullopt);
    // A step back that worked returns nullopt, and a failed one returns the text to show.
    QCOMPARE(rig.Passes(), Texts({"1", "3", "4", "5"}));
    QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
    const std::optional<QString> problem = StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});
    QVERIFY(problem && problem->contains(QStringLiteral("уровня фильтра 1")));
    QCOMPARE(rig.Passes(), Texts({"1", "3", "4", "5"}));
    QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
    // The button follows the level and not the files: at level 1 it stays enabled even though
    // there is no snapshot to read.
    QVERIFY(rig.undo->isEnabled());
}

void TestFilterStep::snapshotThatWouldNotReadBackRefusesTheStep_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("told");
    // A rig of its own, used only to measure how many bytes kLoaded takes as a snapshot, so the
    // two bounds stay right when kLoaded changes.
    FilterRig loaded;
    loaded.Fill(kLoaded);
    const qint64 size = SnapshotBytes(loaded.list->Store()).size();
    QTest::newRow("one byte over the bound") << kLoaded << size - 1 << QStringLiteral("МБ");
    // The bound is inclusive: a snapshot of exactly that many bytes is taken, and one byte less
    // room refuses it.
    QTest::newRow("at the bound, taken") << kLoaded << size << QString();
    // As a report's cells can hold them (a figure cell "1.5;2.5", a cell over two lines).
    QTest::newRow("a cell with a semicolon")
        << QList<QStringList>{kLoaded[0], Row({"6", "1,5;2,5", "3", "1", "1", "1", "1"})}
        << MaxSnapshotBytes << QStringLiteral("проходе 6");
    // The line break inside the cell would end the row early on reading. Pass 7 comes first here,
    // again so that number and position differ.
    QTest::newRow("a cell over two lines")
        << QList<QStringList>{Row({"7", "1", "3\r\n4", "1", "1", "1", "1"}), kLoaded[1]}
        << MaxSnapshotBytes << QStringLiteral("проходе 7");
}

void TestFilterStep::snapshotThatWouldNotReadBackRefusesTheStep()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(qint64, limit);
    QFETCH(QString, told);
    FilterRig rig;
    rig.Fill(rows);
    const QList<QStringList> before = rig.Rows();

    // This form takes the choice of rows as a function and the size bound as an argument, so the
    // bound can be reached with five rows instead of a huge list.
    const FilterStepOutcome outcome = FilterStepKeeping(
        rig.list->Store(), rig.level, rig.Folder(), rig.separator, [](int) { return false; },
        limit);

    // An empty text marks the row where the step goes through; the checks after this hold for a
    // refusal only.
    if (told.isEmpty()) {
        QVERIFY(outcome.taken);
        return;
    }
    QVERIFY(!outcome.taken);
    QVERIFY2(outcome.problem.contains(told), qPrintable(outcome.problem));
    QVERIFY(outcome.problem.contains(QStringLiteral("Фильтр не применён")));
    // A refusal has to come before anything is changed: rows, level and button are as before and
    // no file is left. Otherwise the user would lose rows that "<" could not bring back.
    QCOMPARE(rig.Rows(), before);
    QCOMPARE(rig.level.Caption(), QStringLiteral("0"));
    QVERIFY(!rig.undo->isEnabled());
    QVERIFY(!rig.Exists(QStringLiteral("1.flt")));
}

void TestFilterStep::stepAfterStepBackRewritesSnapshot1()
{
    FilterRig rig;
    rig.Fill(kLoaded);
    // Leaves 1.flt on disk with the loaded list; the step back below reads the file but does not
    // delete it.
    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 0, Greater,
               QStringLiteral("0"));
    StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});
    QCOMPARE(rig.level.Caption(), QStringLiteral("0"));
    // Sort keys written after the step back must not reach the new snapshot.
    rig.list->Store().SetSubItems(1, 7, QStringLiteral("key"));
    // The next step should write the same bytes the first one did, so the leftover is replaced by
    // other content; without this the final comparison would pass even if nothing were written.
    WriteFileBytes(rig.PathOf(QStringLiteral("1.flt")), "older;;;;;;\r\n");

    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 5, Less,
               QStringLiteral("5"));

    // The sixth figure is 5,00, 8,00, 2,00, 12,00 and 3,50, and 5,00 counts as equal to the
    // threshold.
    QCOMPARE(rig.Passes(), Texts({"1", "3", "5"}));
    QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
    // A second list that never had a key gives the expected bytes, so a key that got into the file
    // would show as a difference.
    FilterRig loaded;
    loaded.Fill(kLoaded);
    QCOMPARE(ReadFileBytes(rig.PathOf(QStringLiteral("1.flt"))),
             SnapshotBytes(loaded.list->Store()));
}

void TestFilterStep::unwritableFolderStillFilters()
{
    FilterRig rig;
    rig.Fill(kLoaded);
    // Level 5 is above the step, so in a writable folder this file would be dropped; here it
    // cannot be, and the step has to cope with that too.
    WriteFileBytes(rig.PathOf(QStringLiteral("5.flt")), "stale;;;;;;\r\n");
    // Creating and deleting files needs write permission on the folder itself, so taking that away
    // blocks both the new snapshot and the removal of the old one.
    QFile::setPermissions(rig.Folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Tried out instead of read from the permission bits, since root can write in spite of them.
    const bool writable = CanCreateIn(rig.Folder());
    if (!writable) {
        const FilterStepOutcome outcome =
            FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 0, Greater,
                       QStringLiteral("50"));
        QVERIFY(outcome.taken);
        QVERIFY(!outcome.problem.isEmpty());
        QCOMPARE(rig.Passes(), Texts({"1", "4", "5"}));
        QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
        QVERIFY(rig.undo->isEnabled());
        QCOMPARE(QDir(rig.Folder()).entryList(QDir::Files), Texts({"5.flt"}));

        // The level has no snapshot: "<" says so and keeps the list and the level.
        QVERIFY(StepBack(
            rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
            *rig.waitplease, rig.Folder(), rig.separator, [] {}));
        QCOMPARE(rig.Passes(), Texts({"1", "4", "5"}));
        QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
        QVERIFY(rig.undo->isEnabled());
    }
    // Write permission comes back so that QTemporaryDir can remove the folder. It has to happen
    // before QSKIP, which returns from the test.
    QFile::setPermissions(rig.Folder(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (writable)
        QSKIP("the folder stays writable (running as root?)");
}

void TestFilterStep::fullDiskStillFiltersAndStepBackKeepsTheList()
{
    // A program folder on a full disk: the snapshot cannot be written, which must count as a
    // folder that cannot be written, not as an empty snapshot that "<" would bring back.
    const TinyFilesystem disk;
    if (!disk.Mounted())
        QSKIP("a tmpfs cannot be mounted here (needs root)");
    QVERIFY(disk.FillLeaving(0));
    FilterRig rig;
    rig.Fill(kLoaded);

    // The snapshots go to the full disk while the rig's own folder stays unused; the later step
    // back must be given the same path.
    const FilterStepOutcome outcome = FilterStep(rig.list->Store(), rig.level, disk.Path(),
                                                 rig.separator, 0, Greater, QStringLiteral("50"));
    QVERIFY(outcome.taken);
    QVERIFY(outcome.problem.contains(QStringLiteral("Не удалось записать снимок")));
    QCOMPARE(rig.Passes(), Texts({"1", "4", "5"}));
    QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
    QVERIFY(rig.undo->isEnabled());
    // Neither 1.flt nor a hidden partial file may remain: an empty 1.flt would read back as a list
    // of no rows.
    QCOMPARE(QDir(disk.Path()).entryList(QDir::Files | QDir::Hidden), Texts({"filler"}));

    // Level 0 would claim the loaded list: "<" says why it cannot go back and stays.
    const std::optional<QString> problem = StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, disk.Path(), rig.separator, [] {});
    QVERIFY(problem && problem->contains(QStringLiteral("не найден")));
    QCOMPARE(rig.Passes(), Texts({"1", "4", "5"}));
    QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
    QVERIFY(rig.undo->isEnabled());
}

void TestFilterStep::levelsRunUpAndDownAndRestoreTheLoadedList()
{
    FilterRig rig;
    rig.Fill(kLoaded);
    QStringList captions{rig.level.Caption()};
    QList<bool> undoStates{rig.undo->isEnabled()};
    // Records caption and button together after each move, so the two lists compared at the end
    // line up entry by entry.
    const auto note = [&] {
        captions.append(rig.level.Caption());
        undoStates.append(rig.undo->isEnabled());
    };

    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 0, Greater,
               QStringLiteral("0"));
    note();
    // Works on the passes the first step left: the fifth figure is 50,00, 20,00, 120,00 and 35,00,
    // so only pass 4 goes.
    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 4, Less,
               QStringLiteral("60"));
    note();
    QCOMPARE(rig.Passes(), Texts({"1", "3", "5"}));
    StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});
    note();
    QCOMPARE(rig.Passes(), Texts({"1", "3", "4", "5"}));
    StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});
    note();

    QCOMPARE(captions, Texts({"0", "1", "2", "1", "0"}));
    // The button is off only at the two ends, where the level is 0.
    QCOMPARE(undoStates, (QList<bool>{false, true, true, true, false}));
    // The whole list is compared, so pass 2 must be back at its old place with its old cells, not
    // just counted.
    QCOMPARE(rig.Rows(), WithEmptyKeys(kLoaded));
    // Both snapshots stay on disk until the next step or load.
    QCOMPARE(QDir(rig.Folder()).entryList(QDir::Files, QDir::Name), Texts({"1.flt", "2.flt"}));
}

void TestFilterStep::stepBackRestoresSortedOrderOfItsLevel()
{
    FilterRig rig;
    rig.Fill(kLoaded);
    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 0, Greater,
               QStringLiteral("0"));

    // Sort by trades, descending, through the key column as the sorter does.
    for (int i = 1; i <= rig.list->Store().Count(); ++i)
        rig.list->Store().SetSubItems(i, 7,
                                      rig.list->Store().SubItems(i, 2).rightJustified(4, u'0'));
    // The keys are texts padded to four digits, which makes text order equal number order: "0060",
    // "0040", "0022", "0012" from the top when descending.
    rig.list->Store().SetSortKey(7);
    rig.list->Store().SetSortOrder(1);
    rig.list->Store().SetSorted(true);
    QCOMPARE(rig.Passes(), Texts({"4", "1", "5", "3"}));

    // The fourth figure is 4,17 for pass 4, 2,51 for pass 1, 3,42 for pass 5 and 0,00 for pass 3,
    // so passes 4 and 5 stay, in their sorted order.
    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 3, Greater,
               QStringLiteral("3"));
    QCOMPARE(rig.Passes(), Texts({"4", "5"}));
    // A step removes rows in place, so the key of a kept row survives it; only a step back loses
    // the keys, since the snapshot does not hold them.
    QCOMPARE(rig.list->Store().SubItems(1, 7), QStringLiteral("0060"));

    StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});
    // Snapshot 2 was written from the sorted list, so the file's own row order carries the sort.
    // It must hold even though sorting is still on and the keys it would sort by are now empty.
    QCOMPARE(rig.Passes(), Texts({"4", "1", "5", "3"}));
    for (int i = 1; i <= rig.list->Store().Count(); ++i)
        QCOMPARE(rig.list->Store().SubItems(i, 7), QString());
    QVERIFY(rig.list->Store().Sorted());
    QCOMPARE(rig.list->Store().SortKey(), 7);
    QCOMPARE(rig.list->Store().SortOrder(), 1);
    QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
}

void TestFilterStep::stepBackShowsTheWaitPanelAndLetsEventsRun()
{
    FilterRig rig;
    rig.Fill(kLoaded);
    // An empty threshold removes the whole list, so the step back has to add five rows and has
    // work during which to call back.
    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 0, Greater, QString());
    QCOMPARE(rig.list->Store().Count(), 0);

    int calls = 0;
    // Only ever goes from true to false, so a single call with the list visible or the panel
    // hidden is enough to fail the check after the step back.
    bool hiddenListAndPanelShown = true;
    StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator,
        [&] {
            ++calls;
            hiddenListAndPanelShown =
                hiddenListAndPanelShown && !rig.list->Visible() && !rig.waitplease->isHidden();
            // The level is lowered only once the rows are back.
            QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
        });
    QVERIFY(calls >= 1);
    // Events may run at most once per row; the test leaves open how many rows are added between
    // two calls.
    QVERIFY(calls <= kLoaded.size());
    QVERIFY(hiddenListAndPanelShown);
    // List and panel must be switched back once the rows are in, or the window would stay on the
    // wait panel.
    QVERIFY(rig.list->Visible());
    QVERIFY(rig.waitplease->isHidden());
    QCOMPARE(rig.Rows(), WithEmptyKeys(kLoaded));
}

void TestFilterStep::stepBackUndoesAStepThatRemovedEverything()
{
    FilterRig rig;
    rig.Fill(kLoaded);
    // "n/a" is no number, so the step empties the list with Less just as it does with Greater.
    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 0, Less,
               QStringLiteral("n/a"));
    QCOMPARE(rig.list->Store().Count(), 0);
    StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});
    QCOMPARE(rig.Rows(), WithEmptyKeys(kLoaded));
    QCOMPARE(rig.level.Caption(), QStringLiteral("0"));
}

void TestFilterStep::stepBackWithMissingSnapshotKeepsTheList()
{
    FilterRig rig;
    rig.Fill(kLoaded);
    // The key shows whether the rows were touched at all: rows read from a snapshot come back with
    // an empty key.
    rig.list->Store().SetSubItems(2, 7, QStringLiteral("key"));
    // Sets level 2 without any step, so no snapshot is written on the way.
    rig.level.SetLevel(2, rig.separator);
    // A readable snapshot of the level below, which must not be used in place of the missing one.
    WriteFileBytes(rig.PathOf(QStringLiteral("1.flt")), "1;;;;;;\r\n");
    QVERIFY(QDir(rig.Folder()).mkdir(QStringLiteral("2.flt"))); // no file to read
    const QList<QStringList> before = rig.Rows();
    bool eventsRan = false;

    const std::optional<QString> problem = StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [&] { eventsRan = true; });

    QVERIFY(problem && problem->contains(QStringLiteral("уровня фильтра 2")));
    QCOMPARE(rig.Rows(), before);
    QVERIFY(rig.list->Visible());
    QVERIFY(rig.waitplease->isHidden());
    // The snapshot has to be found unreadable before the list is hidden or events run, so the user
    // sees no flicker of the wait panel.
    QVERIFY(!eventsRan);
    // Level 1 would be shown with level 2's rows: the level stays.
    QCOMPARE(rig.level.Caption(), QStringLiteral("2"));
    QVERIFY(rig.undo->isEnabled());
}

void TestFilterStep::damagedSnapshotKeepsListAndLevel_data()
{
    QTest::addColumn<QByteArray>("bytes");   // what 1.flt holds
    QTest::addColumn<QString>("linkedText"); // not empty: 1.flt is a link to a file holding it
    QTest::addColumn<QString>("told");
    // Two rows of seven cells with their line ends, 15 and 20 bytes long; the next two cases cut
    // from the end of this.
    const QByteArray sound = "1;2;3;4;5;6;7\r\n8;9;10;11;12;13;14\r\n";
    QTest::newRow("truncated") << sound.first(sound.size() - 9) << QString()
                               << QStringLiteral("строка 2");
    // All seven cells are there and only CR and LF are missing. It is still refused, because a
    // file cut inside its last cell would look just the same.
    QTest::newRow("cut before the last line end")
        << sound.chopped(2) << QString() << QStringLiteral("строка 2");
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff;\xfe", 18)
                             << QString() << QStringLiteral("повреждён");
    QTest::newRow("short lines (an older reader filled them)")
        << ReadFileBytes(DataPath(QStringLiteral("snapshot_short_lines.flt"))) << QString()
        << QStringLiteral("строка 1");
    // The linked text would be a sound snapshot of one row, so it is the link itself that must be
    // refused, not the content.
    QTest::newRow("link to a text file")
        << QByteArray() << QStringLiteral("1;2;3;4;5;6;7\r\n") << QStringLiteral("ссылка");
    QTest::newRow("link to a text of no rows")
        << QByteArray() << QStringLiteral("Dear diary\n") << QStringLiteral("ссылка");
}

void TestFilterStep::damagedSnapshotKeepsListAndLevel()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, linkedText);
    QFETCH(QString, told);
    FilterRig rig;
    rig.Fill(kLoaded);
    rig.level.SetLevel(1, rig.separator);
    // Holds the link's target outside the program's folder; it must live until the step back has
    // run.
    QTemporaryDir elsewhere;
    if (linkedText.isEmpty()) {
        WriteFileBytes(rig.PathOf(QStringLiteral("1.flt")), bytes);
    } else {
        const QString text = QDir(elsewhere.path()).filePath(QStringLiteral("notes.txt"));
        WriteFileBytes(text, linkedText.toUtf8());
        QVERIFY(QFile::link(text, rig.PathOf(QStringLiteral("1.flt"))));
    }
    // Taken after the damaged file is in place but before the step back, so it is the state that
    // must survive.
    const QList<QStringList> before = rig.Rows();

    const std::optional<QString> problem = StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});

    QVERIFY(problem);
    QVERIFY2(problem->contains(told), qPrintable(*problem));
    QVERIFY(problem->contains(QStringLiteral("уровня фильтра 1")));
    QCOMPARE(rig.Rows(), before);
    QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
    QVERIFY(rig.undo->isEnabled());
    QVERIFY(rig.list->Visible());
    QVERIFY(rig.waitplease->isHidden());
}

void TestFilterStep::gibibyteOfLineFeedsKeepsListAndLevel()
{
    // As large as a snapshot may be, a row per byte if line feeds were rows: room for them all
    // was asked for, and the program ended on std::bad_alloc.
    FilterRig rig;
    rig.Fill(kLoaded);
    rig.level.SetLevel(1, rig.separator);
    {
        // The inner block closes the file, and so flushes it, before the step back reads it.
        QFile file(rig.PathOf(QStringLiteral("1.flt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written in pieces of 1,048,576 bytes, so the test needs little memory itself; a gibibyte
        // takes 1024 of them.
        const QByteArray chunk(1 << 20, '\n');
        for (qint64 written = 0; written < MaxSnapshotBytes; written += chunk.size())
            QCOMPARE(file.write(chunk), chunk.size());
    }
    const QList<QStringList> before = rig.Rows();

    const std::optional<QString> problem = StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});

    // The file is within the size bound, so it has to be refused for its content: an empty line is
    // not a row of seven cells.
    QVERIFY(problem && problem->contains(QStringLiteral("повреждён")));
    QCOMPARE(rig.Rows(), before);
    QCOMPARE(rig.level.Caption(), QStringLiteral("1"));
}

void TestFilterStep::stepBackOfEmptySnapshot()
{
    FilterRig rig;
    // A step on an empty list at level 0, which leaves a 1.flt of no bytes.
    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 0, Greater, QString());
    // Rows are put in so that the step back has something to clear; on an already empty list a
    // step back that did nothing would pass the count.
    rig.Fill(kLoaded); // whatever is shown now, the level below had no rows
    StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});
    QCOMPARE(rig.list->Store().Count(), 0);
    QVERIFY(rig.list->Visible());
    QCOMPARE(rig.level.Caption(), QStringLiteral("0"));
}

void TestFilterStep::stepBackAtLevel0DoesNothing()
{
    FilterRig rig;
    rig.Fill(kLoaded);
    // Bait for a step back that builds the file name from the level without checking for 0: it
    // would replace the five rows by this one.
    WriteFileBytes(rig.PathOf(QStringLiteral("0.flt")), "x;;;;;;\r\n");
    StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});
    QCOMPARE(rig.list->Store().Count(), kLoaded.size());
    QCOMPARE(rig.level.Caption(), QStringLiteral("0"));
}

void TestFilterStep::levelsBeyond1000()
{
    // Where the table's steps 999 to 1000 and 1000 to 1001 end: level 1001, the list empty.
    FilterRig rig;
    WriteFileBytes(rig.PathOf(QStringLiteral("1.flt")), "1;;;;;;\r\n");
    WriteFileBytes(rig.PathOf(QStringLiteral("999.flt")), "998;;;;;;\r\n");
    WriteFileBytes(rig.PathOf(QStringLiteral("1000.flt")), "999;1;1;1;1;1;1\r\n");
    WriteFileBytes(rig.PathOf(QStringLiteral("1001.flt")), "1000;2;2;2;2;2;2\r\n");
    // Goes straight to the top level; the files above stand for the snapshots that the steps would
    // have written.
    rig.level.SetLevel(1001, rig.separator);

    StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});
    // Each step back reads the file named after the current level, so 1001.flt gives pass 1000 and
    // then 1000.flt gives pass 999.
    QCOMPARE(rig.Passes(), Texts({"1000"}));
    QCOMPARE(rig.level.Caption(), QStringLiteral("1000"));
    StepBack(
        rig.list->Store(), [&](bool shown) { rig.list->SetVisible(shown); }, rig.level,
        *rig.waitplease, rig.Folder(), rig.separator, [] {});
    QCOMPARE(rig.Passes(), Texts({"999"}));
    QCOMPARE(rig.level.Caption(), QStringLiteral("999"));

    // A step from 999 again drops the stale 1000 and 1001 before writing 1000.
    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 0, Greater, QString());
    // Levels go on past three digits in both directions, and the level counts up even though the
    // empty threshold left no rows.
    QCOMPARE(rig.level.Caption(), QStringLiteral("1000"));
    QVERIFY(!rig.Exists(QStringLiteral("1001.flt")));
    // The snapshot holds the row that was listed before the step, and a row read from a snapshot
    // is written again with the same bytes.
    QCOMPARE(ReadFileBytes(rig.PathOf(QStringLiteral("1000.flt"))),
             QByteArray("999;1;1;1;1;1;1\r\n"));
}

void TestFilterStep::resetDeletesSnapshotsAndLevel()
{
    FilterRig rig;
    rig.Fill(kLoaded);
    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 0, Greater,
               QStringLiteral("0"));
    FilterStep(rig.list->Store(), rig.level, rig.Folder(), rig.separator, 0, Greater,
               QStringLiteral("80"));
    // Not a numbered snapshot, yet expected to go: the reset removes files by their ending and not
    // by level, while the report stays.
    WriteFileBytes(rig.PathOf(QStringLiteral("other.flt")), "x");
    WriteFileBytes(rig.PathOf(QStringLiteral("report.htm")), "x");
    QVERIFY(rig.undo->isEnabled());

    // Only the level and the folder are passed, not the list, so the reset cannot change the rows.
    ResetFilterLevels(rig.level, rig.Folder(), rig.separator);

    QCOMPARE(rig.level.Caption(), QStringLiteral("0"));
    QVERIFY(!rig.undo->isEnabled());
    QCOMPARE(QDir(rig.Folder()).entryList(QDir::Files), Texts({"report.htm"}));
    QCOMPARE(rig.Passes(), Texts({"1", "4"})); // the rows are the load's business
}

// Supplies main with the application object the rig's widgets need. The moc file has to be
// included after the class, because a Q_OBJECT class declared in a source file gets its
// meta-object code that way.
QTEST_MAIN(TestFilterStep)
#include "tst_filterstep.moc"
