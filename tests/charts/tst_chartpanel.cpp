// ChartPanel driven as the analysis window drives it: columns, shown rows, the selected pass,
// clicks on the charts and the saved image.
#include "charts/ChartPanel.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <qcustomplot.h>

#include <cmath>
#include <limits>
#include <numeric>

#include <sys/stat.h>

using namespace vantrel;

namespace {

// NaN stands for a value that is not there. badColumnsGiveEmptyCharts fills a whole figure column
// with it and expects a heatmap without a single value.
constexpr double N = std::numeric_limits<double>::quiet_NaN();

// A 3 × 3 grid of A (1, 2, 3) and B (10, 20, 30), A fastest; profit 1..9, drawdown 9..1.
struct Grid {
    // The vectors run in parallel, one element per pass. Row i has A = i % 3 + 1, B = 10 * (i / 3
    // + 1), profit i + 1 and drawdown 9 - i. Row 5, for example, is A = 3, B = 20, profit 6,
    // drawdown 4. The tests take their expected numbers from this.
    std::vector<double> profit{1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<double> drawdown{9, 8, 7, 6, 5, 4, 3, 2, 1};
    std::vector<double> a{1, 2, 3, 1, 2, 3, 1, 2, 3};
    std::vector<double> b{10, 10, 10, 20, 20, 20, 30, 30, 30};

    // The columns point at the vectors of this object and hold no values themselves, so the Grid
    // has to outlive the panel that reads them; the tests declare it before the panel for that. A
    // value changed in place reaches the panel through the same pointer. The position in the list
    // (0 profit, 1 drawdown, 2 A, 3 B) is the column number used in signals, and the last field is
    // true for inputs.
    std::vector<ChartColumn> Columns()
    {
        return {{QStringLiteral("Прибыль"), &profit, false},
                {QStringLiteral("Просадка %"), &drawdown, false},
                {QStringLiteral("A"), &a, true},
                {QStringLiteral("B"), &b, true}};
    }
};

// findChild looks through the whole tree of children, so a plot inside a tab page is found too.
// The name has to be the object name the panel gave the plot.
QCustomPlot* Plot(ChartPanel& panel, const char* name)
{
    return panel.findChild<QCustomPlot*>(QString::fromLatin1(name));
}

// Relies on the title being the text element in the top left cell of the plot's layout. The colour
// scale of the heatmap sits in the same layout, at (1, 1).
QString Title(QCustomPlot* plot)
{
    return qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0))->text();
}

// Converts through the axes as they stand now, so the plot has to be laid out with its current
// ranges first. That is why tests call Shown, or ReplotNow after a change of rows, before they aim
// a click. On the heatmap the coordinates are cell indexes, on the scatter they are the figures'
// values.
QPoint PixelOf(QCustomPlot* plot, double x, double y)
{
    return QPoint(qRound(plot->xAxis->coordToPixel(x)), qRound(plot->yAxis->coordToPixel(y)));
}

// Gives the panel a fixed size and a real exposed window, so that pixel distances in the click
// tests stay the same from run to run. If the window is not exposed, QVERIFY records the failure
// and leaves this helper only, before the tab is chosen.
void Shown(ChartPanel& panel, ChartPanel::Tab tab)
{
    panel.resize(900, 650);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.ShowTab(tab);
}

// Picks an entry the way a user does. QComboBox emits activated only for a user's choice and not
// for setCurrentIndex, so the signal is sent by hand. It goes out even when the index stays the
// same, which figureChoiceIsAnnounced uses to repeat a choice.
void Choose(ChartPanel& panel, const char* box, int index)
{
    auto* combo = panel.findChild<QComboBox*>(QString::fromLatin1(box));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// A grid of n x n passes: X and Y whole numbers 0..n-1, the figure with two decimals.
struct Square {
    // Row i lands in cell (i % n, i / n), X running fastest, so each cell gets exactly one pass.
    // With n = 3 the last row, 8, has X = 2, Y = 2 and the figure 3.5. Row 0 is the corner cell
    // (0, 0).
    explicit Square(int n)
    {
        for (int i = 0; i < n * n; ++i) {
            x.push_back(i % n);
            y.push_back(i / n);
            figure.push_back(1.5 + i * 0.25);
        }
    }
    // Columns() hands out the addresses of these vectors, not of their elements, so a test may
    // replace or lengthen them before it passes them to the panel. The three need to stay equally
    // long.
    std::vector<double> figure, x, y;
    std::vector<ChartColumn> Columns()
    {
        return {{QStringLiteral("Прибыль"), &figure, false},
                {QStringLiteral("X"), &x, true},
                {QStringLiteral("Y"), &y, true}};
    }
};

// Pixels of the selected pass's ring in the image.
int MarkPixels(const QImage& image, const QRect& within)
{
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    int count = 0;
    for (int py = within.top(); py <= within.bottom(); ++py) {
        for (int px = within.left(); px <= within.right(); ++px) {
            const QColor c = image.pixelColor(px, py);
            // Adds 1 for a strongly red pixel and 0 for another. The limits leave room for the
            // blended edge of a smoothed line: (220, 40, 60) counts, while white fails on green
            // and blue.
            count += c.red() > 180 && c.green() < 90 && c.blue() < 110;
        }
    }
    return count;
}

} // namespace

