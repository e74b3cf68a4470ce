#include "shell/desktop/QtRunLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

namespace zorvik {
namespace {

using namespace std::chrono_literals;

// These check the adapter's contract (which thread, how often, cancelling), not timings:
// the intervals are tiny and the waits generous.

TEST(QtRunLoop, DelayedJobRunsOnceOnTheGuiThreadEvenWhenItsHandleIsDropped) {
    QtRunLoop loop;
    int runs = 0;
    bool onGuiThread = false;
    loop.scheduleAfter(1ms, [&] {
        ++runs;
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });  // handle dropped at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 5000));
    QTest::qWait(20);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onGuiThread);
}

TEST(QtRunLoop, CancelledJobsNeverRun) {
    QtRunLoop loop;
    int delayed = 0, repeating = 0, marker = 0;
    auto once = loop.scheduleAfter(1ms, [&] { ++delayed; });
    auto timer = loop.scheduleRepeating(1ms, [&] { ++repeating; });
    once->cancel();
    timer->cancel();
    EXPECT_TRUE(once->isCancelled());
    loop.scheduleAfter(5ms, [&] { ++marker; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker == 1; }, 5000));
    QTest::qWait(10);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(repeating, 0);
}

TEST(QtRunLoop, RepeatingTimerKeepsFiringUntilCancelled) {
    QtRunLoop loop;
    int runs = 0;
    auto timer = loop.scheduleRepeating(1ms, [&] { ++runs; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs >= 3; }, 5000));
    timer->cancel();
    const int stopped = runs;
    QTest::qWait(20);
    EXPECT_EQ(runs, stopped);
}

TEST(QtRunLoop, PostFromAnotherThreadRunsOnTheGuiThread) {
    QtRunLoop loop;
    std::atomic<bool> ran{false};
    bool onGuiThread = false;
    std::thread worker([&] {
        loop.post([&] {
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            ran = true;
        });
    });
    worker.join();
    EXPECT_FALSE(ran.load());  // not run on the worker, and not before the loop turns
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load(); }, 5000));
    EXPECT_TRUE(onGuiThread);
}

}  // namespace
}  // namespace zorvik
