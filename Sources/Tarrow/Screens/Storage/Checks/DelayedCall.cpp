/*
 * Makes a call after a wait through a helper object that holds the timer and deletes itself
 * afterwards. The helper is a child of the owner, so it is destroyed with it.
 */
#include "Screens/Storage/Checks/DelayedCall.h"

namespace {

class DelayedCall : public QObject {
public:
    DelayedCall(QObject* owner, std::unique_ptr<OneShotTimer> timer) : QObject(owner), timer_(std::move(timer)) {}
    void start(std::chrono::milliseconds wait, std::function<void()> call) {
        timer_->start(wait, [this, call = std::move(call)] {
            call();
            // Not a plain delete: this runs inside the callback of the timer that the object owns.
            deleteLater();
        });
    }

private:
    std::unique_ptr<OneShotTimer> timer_;
};

} // namespace

void callAfter(QObject* owner, std::unique_ptr<OneShotTimer> timer, std::chrono::milliseconds wait,
               std::function<void()> call) {
    (new DelayedCall(owner, std::move(timer)))->start(wait, std::move(call));
}
