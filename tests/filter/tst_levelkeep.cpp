// The filter step with a per-row verdict (the analysis window's apply-to-list) and the
// descriptions of the levels in force.
#include "FilterRig.h"
#include "filter/FilterStep.h"
#include "filter/LevelDescriptions.h"
#include "filter/Snapshots.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace vantrel {

class TestLevelKeep : public QObject {
    Q_OBJECT

private slots:
    // Rows are numbered from 1, as the asked list shows.
    void keepsTheChosenRowsAsOneLevel()
    {
        test::FilterRig rig;
        rig.Fill(test::RowsWithValues({u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
        rig.list->SetSelected(3);
        // Taken before the step, which removes rows from this same store.
        const QByteArray before = SnapshotBytes(rig.list->Store());
        QList<int> asked;
        FilterStepKeeping(rig.list->Store(), rig.level, rig.Folder(), rig.separator, [&](int row) {
            asked.append(row);
            // Keeps rows 1 and 3. If row 2 were removed while still asking, the old row 4 would be
            // asked about as row 3.
            return row % 2 == 1;
        });
        QCOMPARE(asked, (QList<int>{1, 2, 3, 4})); // once per row, before any removal
        QCOMPARE(rig.Passes(), (QStringList{u"1"_s, u"3"_s}));
        // The selection follows its row: the third row becomes the second once row 2 is gone.
        QCOMPARE(rig.list->SelectedItem(), std::optional<int>(2));
        QCOMPARE(rig.filterfile->text(), u"1"_s);
        QVERIFY(rig.undo->isEnabled());
        // The snapshot holds the list as it was before the step, under the number of the new
        // level.
        QCOMPARE(*ReadSnapshot(rig.PathOf(u"1.flt"_s)), before);
    }

    // An empty result is still a step, so the level rises to 1.
    void keepingNothingEmptiesTheList()
    {
        test::FilterRig rig;
        rig.Fill(test::RowsWithValues({u"1"_s, u"2"_s}));
        FilterStepKeeping(rig.list->Store(), rig.level, rig.Folder(), rig.separator,
                          [](int) { return false; });
        QCOMPARE(rig.list->Store().Count(), 0);
        QCOMPARE(rig.filterfile->text(), u"1"_s);
    }

    void descriptions_data()
    {
        QTest::addColumn<QStringList>("steps"); // "set L text" or "keep L"
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("two steps")
            << QStringList{u"set 1 A"_s, u"set 2 B"_s} << QStringList{u"1: A"_s, u"2: B"_s};
        QTest::newRow("step back drops the top")
            << QStringList{u"set 1 A"_s, u"set 2 B"_s, u"keep 1"_s} << QStringList{u"1: A"_s};
        QTest::newRow("a step after a step back replaces")
            << QStringList{u"set 1 A"_s, u"set 2 B"_s, u"keep 1"_s, u"set 2 C"_s}
            << QStringList{u"1: A"_s, u"2: C"_s};
        QTest::newRow("load clears") << QStringList{u"set 1 A"_s, u"keep 0"_s} << QStringList{};
        // Setting level 3 first fills the gap below it with question marks, so a line's number
        // matches its level.
        QTest::newRow("a level nobody described")
            << QStringList{u"set 3 C"_s} << QStringList{u"1: ?"_s, u"2: ?"_s, u"3: C"_s};
        QTest::newRow("level 0 or less is no step")
            << QStringList{u"set 0 A"_s, u"set -1 B"_s} << QStringList{};
        QTest::newRow("keeping above the count changes nothing")
            << QStringList{u"set 1 A"_s, u"keep 5"_s} << QStringList{u"1: A"_s};
    }
    void descriptions()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, lines);
        LevelDescriptions levels;
        for (const QString& step : steps) {
            // Splitting at blanks means a description in the table must be a single word: "set 1
            // A" gives set, 1 and A.
            const QStringList parts = step.split(u' ');
            if (parts[0] == u"set"_s)
                levels.SetLevel(parts[1].toLongLong(), parts[2]);
            else
                levels.KeepLevels(parts[1].toLongLong());
        }
        QCOMPARE(levels.Lines(), lines);
    }

    void filterDialogWords()
    {
        // The column number is the index in the dialog's first list, so 0 and 5 are its first and
        // last entries.
        QCOMPARE(LevelDescriptions::OfFilterDialog(0, FilterComparison::Greater, u"0"_s),
                 u"Прибыль Больше 0"_s);
        QCOMPARE(LevelDescriptions::OfFilterDialog(5, FilterComparison::Less, u"20,5"_s),
                 u"Просадка % Меньше 20,5"_s);
        // An unknown column or comparison each turns into a question mark, while the threshold is
        // kept as given.
        QCOMPARE(LevelDescriptions::OfFilterDialog(9, 7, u"x"_s), u"? ? x"_s);
    }
};

} // namespace vantrel

// The macro defines main() and so stands outside the namespace, hence the qualified class name.
QTEST_MAIN(vantrel::TestLevelKeep)
#include "tst_levelkeep.moc"