// A test builds its own columns and its own panel, works the panel through its public calls, its
// named child widgets and simulated mouse events, then reads back the heatmap grid, the plots'
// data and the signals. Charts are expected to be ready as soon as a call returns, except in the
// two tests that call SetBackgroundFrom(1) and have to wait with WaitForCharts.
class ChartPanelTest : public QObject {
    Q_OBJECT
private slots:
    void heatmapClickRequestsCellConditions();
    void heatmapHoverShowsTheCell();
    void heatmapFollowsShownRows();
    void scatterClickActivatesNearestPass();
    void scatterOutOfSightFollowsWhenChosen();
    void selectedPassMarkedOnEveryChart();
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // each row it added.
    void fewInputsGiveWayToTheSlice_data();
    void fewInputsGiveWayToTheSlice();
    void flatFigureStillShowsItsValue();
    void manyDistinctValuesAreCappedAndSaidSo();
    void figureChoiceIsAnnounced();
    void choicesKeptByNameAcrossTables();
    void badColumnsGiveEmptyCharts();
    void renderIsAtLeastTheAskedSize();
    void saveImage_data();
    void saveImage();
    void numbersUseTheWindowsDecimalMark();
    void countFoldIsANumberOfPasses();
    void binnedWholeInputIsLabelledWithWholeNumbers();
    void sliceLegendLeavesThePlotFree();
    void selectedRingIsWholeAtThePlotsEdge();
    void oneCellHeatmapIsDrawn();
    void heatmapAxesNeverShareAnInputAndComeBack();
    void offTheThreadTheLatestRowsWin();
    void clicksGoByTheChartShownWhileAnotherIsMade();
    void nothingNewDrawsNothing();
};

void ChartPanelTest::heatmapClickRequestsCellConditions()
{
    Grid grid;
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    Shown(panel, ChartPanel::HeatmapTab);
    QCOMPARE(panel.Heatmap().x.Size(), 3);
    // Value takes indexes along the axes and not input values: 2 is the third A (3) and 1 the
    // second B (20), which is row 5 with profit 6.
    QCOMPARE(panel.Heatmap().Value(2, 1), 6.0);

    QSignalSpy cells(&panel, &ChartPanel::CellConditionsRequested);
    QCustomPlot* plot = Plot(panel, "heatmapPlot");
    QTest::mouseClick(plot, Qt::LeftButton, {}, PixelOf(plot, 2, 1));
    QCOMPARE(cells.size(), 1);
    // The signal carries the column and value of the X axis, then those of the Y axis. Columns 2
    // and 3 are A and B in Columns(), so this click asks for A = 3 and B = 20.
    QCOMPARE(cells[0][0].toInt(), 2);
    QCOMPARE(cells[0][1].toDouble(), 3.0);
    QCOMPARE(cells[0][2].toInt(), 3);
    QCOMPARE(cells[0][3].toDouble(), 20.0);

    // A drag is not a click, and an empty cell asks for nothing.
    QTest::mousePress(plot, Qt::LeftButton, {}, PixelOf(plot, 0, 0));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, PixelOf(plot, 1, 1));
    // Rows 0, 4 and 8 are the diagonal of the grid. Each value of A and B still occurs, so both
    // axes keep three positions, but cell (1, 0), which is A = 2 and B = 10, has no pass.
    panel.SetShownRows({0, 4, 8});
    // Brings the axes up to date before PixelOf converts through them for the next click.
    panel.ReplotNow();
    QTest::mouseClick(plot, Qt::LeftButton, {}, PixelOf(plot, 1, 0));
    // Still the one request of the first click: neither the drag nor the empty cell added another.
    QCOMPARE(cells.size(), 1);
}

void ChartPanelTest::heatmapHoverShowsTheCell()
{
    Grid grid;
    grid.a[4] = 3; // rows 4 and 5 share the cell A = 3, B = 20
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    // Entry 1 of the fold box is the mean. The shared cell holds the profits 5 and 6, so the text
    // below has to say 5.5 over 2 passes.
    Choose(panel, "fold", 1); // mean
    Shown(panel, ChartPanel::HeatmapTab);
    QCustomPlot* plot = Plot(panel, "heatmapPlot");
    QTest::mouseMove(plot, PixelOf(plot, 2, 1));
    const QString text = panel.findChild<QLabel*>(QStringLiteral("heatmapInfo"))->text();
    QCOMPARE(text, QStringLiteral("A = 3; B = 20; среднее: 5.5; проходов: 2"));
    // Cell (1, 1) is A = 2, B = 20, which only row 4 had before its A was changed to 3. Both
    // values still occur in other rows, so the cell is on the map but empty.
    QTest::mouseMove(plot, PixelOf(plot, 1, 1));
    QVERIFY(panel.findChild<QLabel*>(QStringLiteral("heatmapInfo"))
                ->text()
                .endsWith(QStringLiteral("нет проходов")));
}

void ChartPanelTest::heatmapFollowsShownRows()
{
    Grid grid;
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    panel.SetShownRows({3, 4, 5, 4});
    const HeatmapGrid& heatmap = panel.Heatmap();
    QCOMPARE(heatmap.x.Size(), 3);
    QCOMPARE(heatmap.y.Size(), 1);
    // A row listed twice counts twice: rows 3, 4, 5 and 4 give 1 + 2 + 1 = 4 passes in three
    // cells. One B value is left, 20, so the map is one cell high.
    QCOMPARE(std::accumulate(heatmap.passes.begin(), heatmap.passes.end(), 0), 4);
    // Rows beyond the table are not shown.
    panel.SetShownRows({0, 99, -1});
    // Numbers 99 and -1 are dropped and row 0 alone remains, on the heatmap and on the scatter
    // alike. This panel was not shown on screen, and here the scatter is expected to follow at
    // once.
    QCOMPARE(panel.Heatmap().x.Size(), 1);
    QCOMPARE(Plot(panel, "scatterPlot")->graph(0)->dataCount(), 1);
}

