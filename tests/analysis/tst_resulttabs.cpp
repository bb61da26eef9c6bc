// A result tab's scatter takes a click as the charts do: the dot nearest on screen within reach
// selects its pass, a drag or a click far from every dot selects none.
#include "analysis/ForwardTab.h"

#include <qcustomplot.h>

#include <QSignalSpy>
#include <QTest>

using namespace vantrel;

class ResultTabsTest : public QObject {
    Q_OBJECT
private slots:
    void forwardScatterClick_data()
    {
        QTest::addColumn<QPointF>("pressAt"); // in plot coordinates (back, forward)
        QTest::addColumn<QPoint>("releaseBy"); // pixels from the press
        QTest::addColumn<int>("activated");     // the storage row, -1 for none
        QTest::newRow("on a dot") << QPointF(200, 30) << QPoint() << 12;
        QTest::newRow("a few pixels beside a dot") << QPointF(100, 10) << QPoint(2, -2) << 11;
        QTest::newRow("a drag is no click") << QPointF(200, 30) << QPoint(20, 0) << -1;
        QTest::newRow("far from every dot") << QPointF(150, 60) << QPoint() << -1;
    }
    void forwardScatterClick()
    {
        QFETCH(QPointF, pressAt);
        QFETCH(QPoint, releaseBy);
        QFETCH(int, activated);
        ForwardTab tab;
        tab.resize(1000, 600);
        tab.show();
        tab.SetResult({}, {10, 11, 12}, {0, 100, 200}, {0, 10, 30}, QStringLiteral("Прибыль"),
                      QStringLiteral("Прибыль вперёд"), QStringLiteral(","));
        QCustomPlot* plot = tab.Plot();
        plot->xAxis->setRange(-20, 220);
        plot->yAxis->setRange(-10, 70);
        plot->replot(QCustomPlot::rpImmediateRefresh);
        QSignalSpy spy(&tab, &ForwardTab::RowActivated);
        const QPoint at(int(plot->xAxis->coordToPixel(pressAt.x())),
                        int(plot->yAxis->coordToPixel(pressAt.y())));
        QTest::mousePress(plot, Qt::LeftButton, {}, at);
        QTest::mouseRelease(plot, Qt::LeftButton, {}, at + releaseBy);
        QCOMPARE(spy.count(), activated < 0 ? 0 : 1);
        if (activated >= 0)
            QCOMPARE(spy.at(0).at(0).toInt(), activated);
    }
};

QTEST_MAIN(ResultTabsTest)
#include "tst_resulttabs.moc"
