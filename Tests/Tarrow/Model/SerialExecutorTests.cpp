/*
 * Tests a queue that runs jobs one at a time on another thread, and the watchdog that reports a
 * job running too long. Promises hold a job in place while the test looks at the executor, and
 * atomics or a mutex carry what the job saw back to the test. Waiting is done with qWaitFor, which
 * keeps the event loop turning so that results can reach the GUI thread. The watchdog's clock is a
 * plain variable that moves only when the test moves it.
 */
#include "Model/SerialExecutor.h"
#include "Model/Watchdog.h"
#include "TestSupport/Patience.h"

#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <vector>

TEST(SerialExecutor, RunsJobsOneAfterAnotherInPostingOrderOffTheGuiThread) {
    std::mutex lock;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onGuiThread{false};
    QThread* gui = QThread::currentThread();
    {
        SerialExecutor executor("test");
        for (int i = 0; i < 50; ++i)
            executor.post([&, i] {
                // The increment returns how many jobs are inside at that moment: 1 when they run
                // in turn, 2 as soon as one starts before another has ended.
                if (++running > 1) overlapped = true;
                if (QThread::currentThread() == gui) onGuiThread = true;
                {
                    std::lock_guard guard(lock);
                    order.push_back(i);
                }
                --running;
            });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                std::lock_guard guard(lock);
                return order.size() == 50;
            },
            Patience::milliseconds));
    }
    // No lock is needed now: all 50 entries were seen under it, and no job adds another.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onGuiThread);
}

TEST(SerialExecutor, PublishesOnTheGuiThreadAndDropsResultsForAReceiverThatIsGone) {
    SerialExecutor executor("test");
    QThread* gui = QThread::currentThread();

    QObject receiver;
    std::optional<int> published;
    bool publishedOnGui = false;
    executor.run(
        &receiver, [] { return 42; },
        [&](QObject&, int value) {
            published = value;
            publishedOnGui = QThread::currentThread() == gui;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.has_value(); }, Patience::milliseconds));
    EXPECT_EQ(*published, 42);
    EXPECT_TRUE(publishedOnGui);

    // Declared after the executor, so if an assertion leaves the test early the promise is
    // destroyed first, which wakes a job still waiting on it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto* doomed = new QObject;
    bool reachedGone = false;
    std::atomic<bool> workDone{false};
    executor.run(
        doomed,
        [released, &workDone] {
            released.wait();
            workDone = true;
            return 1;
        },
        [&](QObject&, int) { reachedGone = true; });
    // The work is still held at this point, so the receiver is gone before there is a result. The
    // work itself must still run to its end; only the publishing is dropped.
    delete doomed;
    release.set_value();
    executor.waitForPosted();
    OffGuiThread::settle(); // the result's hop has been made, and dropped
    EXPECT_TRUE(workDone);
    EXPECT_FALSE(reachedGone);
}

TEST(SerialExecutor, TellsWhichJobIsRunning) {
    SerialExecutor executor("test");
    EXPECT_EQ(executor.runningJob(), std::nullopt);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};
    // An empty job goes first so that the number checked below is 2, which shows that jobs are
    // counted from 1 in posting order.
    executor.post([] {});
    executor.post([&, released] {
        started = true;
        released.wait();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, Patience::milliseconds));
    EXPECT_EQ(executor.runningJob(), 2u);
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !executor.runningJob().has_value(); }, Patience::milliseconds));
}

TEST(Watchdog, ReportsAJobRunningPastTheLimitOnceAndANewHangAgain) {
    SerialExecutor executor("activity");
    auto now = std::chrono::steady_clock::time_point{};
    std::vector<std::string> lines;
    Watchdog watchdog(
        {&executor}, std::chrono::minutes(5), [&] { return now; },
        [&](const std::string& line) { lines.push_back(line); });

    // Returns once the job is known to be running. The job writes to the local flag by reference,
    // so the wait also keeps that flag alive until the write is done.
    auto hang = [&](std::promise<void>& release) {
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> started{false};
        executor.post([&started, released] {
            started = true;
            released.wait();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, Patience::milliseconds));
    };

    watchdog.check(); // idle
    std::promise<void> first;
    hang(first);
    // This check sees the job at time zero. At 5:00 nothing is reported, at 5:01 the line comes,
    // and at 15:01 the same job adds no second one.
    watchdog.check();
    now += std::chrono::minutes(5);
    watchdog.check();
    EXPECT_TRUE(lines.empty()) << "exactly five minutes is not past the limit";
    now += std::chrono::seconds(1);
    watchdog.check();
    now += std::chrono::minutes(10);
    watchdog.check();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Tarrow: the activity work has been running for 5 minutes; its refreshes wait until it ends.");

    first.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !executor.runningJob().has_value(); }, Patience::milliseconds));
    watchdog.check();
    std::promise<void> second;
    hang(second);
    watchdog.check();
    // The second job was first checked at 15:01, so six more minutes put it past the limit and a
    // second line is due.
    now += std::chrono::minutes(6);
    watchdog.check();
    EXPECT_EQ(lines.size(), 2u);
    second.set_value();
}
