/*
 * Runs each wait on one `QTimer` held by value, so destroying the object also ends a pending wait.
 */
#include "Kit/OneShotTimer.h"

#include <QTimer>

namespace {

class EventLoopTimer : public OneShotTimer {
public:
    EventLoopTimer() { timer_.setSingleShot(true); }

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override {
        // Drops the previous callback; otherwise connections would pile up and one timeout would
        // run them all.
        timer_.disconnect();
        QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
        timer_.start(delay);
    }

    void cancel() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<OneShotTimer> eventLoopTimer() { return std::make_unique<EventLoopTimer>(); }
