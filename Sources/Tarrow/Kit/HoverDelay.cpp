/*
 * Turns pointer entries and leaves into one open or closed state and reports it through `changed_`
 * only when it flips.
 */
#include "Kit/HoverDelay.h"

HoverDelay::HoverDelay(std::unique_ptr<OneShotTimer> timer, std::function<void(bool shown)> changed)
    : timer_(std::move(timer)), changed_(std::move(changed)) {}

void HoverDelay::hover(bool inside) {
    timer_->cancel();
    waiting_ = false;
    if (!inside) {
        set(false);
        return;
    }
    waiting_ = true;
    // The callback keeps the number of its own wait, so one left from an earlier entry fails the
    // comparison and opens nothing.
    timer_->start(delay, [this, wait = ++wait_] {
        if (!waiting_ || wait != wait_) return;
        waiting_ = false;
        set(true);
    });
}

void HoverDelay::dismissed() { set(false); }

void HoverDelay::set(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    if (changed_) changed_(shown);
}
