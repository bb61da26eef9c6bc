// A termination signal reaches the program as a call on its event loop, once per signal.
#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QTest>

#include <csignal>

using namespace vantrel;

// Raises real signals in the test process and checks that a living TerminationSignals turns each
// into one later call. The catcher must be active before the raise, because the default action of
// these signals ends the process.
class TestTerminationSignals : public QObject {
    Q_OBJECT

private slots:
    void signalsBecomeCallsOnTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalsBecomeCallsOnTheEventLoop()
    {
        QFETCH(int, signal);
        int calls = 0;
        const TerminationSignals catcher([&calls] { ++calls; });
        QVERIFY(catcher.Active());
        // std::raise returns only after the handler has run, so a count of 0 next shows the call
        // waits for the event loop, which QTRY_COMPARE runs.
        std::raise(signal);
        QCOMPARE(calls, 0); // not from inside the handler
        QTRY_COMPARE(calls, 1);
        std::raise(signal);
        QTRY_COMPARE(calls, 2);
    }

    void onlyOneAtATime()
    {
        const TerminationSignals first([] {});
        const TerminationSignals second([] {});
        QVERIFY(first.Active());
        QVERIFY(!second.Active());
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)

#include "tst_terminationsignals.moc"
