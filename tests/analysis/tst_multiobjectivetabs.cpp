// The tabs "Парето" and "Параллельные координаты" in the analysis window: where they sit, the
// objectives chosen there ranking the table, a click on a dot selecting the pass, a drag along an
// axis setting a condition and a click removing it, an axis moved by its name, and density bands
// above 20,000 passes.
#include "analysis/AnalysisWindow.h"
#include "analysis/MultiObjectiveTabs.h"
#include "analysis/ParallelCoordinatesTab.h"
#include "analysis/ParetoTab.h"
#include "analysis/RowsAsPassColumns.h"
#include "charts/ChartPanel.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Passes whose profit, drawdown % and inputs a test gives.
class Source final : public AnalysisSource {
public:
    SourceRows rows;
    std::optional<int> selected;

    // The records of the passes given so far; a pass added makes them a new load.
    std::shared_ptr<const PassColumns> Records() const override
    {
        if (!records_ || int(records_->RecordCount()) != rows.Count())
            records_ = std::make_shared<RowsAsPassColumns>(rows);
        return records_;
    }
    std::vector<std::uint32_t> ListedRecords() const override
    {
        std::vector<std::uint32_t> all(std::size_t(rows.Count()));
        std::iota(all.begin(), all.end(), 0u);
        return all;
    }
    int RowCount() const override { return rows.Count(); }
    QString DecimalSeparator() const override { return u"."_s; }
    bool Busy() const override { return false; }
    // selected is the list's row (from 1); the list shows every record in order.
    std::optional<std::uint32_t> SelectedRecord() const override
    {
        if (!selected || *selected < 1)
            return std::nullopt;
        return std::uint32_t(*selected - 1);
    }
    void SelectRecord(std::uint32_t record) override { selected = int(record) + 1; }
    void SaveSelectedRow() override {}
    QStringList LevelLines() const override { return {}; }

private:
    mutable std::shared_ptr<const PassColumns> records_;

public:
    void Add(double profit, double trades, double drawdownPercent, const QString& parameters)
    {
        rows.pass.push_back(QString::number(rows.Count() + 1));
        rows.figures[0].push_back(QString::number(profit));
        rows.figures[1].push_back(QString::number(trades));
        for (std::size_t k = 2; k < 5; ++k)
            rows.figures[k].push_back(u"1"_s);
        rows.figures[5].push_back(QString::number(drawdownPercent));
        rows.parameters.push_back(parameters);
    }
};

// Ten passes: A = 1..10, Mode up/down; profit rises with A, drawdown % falls then rises.
void FillSample(Source& source)
{
    for (int a = 1; a <= 10; ++a) {
        source.Add(100.0 * a, 20.0 + a, std::abs(a - 4) + 1.0,
                   u"A=%1; Mode=%2"_s.arg(a).arg(a % 2 ? u"up"_s : u"down"_s));
    }
}

} // namespace

class TestMultiObjectiveTabs : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;

    std::unique_ptr<AnalysisWindow> makeWindow(Source& source)
    {
        AnalysisWindowServices services;
        const QString ini = QDir(folder_.path()).filePath(u"settings.ini"_s);
        services.settings = [ini] {
            return std::make_unique<QSettings>(ini, QSettings::IniFormat);
        };
        services.showWarning = [](const QString&) {};
        auto window = std::make_unique<AnalysisWindow>(source, std::move(services));
        window->resize(1200, 1000);
        return window;
    }

    static QTabWidget* host(AnalysisWindow& window)
    {
        return window.Charts()->findChild<QTabWidget*>(u"chartTabs"_s);
    }
    static void showTab(AnalysisWindow& window, QWidget* tab)
    {
        host(window)->setCurrentWidget(tab);
        QApplication::processEvents();
    }

