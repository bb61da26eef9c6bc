// The analysis window and its model over a scripted main list: the model's contract, the
// conditions strip, keeping in step, selection both ways, apply-to-list, export and settings.
#include "analysis/AnalysisModel.h"
#include "analysis/AnalysisWindow.h"
#include "analysis/ComparisonTab.h"
#include "analysis/RowsAsPassColumns.h"
#include "analysis/WindowPlacement.h"
#include "charts/ChartPanel.h"
#include "charts/HeatmapGrid.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModelTester>

#include <algorithm>
#include <numeric>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The main list as a test states it: rows of seven texts and a parameter text.
class ScriptedSource final : public AnalysisSource {
public:
    QList<QStringList> rows; // pass, six figures, parameters
    std::optional<int> selected;
    QList<int> selections;
    int saves = 0;
    QList<std::vector<bool>> applied;
    QStringList descriptions;
    bool busy = false;
    std::function<void()> afterApply;

    SourceRows Rows() const
    {
        SourceRows out;
        for (const QStringList& row : rows) {
            out.pass.push_back(row[0]);
            for (int k = 0; k < 6; ++k)
                out.figures[std::size_t(k)].push_back(row[k + 1]);
            out.parameters.push_back(row[7]);
        }
        return out;
    }
    // The records of the rows as they stand; rows changed by the test are a new load.
    std::shared_ptr<const PassColumns> Records() const override
    {
        if (!records_ || madeOf_ != rows) {
            madeOf_ = rows;
            records_ = std::make_shared<RowsAsPassColumns>(Rows(), u","_s);
            listed.reset();
        }
        return records_;
    }
    // The records the list shows: every one in record order until a filter step.
    mutable std::optional<std::vector<std::uint32_t>> listed;
    std::vector<std::uint32_t> ListedRecords() const override
    {
        (void)Records();
        if (listed)
            return *listed;
        std::vector<std::uint32_t> all(std::size_t(rows.size()));
        std::iota(all.begin(), all.end(), 0u);
        return all;
    }
    int RowCount() const override { return int(ListedRecords().size()); }
    QString DecimalSeparator() const override { return u","_s; }
    bool Busy() const override { return busy; }
    // selected and selections are rows of the list (from 1), as a user sees them.
    std::optional<std::uint32_t> SelectedRecord() const override
    {
        const std::vector<std::uint32_t> shown = ListedRecords();
        if (!selected || *selected < 1 || std::size_t(*selected) > shown.size())
            return std::nullopt;
        return shown[std::size_t(*selected - 1)];
    }
    void SelectRecord(std::uint32_t record) override
    {
        const std::vector<std::uint32_t> shown = ListedRecords();
        const auto at = std::find(shown.begin(), shown.end(), record);
        if (at == shown.end())
            return;
        selected = int(at - shown.begin()) + 1;
        selections.append(*selected);
    }
    void SaveSelectedRow() override { ++saves; }
    void ApplyFilterToRecords(const std::vector<bool>& keep, const QString& description) override
    {
        applied.append(keep);
        descriptions.append(description);
        std::vector<std::uint32_t> kept;
        for (const std::uint32_t record : ListedRecords()) {
            if (record < keep.size() && keep[record])
                kept.push_back(record);
        }
        listed = kept;
        if (afterApply)
            afterApply();
    }
    // The row-based calls the window no longer makes.
    QStringList LevelLines() const override
    {
        QStringList lines;
        for (qsizetype i = 0; i < descriptions.size(); ++i)
            lines.append(u"%1: %2"_s.arg(i + 1).arg(descriptions[i]));
        return lines;
    }

private:
    mutable QList<QStringList> madeOf_;
    mutable std::shared_ptr<const PassColumns> records_;
};

// Many passes with many inputs: more rows and columns than any window shows at once.
QList<QStringList> WideRows(int passes = 200, int inputs = 30)
{
    QList<QStringList> rows;
    for (int i = 1; i <= passes; ++i) {
        QStringList pieces;
        for (int k = 0; k < inputs; ++k)
            pieces.append(u"Параметр%1=%2"_s.arg(k).arg((i * (k + 3)) % 11));
        rows.append({QString::number(i), QString::number((i * 37) % 101) + u",25"_s,
                     QString::number(i), u"1,5"_s, u"2,5"_s, u"100"_s, u"3,5"_s,
                     pieces.join(u"; "_s)});
    }
    return rows;
}

QList<QStringList> SampleRows()
{
    QList<QStringList> rows;
    for (int i = 1; i <= 10; ++i) {
        rows.append({QString::number(i), QString::number(i * 100 - 300) + u",5"_s,
                     QString::number(10 * i), u"1,2"_s, u"3,4"_s, QString::number(50 * i), u"5,5"_s,
                     u"ТейкПрофит=%1; Режим=%2; Магик=7"_s.arg(i * 10).arg(i % 2 ? u"тренд"_s
                                                                                 : u"флэт"_s)});
    }
    return rows;
}

// A grid of two inputs, Stop 10/20/30 fastest and Take 1/2/3, one pass each; the fixture
// report_compare_other_period.htm holds the same grid over another period, with other pass
// numbers and without Stop=30, Take=3.
const double GridProfits[9] = {50, -20, 80, 10, 60, 30, -40, 90, 70};

QList<QStringList> GridRows()
{
    QList<QStringList> rows;
    for (int i = 1; i <= 9; ++i) {
        rows.append(
            {QString::number(i), QString::number(GridProfits[i - 1]) + u",00"_s,
             QString::number(10 + i), u"1,5"_s, u"2,5"_s, u"100"_s, u"3,5"_s,
             u"Stop=%1; Take=%2; Magic=7"_s.arg(10 * (1 + (i - 1) % 3)).arg(1 + (i - 1) / 3)});
    }
    return rows;
}

