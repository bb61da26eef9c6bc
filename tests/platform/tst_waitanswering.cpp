#include "platform/WaitAnswering.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

using namespace vantrel;

namespace {

// Something whose going takes a while, as hundreds of megabytes do: it tells on which thread
// it went.
struct SlowToGo {
    std::thread::id* wentOn = nullptr;
    SlowToGo() = default;
    explicit SlowToGo(std::thread::id& where) : wentOn(&where) {}
    SlowToGo(SlowToGo&& other) noexcept : wentOn(std::exchange(other.wentOn, nullptr)) {}
    SlowToGo& operator=(SlowToGo&&) = delete;
    ~SlowToGo()
    {
        if (!wentOn)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        *wentOn = std::this_thread::get_id();
    }
};

} // namespace

class TestWaitAnswering : public QObject {
    Q_OBJECT
private slots:
    void releaseGoesOffTheThreadWhileAnswering();
    void waitAnswersUntilTheWorkIsDone();
};

void TestWaitAnswering::releaseGoesOffTheThreadWhileAnswering()
{
    std::thread::id wentOn;
    int answers = 0;
    ReleaseAnswering(SlowToGo(wentOn), [&answers] { ++answers; });
    // Gone by the time the release returns, on another thread, with answers meanwhile.
    QVERIFY(wentOn != std::thread::id());
    QVERIFY(wentOn != std::this_thread::get_id());
    QVERIFY(answers > 0);
}

void TestWaitAnswering::waitAnswersUntilTheWorkIsDone()
{
    std::atomic<bool> done{false};
    std::future<int> work = std::async(std::launch::async, [&done] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        done = true;
        return 7;
    });
    int answers = 0;
    WaitAnswering(work, [&answers] { ++answers; });
    QVERIFY(done);
    QVERIFY(answers > 0);
    // The result stays for the caller.
    QCOMPARE(work.get(), 7);
    // A future without work is done at once.
    WaitAnswering(work, [] { QFAIL("no answer for a future without work"); });
}

QTEST_MAIN(TestWaitAnswering)
#include "tst_waitanswering.moc"