// A scatter out of sight is not made over again for every change of the rows shown; it follows
// once its tab is chosen.
void ChartPanelTest::scatterOutOfSightFollowsWhenChosen()
{
    Grid grid;
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    // The panel must really be on screen with another tab in front; otherwise the scatter does not
    // count as out of sight and is brought up to date directly.
    Shown(panel, ChartPanel::HeatmapTab);
    panel.SetShownRows({3, 4, 5});
    QCustomPlot* plot = Plot(panel, "scatterPlot");
    // Taken after a change of rows, so the check below compares with what the scatter actually
    // holds and does not presume how many dots that is.
    const int before = plot->graph(0)->dataCount();
    panel.SetShownRows({4});
    QCOMPARE(plot->graph(0)->dataCount(), before);
    // The heatmap is the tab in front, so it has followed to the single row 4 while the scatter
    // has not.
    QCOMPARE(panel.Heatmap().x.Size(), 1);
    panel.ShowTab(ChartPanel::ScatterTab);
    // Choosing the tab catches up with the latest rows, {4}, and gives one dot. From here on the
    // scatter is in sight and the next change reaches it without another ShowTab.
    QCOMPARE(plot->graph(0)->dataCount(), 1);
    panel.SetShownRows({3, 4});
    QCOMPARE(plot->graph(0)->dataCount(), 2);
}

void ChartPanelTest::scatterClickActivatesNearestPass()
{
    Grid grid;
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    Shown(panel, ChartPanel::ScatterTab);
    QCustomPlot* plot = Plot(panel, "scatterPlot");
    QCOMPARE(plot->graph(0)->dataCount(), 9);
    // X is drawdown (the column with "%"), Y profit; row 4 is at (5, 5).
    QSignalSpy rows(&panel, &ChartPanel::RowActivated);
    // The click is 3 pixels right of and 2 above the dot, about 3.6 pixels away, so it shows that
    // a near miss still finds its pass.
    QTest::mouseClick(plot, Qt::LeftButton, {}, PixelOf(plot, 5, 5) + QPoint(3, -2));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toInt(), 4);
    // Far from every dot: nothing.
    QTest::mouseClick(plot, Qt::LeftButton, {}, PixelOf(plot, 2, 2));
    // The nine dots lie on the line drawdown + profit = 10, and (2, 2) is far from that line. The
    // count stays at 1.
    QCOMPARE(rows.size(), 1);
    // Only shown passes are dots.
    panel.SetShownRows({0, 1});
    panel.ReplotNow();
    // Row 1 has drawdown 8 and profit 2. With rows 0 and 1 shown, the axes have new ranges, so the
    // pixel is worked out again after ReplotNow.
    QTest::mouseClick(plot, Qt::LeftButton, {}, PixelOf(plot, 8, 2));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1][0].toInt(), 1);
}

void ChartPanelTest::selectedPassMarkedOnEveryChart()
{
    Grid grid;
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    const char* plots[] = {"heatmapPlot", "slicePlot", "scatterPlot"};
    // The mark is the data of the last graph in each plot: one point when a pass is marked, none
    // otherwise. The lambda looks the graph up by count, since the plots may hold different
    // numbers of graphs.
    const auto marks = [&](const char* name) {
        QCustomPlot* plot = Plot(panel, name);
        return plot->graph(plot->graphCount() - 1)->dataCount();
    };
    panel.SetSelectedRow(5);
    for (const char* name : plots)
        QVERIFY2(marks(name) == 1, name);
    QCustomPlot* heat = Plot(panel, "heatmapPlot");
    // The mark sits at cell indexes, not input values: row 5 has A = 3 and B = 20, so it is at (2,
    // 1).
    QCOMPARE(heat->graph(heat->graphCount() - 1)->data()->at(0)->key, 2.0);
    QCOMPARE(heat->graph(heat->graphCount() - 1)->data()->at(0)->value, 1.0);
    // The 3 x 3 grid prints its nine values, so the cell is framed rather than ringed.
    const auto frames = [heat] {
        // The cast gives null for the text items, so only rectangles are counted, and only visible
        // ones. A frame that is hidden but still present adds 0.
        int visible = 0;
        for (int i = 0; i < heat->itemCount(); ++i)
            visible += qobject_cast<QCPItemRect*>(heat->item(i)) && heat->item(i)->visible();
        return visible;
    };
    // Nine printed values and one frame make ten items.
    QCOMPARE(heat->itemCount(), 10);
    QCOMPARE(frames(), 1);
    // The mark follows a change of the conditions and a new table drops it.
    panel.SetShownRows({5, 8});
    // Row 5 is among the rows still shown, so its mark stays although the cell has moved to
    // another place on the smaller map.
    QCOMPARE(marks("heatmapPlot"), 1);
    // A row of -1 takes the selection away. The marks lose their point and the frame is hidden.
    panel.SetSelectedRow(-1);
    for (const char* name : plots)
        QVERIFY2(marks(name) == 0, name);
    QCOMPARE(frames(), 0);
    panel.SetSelectedRow(3);
    // Handing over columns drops the selection even when they are the very same columns, because a
    // row number has meaning only within one table.
    panel.SetColumns(grid.Columns(), 0);
    QCOMPARE(marks("scatterPlot"), 0);
}

