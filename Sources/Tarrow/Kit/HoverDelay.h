#pragma once
// When a hover popover is open: after the pointer has rested on its view for 0.35 s, and no
// longer once it leaves. Each entry restarts the wait; a leave cancels it, so a cancelled
// wait can never open the popover later. The timer is handed in so tests drive it.

#include <chrono>
#include <functional>
#include <memory>

// A one-shot timer: `start` replaces any wait that is pending.
class HoverTimer {
public:
    virtual ~HoverTimer() = default;
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

// The timer of the event loop.
std::unique_ptr<HoverTimer> eventLoopTimer();
// Where a view that opens hover popovers gets their timers (tests hand in their own).
using HoverTimers = std::function<std::unique_ptr<HoverTimer>()>;

class HoverDelay {
public:
    static constexpr std::chrono::milliseconds delay{350};

    // `changed` is called with the new state each time the popover opens or closes.
    HoverDelay(std::unique_ptr<HoverTimer> timer, std::function<void(bool shown)> changed);

    // The pointer entered (true) or left (false) the view.
    void hover(bool inside);
    // The popover was closed by other means (the platform dismissed it).
    void dismissed();
    bool shown() const { return shown_; }
    bool waiting() const { return waiting_; }

private:
    void set(bool shown);

    std::unique_ptr<HoverTimer> timer_;
    std::function<void(bool)> changed_;
    bool shown_ = false;
    bool waiting_ = false;
    unsigned wait_ = 0; // which wait is pending: a call of an older one does nothing
};
