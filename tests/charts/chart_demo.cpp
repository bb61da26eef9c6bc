// A manual harness for looking at the charts (not installed, not a test): shows ChartPanel over a
// generated landscape or over a report written by tools/make_landscape.py, and can save shots.
//   chart_demo [--report FILE] [--case flat|capped|one-input] [--tab 0|1|2] [--select ROW]
//              [--fold 0..4] [--figure COLUMN, -1 the stability] [--shot FILE] [--grab FILE]
#include "charts/ChartPanel.h"
#include "charts/StabilityScore.h"
#include "tests/charts/Landscape.h"
#include "tests/charts/ReportTable.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QTimer>

#include <random>

using namespace vantrel;

namespace {

using Table = test::ReportTable;

// Lays the generated passes out as ReadReportTable does, figures first and inputs after them, so
// main treats both sources alike. A kind that matches none of the names, or an empty one when
// --case is not given, yields the plain landscape. passNumbers stays empty here.
Table FromLandscape(const QString& kind)
{
    Table table;
    const bool oneInput = kind == QStringLiteral("one-input");
    // One input gives 40 passes; three give 20 × 19 × 5 = 1900.
    test::Landscape land =
        test::MakeLandscape(oneInput ? std::vector<int>{40} : std::vector<int>{20, 19, 5});
    // With a single profit throughout, the lowest and the highest figure coincide, so the charts
    // have no range to spread over.
    if (kind == QStringLiteral("flat"))
        std::fill(land.profit.begin(), land.profit.end(), 125.5);
    if (kind == QStringLiteral("capped")) {
        // The fixed seed repeats the same picture on each run. The first input gets values from
        // 0.00 to 2999.99 in steps of 0.01 in place of its 20 grid values, far more distinct ones
        // than the grid had. Profit was worked out before this, so it no longer follows that
        // input.
        std::mt19937 random(3);
        for (double& v : land.inputs[0])
            v = static_cast<double>(random() % 300000) / 100;
    }
    // Three figures here against six from a report, so the inputs start at column 3 instead of 6.
    table.names = {QStringLiteral("Прибыль"), QStringLiteral("Всего сделок"),
                   QStringLiteral("Просадка %")};
    table.columns = {land.profit, land.trades, land.drawdownPercent};
    table.isInput = {false, false, false};
    const QString inputNames[] = {QStringLiteral("FastPeriod"), QStringLiteral("SlowPeriod"),
                                  QStringLiteral("StopLoss")};
    // Running over the inputs that were made lets the one-input case take just the first name.
    for (std::size_t k = 0; k < land.inputs.size(); ++k) {
        table.names.push_back(inputNames[k]);
        table.columns.push_back(land.inputs[k]);
        table.isInput.push_back(true);
    }
    return table;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption report(QStringLiteral("report"), QStringLiteral("report"),
                                    QStringLiteral("file"));
    const QCommandLineOption kind(QStringLiteral("case"), QStringLiteral("case"),
                                  QStringLiteral("kind"));
    const QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("tab"), QStringLiteral("n"),
                                 QStringLiteral("0"));
    const QCommandLineOption select(QStringLiteral("select"), QStringLiteral("row"),
                                    QStringLiteral("row"), QStringLiteral("-1"));
    const QCommandLineOption fold(QStringLiteral("fold"), QStringLiteral("fold"),
                                  QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption shot(QStringLiteral("shot"), QStringLiteral("chart png"),
                                  QStringLiteral("file"));
    const QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("panel png"),
                                  QStringLiteral("file"));
    const QCommandLineOption figure(QStringLiteral("figure"), QStringLiteral("figure column"),
                                    QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({report, kind, tab, select, fold, shot, grab, figure});
    parser.process(app);

    // --report wins when --case is given as well.
    Table table = parser.isSet(report) ? test::ReadReportTable(parser.value(report))
                                       : FromLandscape(parser.value(kind));
    // The derived column the analysis window adds.
    std::vector<const std::vector<double>*> inputs;
    // These pointers aim at elements of table.columns, so they must be used before the stability
    // column is appended: growing the vector may move its elements.
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (table.isInput[i])
            inputs.push_back(&table.columns[i]);
    }
    std::vector<int> rows(table.columns[0].size());
    std::iota(rows.begin(), rows.end(), 0);
    // The profit column is passed for both column arguments, and rows names every row in storage
    // order.
    StabilityResult stability = ComputeStability(inputs, table.columns[0], table.columns[0], rows);
    table.names.push_back(QStringLiteral("Устойчивость"));
    table.columns.push_back(stability.score);
    table.isInput.push_back(false);

    // Gathered after the last column is added, because the addresses handed to the panel must stay
    // put. The table is declared before the panel and so outlives it.
    std::vector<ChartColumn> columns;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        columns.push_back({table.names[i], &table.columns[i], table.isInput[i]});

    ChartPanel panel;
    panel.resize(1000, 720);
    panel.SetColumns(columns, 0);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is sent by
    // hand.
    if (auto* box = panel.findChild<QComboBox*>(QStringLiteral("fold"))) {
        box->setCurrentIndex(parser.value(fold).toInt());
        emit box->activated(box->currentIndex());
    }
    // A negative number picks the last entry, so the caller need not know how many there are.
    if (auto* box = panel.findChild<QComboBox*>(QStringLiteral("figure"))) {
        box->setCurrentIndex(parser.value(figure).toInt() < 0 ? box->count() - 1
                                                              : parser.value(figure).toInt());
        emit box->activated(box->currentIndex());
    }
    panel.SetSelectedRow(parser.value(select).toInt());
    QObject::connect(&panel, &ChartPanel::CellConditionsRequested, &panel,
                     [](int xc, double x, int yc, double y) {
                         qInfo("cell: column %d = %g, column %d = %g", xc, x, yc, y);
                     });
    // The demo plays the window's part: the row the panel reports is handed back as its selection.
    QObject::connect(&panel, &ChartPanel::RowActivated, &panel, [&panel](int row) {
        qInfo("row %d", row);
        panel.SetSelectedRow(row);
    });
    panel.show();
    panel.ShowTab(static_cast<ChartPanel::Tab>(parser.value(tab).toInt()));
    if (parser.isSet(shot) || parser.isSet(grab)) {
        // The delay lets the event loop show the panel first. Capturing main's locals by reference
        // works because exec runs inside main. --shot renders at a fixed size, while --grab takes
        // the panel as it stands.
        QTimer::singleShot(300, &panel, [&] {
            panel.ReplotNow();
            if (parser.isSet(shot))
                panel.Render(QSize(1000, 700)).save(parser.value(shot));
            if (parser.isSet(grab))
                panel.grab().save(parser.value(grab));
            app.quit();
        });
    }
    return app.exec();
}
