#pragma once
// One-shot timers on a clock the test moves by hand: each timer has its own pending call, fired
// when the clock passes its deadline. The clock must outlive the timers it hands out.

#include "Kit/OneShotTimer.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FakeClock {
public:
    class Timer : public OneShotTimer {
    public:
        explicit Timer(FakeClock& clock) : clock_(clock) { clock_.timers_.push_back(this); }
        ~Timer() override { std::erase(clock_.timers_, this); }
        void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
            deadline_ = clock_.now_ + delay;
            fire_ = std::move(fire);
        }
        void cancel() override { deadline_.reset(); }

    private:
        friend class FakeClock;
        FakeClock& clock_;
        std::optional<std::chrono::milliseconds> deadline_;
        std::function<void()> fire_;
    };

    std::unique_ptr<OneShotTimer> timer() { return std::make_unique<Timer>(*this); }
    OneShotTimers timers() {
        return [this] { return timer(); };
    }

    // Moves the clock on and fires every wait that is due by then.
    void advance(std::chrono::milliseconds step) {
        now_ += step;
        for (bool fired = true; fired;) {
            fired = false;
            for (Timer* timer : timers_) {
                if (!timer->deadline_ || *timer->deadline_ > now_) continue;
                timer->deadline_.reset();
                auto call = std::move(timer->fire_);
                call(); // may start or delete timers: look again from the start
                fired = true;
                break;
            }
        }
    }

private:
    std::chrono::milliseconds now_{0};
    std::vector<Timer*> timers_;
};