private slots:
    void tabsSitBesideTheCharts()
    {
        Source source;
        FillSample(source);
        const auto window = makeWindow(source);
        QTabWidget* tabs = host(*window);
        QVERIFY(tabs);
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i)
            names.append(tabs->tabText(i));
        QCOMPARE(names.mid(names.size() - 2),
                 (QStringList{u"Парето"_s, u"Параллельные координаты"_s}));
    }

    void objectivesChosenInTheTabRankTheTable()
    {
        Source source;
        FillSample(source);
        const auto window = makeWindow(source);
        auto* pareto = window->findChild<ParetoTab*>();
        QVERIFY(pareto);
        window->show();
        showTab(*window, pareto);
        const int front = window->Table().FrontColumn();
        // Profit up, drawdown % down: A = 4 (the least drawdown) to A = 10 (the best profit)
        // trade one for the other; A = 3, 2, 1 lie one front further each.
        QCOMPARE(window->Table().Number(3, front), 1.0);
        QCOMPARE(window->Table().Number(0, front), 4.0);
        QCOMPARE(pareto->Picture().frontOne, 7);
        // The second objective becomes the trades, fewer being better.
        auto* second = pareto->findChild<QComboBox*>(u"objective2"_s);
        second->setCurrentIndex(second->findData(u"Всего сделок"_s));
        emit second->activated(second->currentIndex());
        auto* direction = pareto->findChild<QComboBox*>(u"direction2"_s);
        QCOMPARE(direction->currentData().toBool(), false);
        QCOMPARE(window->Query().Objectives(),
                 (std::vector<ParetoObjective>{{u"Прибыль"_s, true}, {u"Всего сделок"_s, false}}));
        // Profit and trades rise together: every pass is on front 1.
        for (int r = 0; r < 10; ++r)
            QCOMPARE(window->Table().Number(r, front), 1.0);
        pareto->Redraw();
        QCOMPARE(pareto->Picture().frontOne, 10);
        QCOMPARE(pareto->Picture().frontLine.rows.size(), std::size_t(10));
    }

    void clickOnADotSelectsThePass()
    {
        Source source;
        FillSample(source);
        const auto window = makeWindow(source);
        auto* pareto = window->findChild<ParetoTab*>();
        window->show();
        showTab(*window, pareto);
        pareto->Redraw();
        pareto->Plot()->replot(QCustomPlot::rpImmediateRefresh);
        QCustomPlot* plot = pareto->Plot();
        // Pass 7: profit 700, drawdown % 4.
        const QPoint at(int(plot->xAxis->coordToPixel(700)), int(plot->yAxis->coordToPixel(4)));
        QTest::mouseClick(plot, Qt::LeftButton, {}, at);
        QCOMPARE(window->SelectedStorageRow(), 6);
        QCOMPARE(source.selected, std::optional<int>(7));
    }

    // With every analysis's tab beside the charts, the panel still leaves the table half of a
    // 1280-pixel screen: no tab's controls widen it, and the tab bar scrolls.
    void tabsLeaveTheTableItsShareOfALowScreen()
    {
        Source source;
        FillSample(source);
        const auto window = makeWindow(source);
        window->show();
        QVERIFY(window->Charts());
        QVERIFY(window->Charts()->minimumSizeHint().width() <= 720);
    }

    // "Сохранить изображение" saves the chart of the tab in sight, an analysis's tab too.
    void theImageIsTheTabInSight()
    {
        Source source;
        FillSample(source);
        const auto window = makeWindow(source);
        window->show();
        auto* pareto = window->findChild<ParetoTab*>();
        QVERIFY(pareto);
        showTab(*window, pareto);
        auto* plot = pareto->findChild<QCustomPlot*>();
        QVERIFY(plot);
        const QImage image = window->Charts()->Render({});
        QCOMPARE(image, plot->toPixmap(image.width(), image.height()).toImage());
        auto* parallel = window->findChild<ParallelCoordinatesTab*>();
        showTab(*window, parallel);
        QCOMPARE(window->Charts()->Render({}).size(), parallel->grab().size());
    }

    void dragsOnTheAxesSetAndRemoveConditions()
    {
        Source source;
        FillSample(source);
        const auto window = makeWindow(source);
        auto* parallel = window->findChild<ParallelCoordinatesTab*>();
        QVERIFY(parallel);
        window->show();
        showTab(*window, parallel);
        QCOMPARE(parallel->AxisNames(), (QStringList{u"A"_s, u"Mode"_s, u"Прибыль"_s}));
        QVERIFY(!parallel->DrawsBands());
        QWidget* canvas = parallel->findChild<QWidget*>(u"parallelCanvas"_s);
        QVERIFY(canvas);
        parallel->Redraw();
        // The picture's frame: axes from x = 60 to width - 60, places from y = height - 30 (0)
        // up to y = 48 (1).
        const double bottom = canvas->height() - 30.0;
        const double span = bottom - 48;
        const auto y = [&](double place) { return int(std::lround(bottom - place * span)); };
        const int firstAxis = 60;
        const int middleAxis = canvas->width() / 2;
        // Along A (1 to 10) from place 2.7/9 down to place 6.3/9 up: A from about 3.7 to about
        // 7.3, whatever the pixel the canvas's size puts each on.
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(firstAxis, y(2.7 / 9)));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(firstAxis + 2, y(6.3 / 9)));
        const std::optional<RangeCondition> range = window->Query().RangeOf(u"A"_s);
        QVERIFY(range);
        QVERIFY(std::abs(*range->from - 3.7) < 0.2);
        QVERIFY(std::abs(*range->to - 7.3) < 0.2);
        QCOMPARE(window->ShownRows().size(), std::size_t(4)); // A = 4 to 7
        // The strip, on that column, shows the bounds the drag set.
        const int choice = window->ColumnChoice()->findData(u"A"_s);
        window->ColumnChoice()->setCurrentIndex(choice);
        QCOMPARE(window->FromEdit()->text(), QString::number(*range->from));
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(firstAxis, y(0.0)));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(firstAxis, y(1.0 / 9)));
        QVERIFY(std::abs(window->ToEdit()->text().toDouble() - 2) < 0.05);
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(firstAxis, y(2.7 / 9)));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(firstAxis + 2, y(6.3 / 9)));
        QVERIFY(window->ConditionsLabel()->text().contains(u"A "_s));
        // Over Mode's upper tick ("up", the later in natural order): one of its values.
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(middleAxis, y(1.0)));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(middleAxis, y(0.6)));
        QCOMPARE(window->Query().OneOfValues(u"Mode"_s), QStringList{u"up"_s});
        QCOMPARE(window->ShownRows().size(), std::size_t(2)); // A = 5 and 7
        // A click on the axis removes its condition.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(firstAxis, y(0.5)));
        QVERIFY(!window->Query().RangeOf(u"A"_s));
        QCOMPARE(window->ShownRows().size(), std::size_t(5));
        // The name of an axis dragged onto another's place moves it there.
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(firstAxis, 12));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(canvas->width() - 60, 12));
        QCOMPARE(parallel->AxisNames(), (QStringList{u"Mode"_s, u"Прибыль"_s, u"A"_s}));
        // The figure chosen for the charts ends the axes and colours the lines.
        parallel->SetFigureColumn(AnalysisTable::DrawdownPercentColumn);
        QCOMPARE(parallel->AxisNames(), (QStringList{u"Mode"_s, u"Просадка %"_s, u"A"_s}));
    }

    void bandsAboveTwentyThousandPasses()
    {
        Source source;
        const int n = int(ParallelLinesAtMost) + 1;
        for (int i = 0; i < n; ++i)
            source.Add(i % 1000, 10, 5, u"A=%1; B=%2"_s.arg(i % 7).arg(i % 11));
        const auto window = makeWindow(source);
        auto* parallel = window->findChild<ParallelCoordinatesTab*>();
        window->show();
        showTab(*window, parallel);
        QVERIFY(parallel->DrawsBands());
        QCOMPARE(parallel->Bands().size(), std::size_t(2));
        std::uint64_t total = 0;
        for (const std::uint32_t count : parallel->Bands()[0].counts)
            total += count;
        QCOMPARE(total, std::uint64_t(n));
        QVERIFY(!parallel->Render(QSize(800, 400)).isNull());
    }
};

} // namespace vantrel

QTEST_MAIN(vantrel::TestMultiObjectiveTabs)
#include "tst_multiobjectivetabs.moc"