void ChartPanelTest::fewInputsGiveWayToTheSlice_data()
{
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("currentTab");
    // A heatmap needs two inputs and the slice one. With a single input the panel is expected to
    // move to the slice, with none to the scatter, which plots figures.
    QTest::newRow("one input") << 1 << int(ChartPanel::SliceTab);
    QTest::newRow("no input") << 0 << int(ChartPanel::ScatterTab);
}

void ChartPanelTest::fewInputsGiveWayToTheSlice()
{
    QFETCH(int, inputs);
    QFETCH(int, currentTab);
    Grid grid;
    std::vector<ChartColumn> columns = grid.Columns();
    // Keeps the two figures and the first inputs behind them: with 1 that is profit, drawdown and
    // A; with 0 only the two figures.
    columns.resize(2 + static_cast<std::size_t>(inputs));
    ChartPanel panel;
    panel.SetColumns(columns, 0);
    auto* tabs = panel.findChild<QTabWidget*>(QStringLiteral("chartTabs"));
    QVERIFY(!tabs->isTabEnabled(ChartPanel::HeatmapTab));
    // Compares a tab index with the ChartPanel tab value, so the order of the tabs and the order
    // of that enumeration have to agree.
    QCOMPARE(tabs->currentIndex(), currentTab);
    QCOMPARE(tabs->isTabEnabled(ChartPanel::SliceTab), inputs == 1);
    // The empty heatmap must carry some text in place of the map; the wording is left open here.
    QVERIFY(!panel.findChild<QLabel*>(QStringLiteral("heatmapEmpty"))->text().isEmpty());
    if (inputs == 1)
        QCOMPARE(Plot(panel, "slicePlot")->graph(0)->dataCount(), 9);
    // Two inputs again: the heatmap is back.
    panel.SetColumns(grid.Columns(), 0);
    QVERIFY(tabs->isTabEnabled(ChartPanel::HeatmapTab));
    QCOMPARE(panel.Heatmap().x.Size(), 3);
}

void ChartPanelTest::flatFigureStillShowsItsValue()
{
    Grid grid;
    // All nine passes get the same figure, so the smallest and largest value are equal and a range
    // taken straight from them would have no width.
    grid.profit.assign(9, 7.25);
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    QVERIFY(panel.Heatmap().Flat());
    QCustomPlot* plot = Plot(panel, "heatmapPlot");
    QVERIFY2(Title(plot).contains(QStringLiteral("одно значение")), qPrintable(Title(plot)));
    auto* map = qobject_cast<QCPColorMap*>(plot->plottable(0));
    // The colour range must have been widened, and 7.25 must lie inside it, or the single value
    // would have no place on the scale.
    QVERIFY(map->dataRange().size() > 0);
    QVERIFY(map->dataRange().contains(7.25));
}

void ChartPanelTest::manyDistinctValuesAreCappedAndSaidSo()
{
    std::vector<double> profit, a, b;
    for (int i = 0; i < 3000; ++i) {
        profit.push_back(i);
        // A takes 3000 different values from 0 to 29.99, far beyond the 100 positions an axis
        // keeps. B has four values and needs no intervals.
        a.push_back(i * 0.01);
        b.push_back(i % 4);
    }
    ChartPanel panel;
    panel.SetColumns({{QStringLiteral("Прибыль"), &profit, false},
                      {QStringLiteral("A"), &a, true},
                      {QStringLiteral("B"), &b, true}},
                     0);
    Shown(panel, ChartPanel::HeatmapTab);
    QCOMPARE(panel.Heatmap().x.Size(), 100);
    QVERIFY(panel.Heatmap().x.Binned());
    QCustomPlot* plot = Plot(panel, "heatmapPlot");
    // The title has to name both counts, so that the reader knows a cell stands for an interval
    // and not for one value of A.
    QVERIFY2(Title(plot).contains(QStringLiteral("3000 значений сведены в 100 интервалов")),
             qPrintable(Title(plot)));
    // A binned cell cannot become an "equals" condition: it says so instead.
    QSignalSpy cells(&panel, &ChartPanel::CellConditionsRequested);
    QTest::mouseClick(plot, Qt::LeftButton, {}, PixelOf(plot, 10, 1));
    QCOMPARE(cells.size(), 0);
    QVERIFY(panel.findChild<QLabel*>(QStringLiteral("heatmapInfo"))
                ->text()
                .contains(QStringLiteral("несколько значений")));
    // The slice bins the same way.
    QVERIFY(Title(Plot(panel, "slicePlot")).contains(QStringLiteral("сведены")));
}

void ChartPanelTest::figureChoiceIsAnnounced()
{
    Grid grid;
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    QCOMPARE(panel.FigureColumn(), 0);
    // Created after SetColumns, so it counts only what the user's choice causes.
    QSignalSpy figures(&panel, &ChartPanel::FigureColumnChanged);
    Choose(panel, "figure", 1);
    QCOMPARE(figures.size(), 1);
    QCOMPARE(figures[0][0].toInt(), 1);
    QCOMPARE(panel.FigureColumn(), 1);
    // The cell (0, 0) is row 0, whose drawdown is 9. Its profit would be 1, so the value shows
    // that the map was made again for the new figure.
    QCOMPARE(panel.Heatmap().Value(0, 0), 9.0);
    // The same choice again is no change.
    Choose(panel, "figure", 1);
    QCOMPARE(figures.size(), 1);
}

