#pragma once
// The app's one-shot timer: `start` replaces any wait that is pending. It is handed to what
// waits (hover popovers, toasts, delayed calls), so tests drive it on a clock of their own.

#include <chrono>
#include <functional>
#include <memory>

class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

// The timer of the event loop.
std::unique_ptr<OneShotTimer> eventLoopTimer();
// Where a view that opens hover popovers gets their timers (tests hand in their own).
using OneShotTimers = std::function<std::unique_ptr<OneShotTimer>()>;