std::vector<double> ColumnValues(const AnalysisTable& table, const QString& name)
{
    const int column = table.ColumnNamed(name);
    if (column < 0)
        return {};
    std::vector<double> values;
    for (int r = 0; r < table.RowCount(); ++r)
        values.push_back(table.Number(r, column));
    return values;
}

// The same over the rows the main list shows, in the table's own order.
std::vector<double> ListedValues(const AnalysisTable& table, const QString& name)
{
    const int column = table.ColumnNamed(name);
    if (column < 0)
        return {};
    std::vector<double> values;
    for (const int r : table.ListedRows())
        values.push_back(table.Number(r, column));
    return values;
}

bool SameValues(const std::vector<double>& a, const std::vector<double>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double x, double y) {
        return (std::isnan(x) && std::isnan(y)) || x == y;
    });
}

} // namespace

class TestAnalysisWindow : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QStringList warnings_;
    test::FakeCommonDialog dialog_;

    QString settingsPath() const { return QDir(folder_.path()).filePath(u"settings.ini"_s); }

    std::unique_ptr<AnalysisWindow> makeWindow(ScriptedSource& source, int backgroundFrom = 50'000)
    {
        AnalysisWindowServices services;
        services.backgroundFrom = backgroundFrom;
        services.settings = [this] {
            return std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
        };
        services.dialog = &dialog_;
        services.showWarning = [this](const QString& message) { warnings_.append(message); };
        return std::make_unique<AnalysisWindow>(source, std::move(services));
    }

    static void chooseColumn(AnalysisWindow& window, const QString& name)
    {
        const int index = window.ColumnChoice()->findData(name);
        QVERIFY(index >= 0);
        window.ColumnChoice()->setCurrentIndex(index);
    }

    static void typeBound(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

private slots:
    void init() { warnings_.clear(); }

    void modelKeepsItsContract()
    {
        InputParser parser;
        ScriptedSource source;
        source.rows = SampleRows();
        AnalysisTable table(source.Rows(), u",", parser);
        AnalysisTable other;
        RowQuery query;
        query.SetTable(&table);
        AnalysisModel model(query);
        StatisticsModel statistics(query);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester footerTester(
            &statistics, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 10);
        model.Change([&] { query.SetRange({u"ТейкПрофит"_s, 30.0, 60.0}); });
        QCOMPARE(model.rowCount(), 4);
        model.Change([&] { query.ClickSort(AnalysisTable::ProfitColumn, false); });
        model.Change([&] { query.ClickSort(AnalysisTable::ProfitColumn, false); });
        QCOMPARE(model.data(model.index(0, 0)).toString(), u"6"_s);
        QCOMPARE(model.StorageRow(0), 5);
        QCOMPARE(model.ModelRow(0), -1);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"Прибыль ▼"_s);
        model.Change([&] { query.SetTable(&other); });
        QCOMPARE(model.rowCount(), 0);
        statistics.Reset();
    }

    void greysConstantInputsAtTheEnd()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        const AnalysisTable& table = window->Table();
        const int last = table.ColumnCount() - 1;
        QCOMPARE(table.Column(last).name, u"Магик"_s);
        QVERIFY(window->Model().headerData(last, Qt::Horizontal, Qt::ForegroundRole).isValid());
        QVERIFY(window->Model().data(window->Model().index(0, last), Qt::ForegroundRole).isValid());
        QVERIFY(!window->Model().data(window->Model().index(0, 1), Qt::ForegroundRole).isValid());
    }

    void stripNarrowsCountsAndDescribes()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        QCOMPARE(window->CountLabel()->text(), u"показано 10 из 10"_s);
        chooseColumn(*window, u"ТейкПрофит"_s);
        typeBound(window->FromEdit(), u"20"_s);
        typeBound(window->ToEdit(), u"50"_s);
        QCOMPARE(window->CountLabel()->text(), u"показано 4 из 10"_s);
        chooseColumn(*window, AnalysisTable::RecoveryFactorCaption());
        QVERIFY(window->FromEdit()->text().isEmpty());
        typeBound(window->FromEdit(), u"0,3"_s);
        // Recovery: (100i - 300 + 0.5 sign) / 50i >= 0.3 from pass 4 on.
        QCOMPARE(window->CountLabel()->text(), u"показано 2 из 10"_s);
        QCOMPARE(window->ConditionsLabel()->text(),
                 u"Условия: ТейкПрофит 20…50, Фактор восстановления ≥ 0,3"_s);
        // The footer follows: the minimum profit and the median of trades over passes 4 and 5.
        QCOMPARE(window->FooterView()->model()->index(0, 1).data().toString(), u"100,50"_s);
        QCOMPARE(window->FooterView()->model()->index(3, 2).data().toString(), u"45"_s);
        // Back on the first column, its bounds come back into the edits.
        chooseColumn(*window, u"ТейкПрофит"_s);
        QCOMPARE(window->FromEdit()->text(), u"20"_s);
        QCOMPARE(window->ToEdit()->text(), u"50"_s);
        // A bound that is no number is said and left out.
        typeBound(window->ToEdit(), u"5x"_s);
        QVERIFY(window->findChild<QLabel*>(u"boundError"_s)->text().contains(u"не число"_s));
        // ТейкПрофит >= 20 and the recovery factor: passes 4 to 10.
        QCOMPARE(window->CountLabel()->text(), u"показано 7 из 10"_s);
    }

    void textColumnTakesOneOf()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        window->Query().SetOneOf({u"Режим"_s, {u"флэт"_s}});
        window->ConditionsChanged();
        QCOMPARE(window->CountLabel()->text(), u"показано 5 из 10"_s);
        chooseColumn(*window, u"Режим"_s);
        QVERIFY(window->FromEdit()->isHidden());
    }

    void followsTheMainListAndItsSelection()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        window->Query().SetRange({u"ТейкПрофит"_s, 50.0, std::nullopt});
        window->ConditionsChanged();
        QCOMPARE(window->CountLabel()->text(), u"показано 6 из 10"_s);
        // The main list narrowed to three rows: the condition stays, the table follows.
        source.rows = source.rows.mid(3, 3); // passes 4, 5, 6
        window->SourceChanged();
        QCOMPARE(window->CountLabel()->text(), u"показано 2 из 3"_s);
        // Selecting in the main list selects here, and the other way round.
        source.selected = 3;
        window->SourceSelectionChanged();
        QCOMPARE(window->SelectedStorageRow(), 2);
        QVERIFY(source.selections.isEmpty()); // no echo back
        window->TableView()->selectionModel()->setCurrentIndex(window->Model().index(0, 0),
                                                               QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
        QCOMPARE(source.selections, QList<int>{2});
        // A pass hidden by the conditions has nothing selected here.
        source.selected = 1;
        window->SourceSelectionChanged();
        QCOMPARE(window->SelectedStorageRow(), -1);
        // While the main window is busy, nothing is read.
        source.busy = true;
        source.rows.clear();
        window->SourceChanged();
        QCOMPARE(window->Table().RowCount(), 3);
    }

    void sortsByHeaderClicks()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        window->show();
        QHeaderView* header = window->TableView()->horizontalHeader();
        const auto click = [&](int section, Qt::KeyboardModifiers modifiers) {
            const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
        };
        click(AnalysisTable::ProfitColumn, {});
        click(AnalysisTable::ProfitColumn, {});
        QCOMPARE(window->Model().data(window->Model().index(0, 0)).toString(), u"10"_s);
        const int mode = window->Table().ColumnNamed(u"Режим"_s);
        click(mode, {});
        click(AnalysisTable::ProfitColumn, Qt::ShiftModifier);
        QCOMPARE(window->Query().SortKeys().size(), 2u);
        // Режим "тренд" (odd passes) before "флэт", then profit ascending: pass 1 first, 9 last
        // of them.
        QCOMPARE(window->Model().data(window->Model().index(0, 0)).toString(), u"1"_s);
        QCOMPARE(window->Model().data(window->Model().index(4, 0)).toString(), u"9"_s);
    }

    void appliesConditionsAsOneLevel()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        QVERIFY(!window->ApplyButton()->isEnabled());
        source.afterApply = [&] { window->SourceChanged(); };
        window->Query().SetRange({u"ТейкПрофит"_s, 20.0, 50.0});
        window->Query().SetRange({u"Всего сделок"_s, 40.0, std::nullopt});
        window->ConditionsChanged();
        QVERIFY(window->ApplyButton()->isEnabled());
        window->ApplyButton()->click();
        QCOMPARE(source.applied.size(), 1);
        QCOMPARE(source.applied[0], (std::vector<bool>{false, false, false, true, true, false,
                                                       false, false, false, false}));
        QCOMPARE(source.descriptions, QStringList{u"ТейкПрофит 20…50, Всего сделок ≥ 40"_s});
        QVERIFY(!window->Query().HasConditions());
        QCOMPARE(window->CountLabel()->text(), u"показано 2 из 2"_s);
        QVERIFY(window->ShownLevelLines().join(u'\n').contains(
            u"1: ТейкПрофит 20…50, Всего сделок ≥ 40"_s));
        QVERIFY(!window->ApplyButton()->isEnabled());
    }

    // A report added on "Сравнение" puts its figures beside the window's passes as columns of
    // the table, joined by the inputs' values: conditions, sort, charts, the stability score and
    // "Применить к списку" take them; they come back after a rebuild and go with the reports.
    void comparisonColumnsAreColumnsOfTheTable()
    {
        ScriptedSource source;
        source.rows = GridRows();
        const auto window = makeWindow(source);
        source.afterApply = [&] { window->SourceChanged(); };
        auto* comparison = window->findChild<ComparisonTab*>();
        QVERIFY(comparison);
        QCOMPARE(window->Table().ColumnNamed(u"Прибыль: минимум"_s), -1);
        dialog_.answers = {test::DataPath(u"report_compare_other_period.htm"_s)};
        comparison->AddButton()->click();
        QVERIFY2(warnings_.isEmpty(), qPrintable(warnings_.join(u"|"_s)));

        const AnalysisTable& table = window->Table();
        QCOMPARE(table.RowCount(), 9);
        // Report 1 is the table itself: no "[1]" columns beside its own.
        QCOMPARE(table.ColumnNamed(u"Проход [1]"_s), -1);
        QCOMPARE(table.ColumnNamed(u"Прибыль [1]"_s), -1);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(SameValues(ColumnValues(table, u"Проход [2]"_s),
                           {104, 102, 106, 108, 101, 107, 105, 103, nan}));
        QVERIFY(SameValues(ColumnValues(table, u"Прибыль [2]"_s),
                           {30, 10, -60, 40, 20, 50, -10, 100, nan}));
        QVERIFY(SameValues(ColumnValues(table, u"Отчётов"_s), {2, 2, 2, 2, 2, 2, 2, 2, 1}));
        QVERIFY(
            SameValues(ColumnValues(table, u"Прибыльных отчётов"_s), {2, 1, 1, 2, 2, 2, 0, 2, 1}));
        const std::vector<double> minimum{30, -20, -60, 10, 20, 30, -40, 90, 70};
        QVERIFY(SameValues(ColumnValues(table, u"Прибыль: минимум"_s), minimum));
        // Counts stay whole in the footer as in the table.
        const QString fewestReports = window->FooterView()
                                          ->model()
                                          ->index(0, table.ColumnNamed(u"Отчётов"_s))
                                          .data()
                                          .toString();
        QVERIFY2(!fewestReports.isEmpty() && !fewestReports.contains(u','),
                 qPrintable(fewestReports));
        QVERIFY(SameValues(ColumnValues(table, u"Прибыль: среднее"_s),
                           {40, -5, 10, 25, 40, 40, -25, 95, 70}));
        const int minimumColumn = table.ColumnNamed(u"Прибыль: минимум"_s);
        QCOMPARE(window->Model().headerData(minimumColumn, Qt::Horizontal).toString(),
                 u"Прибыль: минимум"_s);
        QVERIFY(window->ColumnChoice()->findData(u"Прибыль: минимум"_s) >= 0);

        // The heatmap of the worst case: Stop=30, Take=1 lost 60 over the other period.
        const std::vector<ChartColumnRef> charts = window->ChartColumns();
        const auto chart = [&](const QString& name) {
            const auto found =
                std::find_if(charts.begin(), charts.end(),
                             [&](const ChartColumnRef& c) { return c.name == name; });
            return found == charts.end() ? -1 : int(found - charts.begin());
        };
        QVERIFY(chart(u"Прибыль: минимум"_s) >= 0);
        const HeatmapGrid grid =
            BuildHeatmap(*charts[std::size_t(chart(u"Stop"_s))].values,
                         *charts[std::size_t(chart(u"Take"_s))].values,
                         *charts[std::size_t(chart(u"Прибыль: минимум"_s))].values,
                         window->ShownRows(), Fold::Maximum);
        QCOMPARE(grid.Value(grid.x.PositionOf(30), grid.y.PositionOf(1)), -60.0);
        QCOMPARE(grid.Value(grid.x.PositionOf(20), grid.y.PositionOf(3)), 90.0);
        QCOMPARE(grid.minimum, -60.0);

        // The stability score of the worst case.
        window->StabilityFigureChanged(chart(u"Прибыль: минимум"_s));
        const int score = table.StabilityColumn();
        QTRY_VERIFY(window->Table().Column(score).tip.contains(u"«Прибыль: минимум»"_s));
        AnalysisTable::StabilityInput input;
        input.inputs.emplace_back(ColumnValues(window->Table(), u"Stop"_s));
        input.inputs.emplace_back(ColumnValues(window->Table(), u"Take"_s));
        input.figure = minimum;
        input.profit = ColumnValues(window->Table(), u"Прибыль"_s);
        input.rows = window->Table().ListedRows();
        QVERIFY(SameValues(window->Table().Column(score).numbers,
                           AnalysisTable::MakeStability(input).score));

        // A condition on the worst case narrows the rows, and the list keeps exactly those.
        chooseColumn(*window, u"Прибыль: минимум"_s);
        typeBound(window->FromEdit(), u"20"_s);
        QCOMPARE(window->CountLabel()->text(), u"показано 5 из 9"_s);
        window->ApplyButton()->click();
        QCOMPARE(source.applied.size(), 1);
        QCOMPARE(source.applied[0],
                 (std::vector<bool>{true, false, false, false, true, true, false, true, true}));
        QCOMPARE(source.descriptions, QStringList{u"Прибыль: минимум ≥ 20"_s});

        // The table of the narrowed list has the columns again, and they sort.
        QCOMPARE(window->Table().ListedCount(), 5);
        QVERIFY(
            SameValues(ListedValues(window->Table(), u"Прибыль: минимум"_s), {30, 20, 30, 90, 70}));
        QVERIFY(
            SameValues(ListedValues(window->Table(), u"Проход [2]"_s), {104, 101, 107, 103, nan}));
        window->Query().ClickSort(window->Table().ColumnNamed(u"Прибыль: минимум"_s), false);
        window->ConditionsChanged();
        QCOMPARE(window->Model().data(window->Model().index(0, 0)).toString(), u"5"_s);

        // A load of other inputs keeps the reports but cannot compare them: no columns, and
        // the tab says why; the same grid again brings the columns back.
        const QList<QStringList> gridRows = source.rows;
        source.rows = SampleRows();
        window->SourceChanged();
        QCOMPARE(window->Table().ColumnNamed(u"Прибыль: минимум"_s), -1);
        QVERIFY(comparison->findChild<QLabel*>(u"comparisonInfo"_s)
                    ->text()
                    .contains(u"разные входы"_s));
        source.rows = gridRows;
        window->SourceChanged();
        QVERIFY(SameValues(ColumnValues(window->Table(), u"Прибыль: минимум"_s), minimum));

        // Without the reports the columns go, and conditions on them with them.
        window->Query().SetRange({u"Прибыль: минимум"_s, 25.0, std::nullopt});
        window->ConditionsChanged();
        QCOMPARE(window->CountLabel()->text(), u"показано 4 из 9"_s);
        comparison->RemoveButton()->click();
        QCOMPARE(window->Table().ColumnNamed(u"Прибыль: минимум"_s), -1);
        QCOMPARE(window->Table().ColumnNamed(u"Проход [2]"_s), -1);
        QVERIFY(!window->Query().HasConditions());
        QCOMPARE(window->CountLabel()->text(), u"показано 9 из 9"_s);
        QCOMPARE(window->ColumnChoice()->findData(u"Прибыль: минимум"_s), -1);
    }

    void frontOfTheOtherConditionsBecomesALevel()
    {
        // Drawdown % is the same in every pass: the front is the best profit of what is shown.
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        source.afterApply = [&] { window->SourceChanged(); };
        const int front = window->Table().FrontColumn();
        QCOMPARE(window->Table().Number(9, front), 1.0);
        QCOMPARE(window->Table().Number(0, front), 10.0);
        chooseColumn(*window, u"ТейкПрофит"_s);
        typeBound(window->ToEdit(), u"50"_s);
        QCOMPARE(window->Table().Number(4, front), 1.0);
        QVERIFY(window->Table().Empty(9, front)); // not among the rows ranked
        chooseColumn(*window, u"Фронт"_s);
        typeBound(window->ToEdit(), u"1"_s);
        QCOMPARE(window->CountLabel()->text(), u"показано 1 из 10"_s);
        QCOMPARE(window->ConditionsLabel()->text(), u"Условия: ТейкПрофит ≤ 50, Фронт ≤ 1"_s);
        window->ApplyButton()->click();
        QCOMPARE(source.applied.size(), 1);
        QCOMPARE(source.applied[0], (std::vector<bool>{false, false, false, false, true, false,
                                                       false, false, false, false}));
        QCOMPARE(source.descriptions, QStringList{u"ТейкПрофит ≤ 50, Фронт ≤ 1"_s});
        // The one pass left (record 4) is the front of the list now.
        QCOMPARE(window->Table().Number(4, window->Table().FrontColumn()), 1.0);
    }

    // A filter step, a step back and a sort of the main list keep the table: the listed rows
    // change, the table's own order stays, the selection follows the pass.
    void followsTheListWithoutRebuilding()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        const AnalysisTable* table = &window->Table();
        const auto passes = [&] {
            QStringList shown;
            for (const int row : window->ShownRows())
                shown.append(window->Table().Text(row, AnalysisTable::PassColumn, u","));
            return shown.join(u' ');
        };
        QCOMPARE(passes(), u"1 2 3 4 5 6 7 8 9 10"_s);
        // A filter step: passes 9, 2, 5 and 7 stay, the list ordered its own way.
        source.listed = std::vector<std::uint32_t>{8, 1, 4, 6};
        window->SourceChanged();
        QCOMPARE(&window->Table(), table);
        QCOMPARE(passes(), u"2 5 7 9"_s);
        QCOMPARE(window->CountLabel()->text(), u"показано 4 из 4"_s);
        QCOMPARE(window->Table().RowCount(), 10);
        // The list sorted the other way round: nothing changes here but the selection, by pass.
        source.listed = std::vector<std::uint32_t>{6, 4, 1, 8};
        window->SourceReordered();
        source.selected = 1; // the list's first row: pass 7
        window->SourceSelectionChanged();
        QCOMPARE(passes(), u"2 5 7 9"_s);
        QCOMPARE(window->SelectedStorageRow(), 6);
        // A step back: the passes come back to their places, the new ones after them.
        source.listed = std::vector<std::uint32_t>{9, 6, 4, 1, 8, 0};
        window->SourceChanged();
        QCOMPARE(&window->Table(), table);
        QCOMPARE(passes(), u"1 2 5 7 9 10"_s);
        // The statistics and the front are of the listed passes only.
        QCOMPARE(window->Query().Statistics()[AnalysisTable::PassColumn].count, 6);
        QCOMPARE(window->Query().Statistics()[AnalysisTable::PassColumn].max, 10.0);
        QVERIFY(window->Table().Empty(2, window->Table().FrontColumn())); // pass 3: not listed
        // "Применить к списку" keeps records among the listed only.
        window->Query().SetRange({u"ТейкПрофит"_s, std::nullopt, 50.0});
        window->ConditionsChanged();
        QCOMPARE(passes(), u"1 2 5"_s);
        window->ApplyToList();
        QCOMPARE(source.applied.size(), 1);
        QCOMPARE(source.applied[0], (std::vector<bool>{true, true, false, false, true, false, false,
                                                       false, false, false}));
        QCOMPARE(&window->Table(), table);
        QCOMPARE(passes(), u"1 2 5"_s);
        QCOMPARE(window->CountLabel()->text(), u"показано 3 из 3"_s);
        // A new load: a table of its own, in the order the list has then.
        source.rows = SampleRows().mid(0, 4);
        (void)source.Records();
        source.listed = std::vector<std::uint32_t>{3, 0, 2, 1};
        window->SourceChanged();
        QCOMPARE(window->Table().RowCount(), 4);
        QCOMPARE(passes(), u"4 1 3 2"_s);
    }

    // The window opened again over the same list, or a list step that keeps the same passes,
    // leaves the rows shown alone: the charts and tabs that follow them are not made again
    // (a million rows' charts take a second of the window's thread).
    void aListThatStaysTheSameAnnouncesNoNewRows()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        QSignalSpy shownChanged(window.get(), &AnalysisWindow::ShownRowsChanged);
        window->SourceChanged();
        QCOMPARE(shownChanged.count(), 0);
        source.listed = std::vector<std::uint32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
        window->SourceChanged();
        QCOMPARE(shownChanged.count(), 0);
        QCOMPARE(window->CountLabel()->text(), u"показано 10 из 10"_s);
        source.listed = std::vector<std::uint32_t>{8, 1};
        window->SourceChanged();
        QCOMPARE(shownChanged.count(), 1);
        QCOMPARE(window->CountLabel()->text(), u"показано 2 из 2"_s);
    }

    // A large table is built off the window's thread behind a busy bar; the window takes no
    // input meanwhile, and a CSV of many rows is written the same way.
    void buildsAndExportsOffTheThread()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source, 0);
        window->show();
        QVERIFY(window->Working());
        auto* bar = window->findChild<QWidget*>(u"work"_s);
        auto* caption = window->findChild<QLabel*>(u"workCaption"_s);
        QVERIFY(bar && caption);
        QVERIFY(bar->isVisible());
        QCOMPARE(caption->text(), u"Таблица строится: 10 проходов…"_s);
        QVERIFY(!window->TableView()->isEnabled());
        QTRY_VERIFY(!window->Working());
        QVERIFY(!bar->isVisible());
        QVERIFY(window->TableView()->isEnabled());
        QCOMPARE(window->Table().RowCount(), 10);
        QCOMPARE(window->CountLabel()->text(), u"показано 10 из 10"_s);

        // The score first, so that the file and the table agree.
        QTRY_VERIFY(!window->Table().Empty(0, window->Table().StabilityColumn()));
        const QString path = QDir(folder_.path()).filePath(u"всё.csv"_s);
        dialog_.answers = {path};
        QSignalSpy finished(window.get(), &AnalysisWindow::ExportFinished);
        window->ExportCsvThroughDialog(CsvForm::SemicolonComma);
        QVERIFY(window->Working());
        QVERIFY(finished.wait(5000) || finished.size() == 1);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toString(), QString());
        QCOMPARE(test::ReadFileBytes(path), CsvBytes(window->Query(), CsvForm::SemicolonComma));
        QVERIFY(!window->Working());
        // A file that cannot be written: the reason is told, nothing is left.
        const QString bad = QDir(folder_.path()).filePath(u"нет такой папки/всё.csv"_s);
        dialog_.answers = {bad};
        window->ExportCsvThroughDialog(CsvForm::CommaPoint);
        QVERIFY(finished.wait(5000) || finished.size() == 2);
        QVERIFY(!finished[1][0].toString().isEmpty());
        QCOMPARE(warnings_.size(), 1);
        QVERIFY(warnings_[0].startsWith(u"Не удалось записать файл CSV"_s));
        QVERIFY(!QFile::exists(bad));
    }

    void exportsThroughTheDialogAndSaysWhatFailed()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        const QString path = QDir(folder_.path()).filePath(u"анализ.csv"_s);
        dialog_.answers = {path};
        window->ExportCsvThroughDialog(CsvForm::SemicolonComma);
        QCOMPARE(dialog_.shownKinds.last(), u"save"_s);
        const QByteArray first = test::ReadFileBytes(path);
        QVERIFY(first.startsWith("\xEF\xBB\xBF\xD0\x9F")); // BOM, then "П" of "Проход"
        QCOMPARE(first.count("\r\n"), 11);
        // Cancel writes nothing.
        dialog_.answers = {QString()};
        window->ExportCsvThroughDialog(CsvForm::CommaPoint);
        QVERIFY(warnings_.isEmpty());
        // A path that cannot be written: a message with the reason; the earlier file stays whole.
        dialog_.answers = {QDir(folder_.path()).filePath(u"нет такой папки/анализ.csv"_s)};
        window->ExportCsvThroughDialog(CsvForm::CommaPoint);
        QCOMPARE(warnings_.size(), 1);
        QVERIFY(warnings_[0].startsWith(u"Не удалось записать файл CSV"_s));
        QCOMPARE(test::ReadFileBytes(path), first);
    }

    void copiesSelectedRowsAndSavesTheRowsSet()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        window->show();
        // Straight through the selection model: selectRow() reads the keyboard's modifiers.
        window->TableView()->selectionModel()->setCurrentIndex(window->Model().index(1, 0),
                                                               QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
        window->TableView()->setFocus();
        QTest::keyClick(window->TableView(), Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.startsWith(u"Проход\tПрибыль"_s));
        QCOMPARE(copied.count(u'\n'), 2);
        QVERIFY(copied.split(u'\n')[1].startsWith(u"2\t-100,50\t20\t"_s));
        window->SaveSetOfRow(4);
        QCOMPARE(source.selected, std::optional<int>(5));
        QCOMPARE(source.saves, 1);
    }

    void remembersLayoutInItsOwnSettings()
    {
        QFile::remove(settingsPath());
        ScriptedSource source;
        source.rows = SampleRows();
        {
            const auto window = makeWindow(source);
            window->resize(777, 555);
            window->TableView()->setColumnWidth(AnalysisTable::ProfitColumn, 151);
        }
        QVERIFY(QFile::exists(settingsPath()));
        const auto window = makeWindow(source);
        QCOMPARE(window->size(), QSize(777, 555));
        QCOMPARE(window->TableView()->columnWidth(AnalysisTable::ProfitColumn), 151);
    }

    void aThousandInputsAndNoInputsGiveDefinedTables()
    {
        ScriptedSource source;
        for (int i = 1; i <= 300; ++i) {
            QStringList pieces;
            for (int k = 0; k < 1000; ++k)
                pieces.append(u"P%1=%2"_s.arg(k).arg((i * (k + 1)) % 7));
            source.rows.append({QString::number(i), u"1"_s, u"1"_s, u"1"_s, u"1"_s, u"1"_s, u"1"_s,
                                pieces.join(u"; "_s)});
        }
        const auto window = makeWindow(source);
        // The figures, the inputs, three derived figures, the four stability columns, the front.
        QCOMPARE(window->Table().ColumnCount(), 7 + 1000 + 3 + 4 + 1);
        window->show();
        QApplication::processEvents();
        window->Query().SetRange({u"P999"_s, 3.0, 3.0});
        window->ConditionsChanged();
        QVERIFY(!window->ShownRows().empty());

        // A report without inputs: the fixed columns only, every condition strip still works.
        for (QStringList& row : source.rows)
            row[7] = QString();
        window->SourceChanged();
        QCOMPARE(window->Table().ColumnCount(), 11);
        QCOMPARE(window->CountLabel()->text(), u"показано 300 из 300"_s);
    }

    void offersWhatTheChartsNeed()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        const std::vector<ChartColumnRef> columns = window->ChartColumns();
        const int profit = window->ProfitChartColumn();
        QCOMPARE(columns[std::size_t(profit)].name, u"Прибыль"_s);
        QCOMPARE(columns[std::size_t(profit)].values->size(), 10u);
        int take = -1;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].name == u"ТейкПрофит"_s)
                take = int(i);
        }
        QVERIFY(take >= 0 && columns[std::size_t(take)].isInput);
        window->SetCellConditions(take, 30.0, -1, 0);
        QCOMPARE(window->ShownRows(), std::vector<int>{2});
        window->ActivateRow(2);
        QCOMPARE(window->SelectedStorageRow(), 2);
        QCOMPARE(source.selected, std::optional<int>(3));
        // The charts sit in their pane, under the table.
        QVERIFY(!window->ChartsPane()->isHidden());
        QVERIFY(window->Charts());
    }

    // Made off the window's thread (here for any number of rows), the charts follow the rows
    // shown once they are done; the score's arrival makes again only a chart that shows it.
    void chartsFollowOffTheThreadOnlyWhatChanged()
    {
        ScriptedSource source;
        source.rows = GridRows();
        const auto window = makeWindow(source, 0);
        QTRY_VERIFY(!window->Working());
        const int score = window->Table().StabilityColumn();
        QVERIFY(score >= 0);
        QTRY_VERIFY(!window->Table().Empty(0, score));
        QTRY_VERIFY(!window->ChartsWorking());
        ChartPanel* charts = window->Charts();
        const auto passes = [charts] {
            const std::vector<int>& cells = charts->Heatmap().passes;
            return std::accumulate(cells.begin(), cells.end(), 0);
        };
        QCOMPARE(passes(), 9);
        const std::vector<ChartColumnRef> columns = window->ChartColumns();
        const auto chart = [&](const QString& name) {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                if (columns[i].name == name)
                    return int(i);
            }
            return -1;
        };
        QSignalSpy installed(charts, &ChartPanel::ChartInstalled);
        window->SetCellConditions(chart(u"Stop"_s), 20.0, -1, 0);
        QVERIFY(window->ChartsWorking());
        QTRY_VERIFY(!window->ChartsWorking());
        QCOMPARE(passes(), 3);
        QCOMPARE(installed.size(), 3);

        // The score of another figure, which no chart shows: no chart is made again.
        const double byProfit = window->Table().Number(2, score);
        window->StabilityFigureChanged(chart(u"Всего сделок"_s));
        QTRY_VERIFY(window->Table().Number(2, score) != byProfit);
        QTRY_VERIFY(!window->ChartsWorking());
        QCOMPARE(installed.size(), 3);

        // On the scatter the score's arrival redraws the scatter, and it alone.
        auto* scatterY = charts->findChild<QComboBox*>(u"scatterY"_s);
        scatterY->setCurrentIndex(scatterY->findText(AnalysisTable::StabilityCaption()));
        emit scatterY->activated(scatterY->currentIndex());
        QTRY_VERIFY(!window->ChartsWorking());
        QCOMPARE(installed.size(), 4);
        window->StabilityFigureChanged(chart(u"Прибыль"_s));
        QTRY_COMPARE(window->Table().Number(2, score), byProfit);
        QTRY_VERIFY(!window->ChartsWorking());
        QCOMPARE(installed.size(), 5);
        QCOMPARE(installed[4][0].toInt(), int(ChartPanel::ScatterTab));
    }

    void stabilityColumnsFollowTheChartsFigure()
    {
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        const int score = window->Table().StabilityColumn();
        QVERIFY(score >= 0);
        // Made off the window's thread: the column fills in a moment after the table.
        QTRY_VERIFY(!window->Table().Empty(0, score));
        const double byProfit = window->Table().Number(0, score);
        const std::vector<ChartColumnRef> columns = window->ChartColumns();
        int trades = -1;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].name == u"Всего сделок"_s)
                trades = int(i);
        }
        QVERIFY(trades >= 0);
        window->StabilityFigureChanged(trades);
        QTRY_VERIFY(window->Table().Number(0, score) != byProfit);
    }
    void defaultLayoutFitsALowScreen()
    {
        QFile::remove(settingsPath());
        ScriptedSource source;
        source.rows = WideRows();
        const auto window = makeWindow(source);
        // With a window manager's frame and a desktop panel, on a 1280 x 720 screen.
        QVERIFY(window->width() <= 1240);
        QVERIFY(window->height() <= 640);
        const QSize least = window->minimumSizeHint();
        QVERIFY2(least.width() <= 1240 && least.height() <= 640,
                 qPrintable(u"%1 x %2"_s.arg(least.width()).arg(least.height())));
        // The table and the charts share the window through a splitter that is remembered.
        auto* splitter = window->findChild<QSplitter*>(u"splitter"_s);
        QVERIFY(splitter);
        QCOMPARE(splitter->count(), 2);
        QVERIFY(splitter->widget(0)->isAncestorOf(window->TableView()));
        QVERIFY(splitter->widget(1)->isAncestorOf(window->Charts()));
        window->show();
        splitter->setSizes({300, 700});
        QApplication::processEvents();
        const QList<int> chosen = splitter->sizes();
        window->close();
        const auto again = makeWindow(source);
        again->show();
        QApplication::processEvents();
        QCOMPARE(again->findChild<QSplitter*>(u"splitter"_s)->sizes(), chosen);
    }

    void placeNoScreenReachesComesBack_data()
    {
        QTest::addColumn<QRect>("remembered");
        QTest::addColumn<QRect>("placed");
        QTest::addRow("on the screen") << QRect(10, 20, 1000, 600) << QRect(10, 20, 1000, 600);
        QTest::addRow("partly off, title bar reachable")
            << QRect(900, 500, 1000, 600) << QRect(900, 500, 1000, 600);
        QTest::addRow("on the second screen")
            << QRect(1500, 300, 1000, 600) << QRect(1500, 300, 1000, 600);
        QTest::addRow("on a screen that is gone")
            << QRect(2020, 1210, 1240, 640) << QRect(20, 40, 1240, 640);
        QTest::addRow("title bar above the screen")
            << QRect(100, -500, 800, 600) << QRect(240, 60, 800, 600);
        QTest::addRow("larger than the screen, far away")
            << QRect(-5000, 4000, 1260, 940) << QRect(10, 0, 1260, 720);
    }

    void placeNoScreenReachesComesBack()
    {
        QFETCH(QRect, remembered);
        QFETCH(QRect, placed);
        const QList<QRect> screens{QRect(0, 0, 1280, 720), QRect(1280, 0, 1920, 1080)};
        QCOMPARE(ReachablePlace(remembered, screens), placed);

        // The window itself: remembered there, it opens where the user can reach it.
        QFile::remove(settingsPath());
        ScriptedSource source;
        source.rows = SampleRows();
        {
            const auto window = makeWindow(source);
            window->setGeometry(QRect(5000, 5000, 700, 500));
        }
        const auto window = makeWindow(source);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.intersects(window->geometry()),
                 qPrintable(u"%1, %2"_s.arg(window->x()).arg(window->y())));
    }

    void escapeAndControlWClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::addRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }

    void escapeAndControlWClose()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ScriptedSource source;
        source.rows = SampleRows();
        const auto window = makeWindow(source);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->TableView()->setFocus();
        QTest::keyClick(window->TableView(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!window->isVisible());
    }

    // More columns than the table shows: scrolled to the right end, as a user does.
    std::unique_ptr<AnalysisWindow> scrolledToTheRight(ScriptedSource& source)
    {
        source.rows = WideRows();
        auto window = makeWindow(source);
        window->resize(1000, 600);
        window->show();
        window->findChild<QSplitter*>(u"splitter"_s)->setSizes({450, 550});
        QApplication::processEvents();
        QScrollBar* across = window->TableView()->horizontalScrollBar();
        across->setValue(across->maximum());
        QApplication::processEvents();
        return window;
    }

    void headerClickKeepsTheColumnsInSight()
    {
        ScriptedSource source;
        const auto window = scrolledToTheRight(source);
        QTableView* view = window->TableView();
        QScrollBar* across = view->horizontalScrollBar();
        const int before = across->value();
        QVERIFY(before > 0);
        QHeaderView* header = view->horizontalHeader();
        const int section = header->logicalIndexAt(header->viewport()->width() - 40);
        QVERIFY(section > AnalysisTable::ProfitColumn);
        const QPoint at(header->viewport()->width() - 40, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(across->value(), before);
        // A second click on the same place hits the same column and turns its order.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        bool descending = false;
        QCOMPARE(window->Query().SortPlace(section, &descending), 1);
        QVERIFY(descending);
        // Selecting a pass from the main list brings its row, not the first column, into sight.
        source.selected = 150;
        window->SourceSelectionChanged();
        QCOMPARE(across->value(), before);
    }

    void newListOpensAtTheTop()
    {
        ScriptedSource source;
        source.rows = WideRows();
        source.selected = 120;
        const auto window = makeWindow(source);
        window->resize(1000, 600);
        window->show();
        QApplication::processEvents();
        window->SourceChanged();
        QApplication::processEvents();
        QCOMPARE(window->TableView()->verticalScrollBar()->value(), 0);
        QCOMPARE(window->TableView()->rowAt(0), 0);
        QCOMPARE(window->SelectedStorageRow(), 119);
    }

    void footerKeepsItsNamesAndColumnsInLine()
    {
        ScriptedSource source;
        const auto window = scrolledToTheRight(source);
        QTableView* view = window->TableView();
        QTableView* footer = window->FooterView();
        QHeaderView* names = footer->verticalHeader();
        QVERIFY(names->isVisible());
        QCOMPARE(footer->model()->headerData(0, Qt::Vertical).toString(), u"Минимум"_s);
        QCOMPARE(footer->model()->headerData(3, Qt::Vertical).toString(), u"Медиана"_s);
        QCOMPARE(names->width(), view->verticalHeader()->width());
        const int last = window->Table().ColumnCount() - 1;
        for (int c : {0, 1, last / 2, last - 1, last}) {
            const auto left = [&](QTableView* table) {
                return table->viewport()
                    ->mapTo(window.get(), QPoint(table->columnViewportPosition(c), 0))
                    .x();
            };
            QCOMPARE(left(footer), left(view));
        }
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::TestAnalysisWindow)
#include "tst_analysiswindow.moc"
