// The app's work in hand as the screenshot tour waits for it: a job on an executor counts until
// it has run and its result's hop until that is handed back, and work begun after a mark is
// not waited for.

#include "Model/OffGuiThread.h"
#include "Model/SerialExecutor.h"
#include "Model/WorkInHand.h"
#include "TestSupport/Patience.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

TEST(WorkInHand, AJobAndItsResultCountUntilTheResultIsHandedBack) {
    SerialExecutor executor("test");
    QObject receiver;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool delivered = false;
    executor.run(
        &receiver,
        [released] {
            released.wait();
            return 1;
        },
        [&](QObject&, int) { delivered = true; });
    const uint64_t mark = WorkInHand::latest();
    QTest::qWait(50);
    EXPECT_FALSE(WorkInHand::doneUpTo(mark)) << "the job has not run";
    release.set_value();
    executor.waitForPosted();
    // Its result's hop is on its way until the GUI thread has handed it back.
    const uint64_t hop = WorkInHand::latest();
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(WorkInHand::doneUpTo(hop));
    ASSERT_TRUE(QTest::qWaitFor([&] { return WorkInHand::doneUpTo(hop); }, Patience::milliseconds));
    EXPECT_TRUE(delivered);
    // Work begun after a mark is not waited for.
    const WorkInHand::Held later = WorkInHand::begin();
    EXPECT_TRUE(WorkInHand::doneUpTo(hop));
    EXPECT_FALSE(WorkInHand::doneUpTo(WorkInHand::latest()));
}

TEST(WorkInHand, WorkOffTheGuiThreadCountsUntilItsResultIsHandedBack) {
    QObject receiver;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool delivered = false;
    OffGuiThread::run(
        &receiver,
        [released] {
            released.wait();
            return 1;
        },
        [&](QObject&, int) { delivered = true; });
    const uint64_t mark = WorkInHand::latest();
    QTest::qWait(50);
    EXPECT_FALSE(WorkInHand::doneUpTo(mark));
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return WorkInHand::doneUpTo(mark); }, Patience::milliseconds));
    EXPECT_TRUE(delivered);
}
