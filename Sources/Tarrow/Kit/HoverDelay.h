#pragma once
// When a hover popover is open: after the pointer has rested on its view for 0.35 s, and no
// longer once it leaves. Each entry restarts the wait; a leave cancels it, so a cancelled
// wait can never open the popover later. The timer is handed in so tests drive it.

#include "Kit/OneShotTimer.h"

#include <chrono>
#include <functional>
#include <memory>

class HoverDelay {
public:
    static constexpr std::chrono::milliseconds delay{350};

    // `changed` is called with the new state each time the popover opens or closes.
    HoverDelay(std::unique_ptr<OneShotTimer> timer, std::function<void(bool shown)> changed);

    // The pointer entered (true) or left (false) the view.
    void hover(bool inside);
    // The popover was closed by other means (the platform dismissed it).
    void dismissed();
    bool shown() const { return shown_; }
    bool waiting() const { return waiting_; }

private:
    void set(bool shown);

    std::unique_ptr<OneShotTimer> timer_;
    std::function<void(bool)> changed_;
    bool shown_ = false;
    bool waiting_ = false;
    unsigned wait_ = 0; // which wait is pending: a call of an older one does nothing
};
