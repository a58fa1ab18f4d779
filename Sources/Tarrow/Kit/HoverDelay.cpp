#include "Kit/HoverDelay.h"

#include <QTimer>

namespace {

class EventLoopTimer : public HoverTimer {
public:
    EventLoopTimer() { timer_.setSingleShot(true); }

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        timer_.disconnect();
        QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
        timer_.start(delay);
    }

    void cancel() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<HoverTimer> eventLoopTimer() { return std::make_unique<EventLoopTimer>(); }

HoverDelay::HoverDelay(std::unique_ptr<HoverTimer> timer, std::function<void(bool shown)> changed)
    : timer_(std::move(timer)), changed_(std::move(changed)) {}

void HoverDelay::hover(bool inside) {
    timer_->cancel();
    waiting_ = false;
    if (!inside) {
        set(false);
        return;
    }
    waiting_ = true;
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