void ChartPanelTest::choicesKeptByNameAcrossTables()
{
    Grid grid;
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    Choose(panel, "figure", 1);
    // The entries of the heatmap boxes count inputs only: entry 1 is B, although B is column 3 of
    // the table.
    Choose(panel, "heatmapX", 1); // B across, A up
    Choose(panel, "heatmapY", 0);
    std::vector<ChartColumn> reordered = grid.Columns();
    // Drawdown becomes column 0 and profit column 1, so a panel that remembered column numbers
    // would end up on the wrong figure.
    std::swap(reordered[0], reordered[1]);
    // The figure passed here, 1, is now profit. The drawdown chosen earlier by the user is found
    // again by its name and wins over this argument.
    panel.SetColumns(reordered, 1);
    QCOMPARE(panel.FigureColumn(), 0); // "Просадка %", now first
    QCOMPARE(panel.findChild<QComboBox*>(QStringLiteral("heatmapX"))->currentText(),
             QStringLiteral("B"));
    QCOMPARE(panel.Heatmap().Value(0, 2), 7.0); // B = 10, A = 3: drawdown of row 2
}

void ChartPanelTest::badColumnsGiveEmptyCharts()
{
    // Two values where the table has nine rows. Together with the null column, the NaN figure and
    // the figure number 7 among four columns, it covers the ways a column can be unusable.
    std::vector<double> shortColumn{1, 2};
    std::vector<double> all_nan(9, N);
    Grid grid;
    ChartPanel panel;
    panel.SetColumns({{QStringLiteral("Прибыль"), &all_nan, false},
                      {QStringLiteral("нет"), nullptr, false},
                      {QStringLiteral("A"), &grid.a, true},
                      {QStringLiteral("B"), &shortColumn, true}},
                     7);
    Shown(panel, ChartPanel::HeatmapTab);
    QVERIFY(!panel.Heatmap().anyValue);
    // Row 5 lies beyond the end of the short column. The calls from here to the last check have no
    // check of their own: they must simply run through on such data.
    panel.SetShownRows({0, 1, 5});
    panel.SetSelectedRow(8);
    panel.ShowTab(ChartPanel::ScatterTab);
    panel.SetColumns({}, -1);
    panel.ShowTab(ChartPanel::SliceTab);
    // Even with no columns and no figure the picture must exist, though it has nothing to plot.
    QVERIFY(!panel.Render(QSize(100, 100)).isNull());
}

void ChartPanelTest::renderIsAtLeastTheAskedSize()
{
    Grid grid;
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    Shown(panel, ChartPanel::HeatmapTab);
    // The size is read after Shown, when the layout has settled; it is the lower limit for a
    // rendered picture.
    const QSize onScreen = Plot(panel, "heatmapPlot")->size();
    // Asking for 10 x 10 gives the on-screen size, while 1600 x 1200 is larger than the plot in a
    // 900 x 650 panel and is taken as asked.
    QCOMPARE(panel.Render(QSize(10, 10)).size(), onScreen);
    QCOMPARE(panel.Render(QSize(1600, 1200)).size(), QSize(1600, 1200));
}

void ChartPanelTest::saveImage_data()
{
    QTest::addColumn<QString>("answer"); // relative to a fresh folder; "" is Cancel
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("message");
    QTest::newRow("png") << QStringLiteral("карта.png") << QStringLiteral("карта.png")
                         << QStringLiteral("Изображение сохранено");
    QTest::newRow("suffix added") << QStringLiteral("map") << QStringLiteral("map.png")
                                  << QStringLiteral("Изображение сохранено");
    QTest::newRow("cancel") << QString() << QString() << QString();
    QTest::newRow("missing folder") << QStringLiteral("нет/map.png") << QString()
                                    << QStringLiteral("Не удалось сохранить изображение");
    // A FIFO (made by the test under the name "fifo.png") is no file to replace.
    QTest::newRow("fifo") << QStringLiteral("fifo.png") << QString()
                          << QStringLiteral("Не удалось сохранить изображение «%1»: %1 — не "
                                            "обычный файл");
}

void ChartPanelTest::saveImage()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const bool fifo = answer == QStringLiteral("fifo.png");
    if (fifo) {
        // A named pipe must be there before the panel looks at the answer. Opening one for writing
        // can block until somebody reads, so the panel has to refuse it by its kind.
        QVERIFY(mkfifo(QFile::encodeName(folder.filePath(answer)).constData(), 0644) == 0);
        message = message.arg(folder.filePath(answer));
    }
    Grid grid;
    ChartPanel panel;
    auto dialog = std::make_unique<test::FakeCommonDialog>();
    // The plain pointer is taken before the dialog's ownership moves to the panel, and may be used
    // only while the panel keeps the dialog.
    test::FakeCommonDialog* fake = dialog.get();
    fake->answers << (answer.isEmpty() ? QString() : folder.filePath(answer));
    panel.SetFileDialog(std::move(dialog));
    panel.SetColumns(grid.Columns(), 0);
    Shown(panel, ChartPanel::SliceTab);
    panel.findChild<QPushButton*>(QStringLiteral("saveImage"))->click();
    QCOMPARE(fake->shownKinds, QStringList{QStringLiteral("save")});
    QVERIFY(fake->shownFilters[0].contains(QStringLiteral("*.png")));
    const QString text = panel.findChild<QLabel*>(QStringLiteral("message"))->text();
    // An empty expectation means no message at all. Otherwise only the beginning is compared,
    // because the text may go on after it.
    QVERIFY2(message.isEmpty() ? text.isEmpty() : text.startsWith(message), qPrintable(text));
    QDir dir(folder.path());
    if (written.isEmpty()) {
        // QDir::Files leaves out pipes, so the list is empty in the fifo case too, and the pipe
        // itself is checked separately to be still a pipe.
        QCOMPARE(dir.entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
        if (fifo)
            QVERIFY(!QFileInfo(folder.filePath(answer)).isFile());
        return;
    }
    // Reading the file back shows that it is a real picture, at least as large as the slice on
    // screen.
    QImage image(folder.filePath(written));
    QVERIFY(!image.isNull());
    QVERIFY(image.width() >= Plot(panel, "slicePlot")->width());
    QVERIFY(image.height() >= Plot(panel, "slicePlot")->height());
}

