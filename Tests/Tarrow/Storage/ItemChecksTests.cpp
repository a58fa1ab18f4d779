// The item checks' one worker: a slow check (a worktree's git calls) holds it, and meanwhile
// the check on screen is the one that runs next; checks that nobody waits for any more never run.

#include "Tarrow/Screens/Storage/StorageScans.h"

#include "Storage/ItemChecks.h"
#include "TestSupport/Patience.h"

#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using namespace StorageScans;

// A checker that lets one check through each time the test says so, noting what it was asked.
class SlowChecker {
public:
    ItemChecks::Check check() {
        return [this](const Item& item, const std::vector<FileEntry>&, Instant at) {
            std::unique_lock guard(lock_);
            started_.push_back(item.id);
            times_.push_back(at);
            const size_t mine = started_.size();
            changed_.wait(guard, [&] { return released_ >= mine; });
            return CheckReport{.verdict = CheckReport::Verdict::looksSafe, .headline = item.id};
        };
    }
    void release(size_t count = 1) {
        std::lock_guard guard(lock_);
        released_ += count;
        changed_.notify_all();
    }
    std::vector<std::string> started() {
        std::lock_guard guard(lock_);
        return started_;
    }
    // The times the checks were made at.
    std::vector<Instant> times() {
        std::lock_guard guard(lock_);
        return times_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> started_;
    std::vector<Instant> times_;
    size_t released_ = 0;
};

struct ChecksRig {
    SlowChecker slow;
    ItemChecks checks{[] { return now; }, slow.check()};
    CheckRunner run = checks.runner([] { return std::vector<FileEntry>{}; });
    std::vector<std::string> reported;

    // Lets a check still held go, so that the worker can end.
    ~ChecksRig() { slow.release(1000); }

    void ask(QObject* receiver, const std::string& id) {
        run(receiver, item(id, Category::worktrees, Level::review, 1),
            [this](CheckReport report) { reported.push_back(report.headline); });
    }
};

TEST(ItemChecks, TheCheckOnScreenGoesFirstAndChecksNobodyWaitsForNeverRun) {
    ChecksRig rig;
    QObject sheet, pill;
    auto* row = new QObject;

    rig.ask(&sheet, "page 1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.slow.started().size() == 1; }, Patience::milliseconds));
    rig.ask(&pill, "pill"); // its popover then closes: the report is kept for the next opening
    rig.ask(row, "row of an old scan");
    delete row;                // a new scan made the rows again
    rig.ask(&sheet, "page 2"); // "Keep it" on page 1
    rig.ask(&sheet, "page 3"); // "Keep it" on page 2: page 3 is on screen

    rig.slow.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.slow.started().size() == 2; }, Patience::milliseconds));
    EXPECT_EQ(rig.slow.started().back(), "page 3");
    rig.slow.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.reported.size() == 2; }, Patience::milliseconds));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.slow.started().size() == 3; }, Patience::milliseconds));
    rig.slow.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.reported.size() == 3; }, Patience::milliseconds));
    EXPECT_EQ(rig.slow.started(), (std::vector<std::string>{"page 1", "page 3", "pill"}));
    EXPECT_EQ(rig.reported, (std::vector<std::string>{"page 1", "page 3", "pill"}));
    EXPECT_EQ(rig.slow.times(), std::vector<Instant>(3, now)) << "checked at the clock handed in";

    // Idle again: the next check starts at once.
    rig.ask(&pill, "pill again");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.slow.started().size() == 4; }, Patience::milliseconds));
    rig.slow.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.reported.size() == 4; }, Patience::milliseconds));
    EXPECT_EQ(rig.reported.back(), "pill again");
}

TEST(ItemChecks, AReceiverGoneWhileItsCheckRunsGetsNoReport) {
    ChecksRig rig;
    auto* pill = new QObject;
    QObject sheet;
    rig.ask(pill, "pill");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.slow.started().size() == 1; }, Patience::milliseconds));
    rig.ask(&sheet, "page 1");
    delete pill;
    rig.slow.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.reported.size() == 1; }, Patience::milliseconds));
    EXPECT_EQ(rig.reported, std::vector<std::string>{"page 1"});
    EXPECT_EQ(rig.slow.started(), (std::vector<std::string>{"pill", "page 1"}));
}

} // namespace
