#include "Model/OffGuiThread.h"

#include "Model/WorkInHand.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <atomic>

namespace {

std::atomic<int> onTheirWay{0};

} // namespace

namespace OffGuiThread {

Pending pending() {
    ++onTheirWay;
    return Pending(nullptr, [held = WorkInHand::begin()](void*) {
        // The last one may end on a worker: the GUI thread, waiting in `settle`, wakes to see it.
        if (--onTheirWay == 0)
            if (QCoreApplication* app = QCoreApplication::instance())
                if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
                    dispatcher->wakeUp();
    });
}

void settle() {
    while (onTheirWay > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace OffGuiThread