// The main() this expands to needs only the class declared above, so the tests defined further
// down are run as well.
QTEST_MAIN(ChartPanelTest)
void ChartPanelTest::numbersUseTheWindowsDecimalMark()
{
    // The test runs in the C locale: a comma can come only from the window.
    Square square(3);
    // The largest value, 100, sets the precision: four digits leave one decimal, and 2 is printed
    // as "2,0" too.
    square.figure = {1.5, 12.75, 100, 2, 3, 4, 5, 6, 7.125};
    ChartPanel panel;
    panel.SetDecimalSeparator(QStringLiteral(","));
    panel.SetColumns(square.Columns(), 0);
    Shown(panel, ChartPanel::HeatmapTab);
    QCustomPlot* heat = Plot(panel, "heatmapPlot");
    QStringList cells;
    for (int i = 0; i < heat->itemCount(); ++i) {
        // The heatmap's items include the frame of a selected pass, so the cast picks out the
        // printed values only.
        if (auto* text = qobject_cast<QCPItemText*>(heat->item(i)))
            cells << text->text();
    }
    QCOMPARE(cells.size(), 9);
    // One precision for all: four digits of the largest, "100,0".
    for (const QString& cell : cells)
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+,\\d$")).match(cell).hasMatch(),
                 qPrintable(cell));
    // 12.75 lies exactly between two one-decimal numbers, so either way of rounding it is
    // accepted.
    QVERIFY(cells.contains(QStringLiteral("12,8")) || cells.contains(QStringLiteral("12,7")));
    QVERIFY(cells.contains(QStringLiteral("100,0")));
    panel.ShowTab(ChartPanel::SliceTab);
    QCustomPlot* slice = Plot(panel, "slicePlot");
    // Tick labels are made during a replot. Without it the list could be empty or belong to an
    // earlier state.
    slice->replot();
    const QStringList labels = slice->yAxis->tickVectorLabels().toList();
    QVERIFY(!labels.isEmpty());
    QVERIFY2(!labels.join(u' ').contains(u'.'), qPrintable(labels.join(u' ')));
}

void ChartPanelTest::countFoldIsANumberOfPasses()
{
    Square square(5);
    // Three passes in one cell, one in the others.
    square.x.insert(square.x.end(), {0, 0});
    square.y.insert(square.y.end(), {0, 0});
    square.figure.insert(square.figure.end(), {1.25, 2.25});
    ChartPanel panel;
    panel.SetColumns(square.Columns(), 0);
    Shown(panel, ChartPanel::HeatmapTab);
    // Entry 4 of the fold box counts passes. The figure no longer matters then, which is why the
    // scale and the title name a number of passes.
    Choose(panel, "fold", 4);
    QCustomPlot* heat = Plot(panel, "heatmapPlot");
    auto* scale = qobject_cast<QCPColorScale*>(heat->plotLayout()->element(1, 1));
    QVERIFY(scale);
    QCOMPARE(scale->axis()->label(), QStringLiteral("число проходов"));
    QVERIFY(Title(heat).startsWith(QStringLiteral("Число проходов по X и Y")));
    heat->replot();
    const QVector<double> ticks = scale->axis()->tickVector();
    QVERIFY(!ticks.isEmpty());
    // The counts run only from 1 to 3, a range so short that automatic ticks could fall on halves.
    // Each tick has to be a whole number, and so has its label.
    for (const double tick : ticks)
        QCOMPARE(tick, std::round(tick));
    for (const QString& label : scale->axis()->tickVectorLabels())
        QVERIFY2(!label.contains(u'.') && !label.contains(u','), qPrintable(label));
}

void ChartPanelTest::binnedWholeInputIsLabelledWithWholeNumbers()
{
    // 150 whole values on X: binned into intervals whose centres are not whole.
    std::vector<double> figure, x, y;
    for (int i = 0; i < 300; ++i) {
        // X repeats after 150 rows, so each value belongs to two passes, and 150 values are more
        // than the 100 an axis keeps. The three values of Y stay as they are.
        figure.push_back(i);
        x.push_back(i % 150);
        y.push_back(i % 3);
    }
    const std::vector<ChartColumn> columns{{QStringLiteral("Прибыль"), &figure, false},
                                           {QStringLiteral("X"), &x, true},
                                           {QStringLiteral("Y"), &y, true}};
    ChartPanel panel;
    panel.SetColumns(columns, 0);
    QVERIFY(panel.Heatmap().x.Binned());
    QCustomPlot* heat = Plot(panel, "heatmapPlot");
    auto ticker = heat->xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    QVERIFY(ticker);
    QVERIFY(!ticker->ticks().isEmpty());
    // ticks() is a map from position to label, and looping over a QMap visits the labels.
    for (const QString& label : ticker->ticks())
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+$")).match(label).hasMatch(),
                 qPrintable(label));
}

