// When a hover popover opens and closes, on a clock the test moves by hand.

#include "Kit/HoverDelay.h"
#include "Tarrow/Kit/FakeOneShotTimers.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Rig {
    FakeClock clock;
    std::vector<bool> changes;
    HoverDelay delay{clock.timer(), [this](bool shown) { changes.push_back(shown); }};
};

TEST(HoverDelay, CrossingFasterThanTheDelayOpensNothing) {
    Rig rig;
    rig.delay.hover(true);
    EXPECT_TRUE(rig.delay.waiting());
    rig.clock.advance(349ms);
    rig.delay.hover(false);
    rig.clock.advance(1s);
    EXPECT_FALSE(rig.delay.shown());
    EXPECT_TRUE(rig.changes.empty());
}

TEST(HoverDelay, RestingOpensAfterTheDelayAndLeavingClosesAtOnce) {
    Rig rig;
    rig.delay.hover(true);
    rig.clock.advance(349ms);
    EXPECT_FALSE(rig.delay.shown());
    rig.clock.advance(1ms);
    EXPECT_TRUE(rig.delay.shown());
    rig.delay.hover(false);
    EXPECT_FALSE(rig.delay.shown());
    EXPECT_EQ(rig.changes, (std::vector<bool>{true, false}));
}

TEST(HoverDelay, ReenteringRestartsTheDelayFromTheReentry) {
    Rig rig;
    rig.delay.hover(true);
    rig.clock.advance(300ms);
    rig.delay.hover(false);
    rig.clock.advance(20ms);
    rig.delay.hover(true);
    rig.clock.advance(330ms); // 350 ms after the first entry: that wait was cancelled
    EXPECT_FALSE(rig.delay.shown());
    rig.clock.advance(20ms);
    EXPECT_TRUE(rig.delay.shown());
    EXPECT_EQ(rig.changes, (std::vector<bool>{true}));
}

TEST(HoverDelay, ACancelledWaitThatFiresLateDoesNotOpen) {
    // A timer that cannot take back a call already queued still must not open the popover.
    FakeClock clock;
    std::function<void()> queued;
    struct LateTimer : OneShotTimer {
        std::function<void()>* queued;
        void start(std::chrono::milliseconds, std::function<void()> fire) override { *queued = std::move(fire); }
        void cancel() override {}
    };
    auto timer = std::make_unique<LateTimer>();
    timer->queued = &queued;
    std::vector<bool> changes;
    HoverDelay delay(std::move(timer), [&](bool shown) { changes.push_back(shown); });
    delay.hover(true);
    auto first = queued;
    delay.hover(false);
    first();
    EXPECT_FALSE(delay.shown());
    // Nor once the pointer is back: only the wait of the latest entry opens it.
    delay.hover(true);
    first();
    EXPECT_FALSE(delay.shown());
    queued();
    EXPECT_TRUE(delay.shown());
    EXPECT_EQ(changes, (std::vector<bool>{true}));
}

TEST(HoverDelay, DismissalClosesAndTheNextEntryWaitsAgain) {
    Rig rig;
    rig.delay.hover(true);
    rig.clock.advance(350ms);
    rig.delay.dismissed();
    EXPECT_FALSE(rig.delay.shown());
    rig.delay.hover(true);
    rig.clock.advance(100ms);
    EXPECT_FALSE(rig.delay.shown());
    rig.clock.advance(250ms);
    EXPECT_TRUE(rig.delay.shown());
}

} // namespace