void ChartPanelTest::sliceLegendLeavesThePlotFree()
{
    Grid grid;
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    Shown(panel, ChartPanel::SliceTab);
    QCustomPlot* slice = Plot(panel, "slicePlot");
    // The legend gets its final rectangle in the layout step of a replot, so the two rectangles
    // can be compared only after it.
    slice->replot();
    QVERIFY(slice->legend->visible());
    QVERIFY(!slice->legend->outerRect().intersects(slice->axisRect()->rect()));
}

void ChartPanelTest::selectedRingIsWholeAtThePlotsEdge()
{
    // 60 x 60 cells: too many to carry values, so the pass is ringed; the pass of the corner
    // cell (0, 0) has its ring's centre half a cell from the plot's edge.
    Square square(60);
    ChartPanel panel;
    panel.SetColumns(square.Columns(), 0);
    Shown(panel, ChartPanel::HeatmapTab);
    panel.SetSelectedRow(0);
    panel.ReplotNow();
    QCustomPlot* heat = Plot(panel, "heatmapPlot");
    // Drawn at the widget's own size, so that the axis rectangle taken below fits the picture's
    // pixels.
    const QImage image = heat->toPixmap(heat->width(), heat->height()).toImage();
    const QRect plot = heat->axisRect()->rect();
    // A strip 8 pixels wide just left of the plotting area, reaching 30 pixels up from its bottom,
    // beside the corner cell. Red pixels there belong to the part of the ring outside the area,
    // which would be gone if the ring were clipped to it.
    const QRect outside(plot.left() - 8, plot.bottom() - 30, 8, 30);
    QVERIFY(MarkPixels(image, outside) > 0);
}

void ChartPanelTest::oneCellHeatmapIsDrawn()
{
    Grid grid;
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    Shown(panel, ChartPanel::HeatmapTab);
    panel.SetShownRows({4}); // A = 2, B = 20: one cell, as after a click on a cell
    QCOMPARE(panel.Heatmap().x.Size(), 1);
    QCOMPARE(panel.Heatmap().y.Size(), 1);
    panel.ReplotNow();
    QCustomPlot* heat = Plot(panel, "heatmapPlot");
    const QImage image = heat->toPixmap(heat->width(), heat->height()).toImage();
    const QRect plot = heat->axisRect()->rect();
    // One pixel near the top left corner and one near the bottom right. Equal and not white means
    // that the single cell fills the whole plotting area.
    const QColor corner = image.pixelColor(plot.left() + 8, plot.top() + 8);
    QVERIFY2(corner != QColor(Qt::white), qPrintable(corner.name()));
    QCOMPARE(image.pixelColor(plot.right() - 8, plot.bottom() - 8), corner);
}

void ChartPanelTest::heatmapAxesNeverShareAnInputAndComeBack()
{
    std::vector<double> profit{1, 2, 3, 4}, a{1, 2, 1, 2}, b{1, 1, 2, 2}, c{5, 6, 7, 8};
    const std::vector<ChartColumn> three{{QStringLiteral("Прибыль"), &profit, false},
                                         {QStringLiteral("A"), &a, true},
                                         {QStringLiteral("B"), &b, true},
                                         {QStringLiteral("C"), &c, true}};
    ChartPanel panel;
    panel.SetColumns(three, 0);
    auto* x = panel.findChild<QComboBox*>(QStringLiteral("heatmapX"));
    auto* y = panel.findChild<QComboBox*>(QStringLiteral("heatmapY"));
    // X starts on A and Y on B, so moving X to C leaves Y alone.
    Choose(panel, "heatmapX", 2); // C across, B up
    QCOMPARE(x->currentText(), QStringLiteral("C"));
    QCOMPARE(y->currentText(), QStringLiteral("B"));
    // B across as well: the axes change places rather than show B twice.
    Choose(panel, "heatmapX", 1);
    // X was C and Y was B. Choosing B for X gives Y the input that X had, C.
    QCOMPARE(x->currentText(), QStringLiteral("B"));
    QCOMPARE(y->currentText(), QStringLiteral("C"));
    // A table without C (a filter step left it one value), then with it again ("<").
    const std::vector<ChartColumn> two{three[0], three[1], three[2]};
    panel.SetColumns(two, 0);
    // C cannot be shown now, so an axis has to take another input; which one is left open as long
    // as the two differ.
    QVERIFY(x->currentText() != y->currentText());
    // The pair B and C was kept through the table without C and returns with it. The stand-by
    // choice made in between must not replace it.
    panel.SetColumns(three, 0);
    QCOMPARE(x->currentText(), QStringLiteral("B"));
    QCOMPARE(y->currentText(), QStringLiteral("C"));
}

#include "tst_chartpanel.moc"

namespace {

int InstalledOf(const QSignalSpy& installed, ChartPanel::Tab tab)
{
    // The signal's first argument is the tab whose chart was installed. count_if returns a wider
    // type, and QCOMPARE wants both sides of one type, hence the cast.
    return static_cast<int>(
        std::count_if(installed.begin(), installed.end(),
                      [tab](const QList<QVariant>& signal) { return signal[0].toInt() == tab; }));
}

} // namespace

// Made off the window's thread, a chart shows what it showed before until its new content is
// done; content made for rows that changed meanwhile is dropped, never shown after the newer.
void ChartPanelTest::offTheThreadTheLatestRowsWin()
{
    Grid grid;
    ChartPanel panel;
    // With 1 as the limit even this table of nine rows is worked on in the background.
    panel.SetBackgroundFrom(1);
    panel.SetColumns(grid.Columns(), 0);
    QVERIFY(panel.Working());
    panel.WaitForCharts();
    QCOMPARE(panel.Heatmap().y.Size(), 3);
    // Both spies start after the first charts are in place, so their counts belong to the two
    // changes of rows that follow.
    QSignalSpy installed(&panel, &ChartPanel::ChartInstalled);
    QSignalSpy followed(&panel, &ChartPanel::ChartsFollowed);
    panel.SetShownRows({3, 4, 5});
    QVERIFY(panel.Working());
    // The new rows all have B = 20, so a finished map would be one cell high. Three is still the
    // old map.
    QCOMPARE(panel.Heatmap().y.Size(), 3);
    panel.SetShownRows({4, 8});
    // Both made before either is taken: the first one is the stale one.
    QThreadPool::globalInstance()->waitForDone();
    panel.WaitForCharts();
    // Two sets of charts were made, but each tab is installed once: the set for rows 3, 4, 5 was
    // dropped.
    QCOMPARE(InstalledOf(installed, ChartPanel::HeatmapTab), 1);
    QCOMPARE(InstalledOf(installed, ChartPanel::SliceTab), 1);
    QCOMPARE(InstalledOf(installed, ChartPanel::ScatterTab), 1);
    QCOMPARE(followed.size(), 1);
    // Rows 4 and 8 are (2, 20) and (3, 30), so two values on each axis and two dots on the other
    // charts.
    QCOMPARE(panel.Heatmap().x.Size(), 2);
    QCOMPARE(panel.Heatmap().y.Size(), 2);
    QCOMPARE(Plot(panel, "scatterPlot")->graph(0)->dataCount(), 2);
    QCOMPARE(Plot(panel, "slicePlot")->graph(0)->dataCount(), 2);
    QVERIFY(!panel.findChild<QLabel*>(QStringLiteral("chartsWorking"))->isVisible());
}

// While the heatmap of other axes is being made, a click on a cell asks for the conditions of
// the cell shown, of the axes shown; the new map answers for its own axes.
void ChartPanelTest::clicksGoByTheChartShownWhileAnotherIsMade()
{
    Grid grid;
    ChartPanel panel;
    panel.SetBackgroundFrom(1);
    panel.SetColumns(grid.Columns(), 0);
    Shown(panel, ChartPanel::HeatmapTab);
    panel.WaitForCharts();
    // Settles the axes of the first map, since the next click is aimed through them.
    panel.ReplotNow();
    QSignalSpy cells(&panel, &ChartPanel::CellConditionsRequested);
    QCustomPlot* plot = Plot(panel, "heatmapPlot");
    Choose(panel, "heatmapX", 1); // B across, so A goes up
    QVERIFY(panel.Working());
    // The new map is not in place yet, so this pixel belongs to the old one, where (2, 1) is A = 3
    // and B = 20. Taking the axes from the combo boxes would swap the columns.
    QTest::mouseClick(plot, Qt::LeftButton, {}, PixelOf(plot, 2, 1));
    QCOMPARE(cells.size(), 1);
    QCOMPARE(cells[0][0].toInt(), 2);
    QCOMPARE(cells[0][1].toDouble(), 3.0);
    QCOMPARE(cells[0][2].toInt(), 3);
    QCOMPARE(cells[0][3].toDouble(), 20.0);
    panel.WaitForCharts();
    panel.ReplotNow();
    // On the new map B runs across: index 1 is B = 20 and index 2 up is A = 3. It is the same pass
    // as before, reported with B first.
    QTest::mouseClick(plot, Qt::LeftButton, {}, PixelOf(plot, 1, 2));
    QCOMPARE(cells.size(), 2);
    QCOMPARE(cells[1][0].toInt(), 3);
    QCOMPARE(cells[1][1].toDouble(), 20.0);
    QCOMPARE(cells[1][2].toInt(), 2);
    QCOMPARE(cells[1][3].toDouble(), 3.0);
}

// The same rows announced again over the same columns make no chart again; values changed in
// place make again only the charts of those columns.
void ChartPanelTest::nothingNewDrawsNothing()
{
    Grid grid;
    ChartPanel panel;
    panel.SetColumns(grid.Columns(), 0);
    panel.SetShownRows({0, 1, 2, 3});
    QSignalSpy installed(&panel, &ChartPanel::ChartInstalled);
    panel.SetShownRows({0, 1, 2, 3});
    // The rows equal those already shown, so no chart is installed, not even the one in front.
    QCOMPARE(installed.size(), 0);
    // Drawdown is on the scatter's X only.
    grid.drawdown[0] = 100;
    // The change is made in the vector itself, so the panel learns of it only through this call
    // with the column's number.
    panel.ValuesChanged({1});
    QCOMPARE(installed.size(), 1);
    QCOMPARE(InstalledOf(installed, ChartPanel::ScatterTab), 1);
    // The upper end lies beyond 100, so the axis has taken in the new value and left some room
    // behind it.
    QCOMPARE(Plot(panel, "scatterPlot")->xAxis->range().upper > 100, true);
    // Profit is the figure of the heatmap and the slice, and the scatter's Y.
    grid.profit[1] = 50;
    panel.ValuesChanged({0});
    // The one chart from the drawdown plus heatmap, slice and scatter: 1 + 3 = 4.
    QCOMPARE(installed.size(), 4);
    QCOMPARE(panel.Heatmap().Value(1, 0), 50.0);
    // A column no chart shows.
    panel.ValuesChanged({7});
    QCOMPARE(installed.size(), 4);
    // Other rows follow.
    panel.SetShownRows({0, 1, 2});
    // Other rows touch the three charts again: 4 + 3 = 7.
    QCOMPARE(installed.size(), 7);
}
