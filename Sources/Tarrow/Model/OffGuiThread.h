#pragma once
// Work off the GUI thread whose result is handed back to an object on the GUI thread, and
// dropped when that object is gone by then. The work itself is not stopped when its receiver
// goes: it finishes and its result goes with it. Each piece of work counts as on its way until
// its result was handed back or dropped, so tests and benchmarks can wait for all of them.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace OffGuiThread {

// Counts one piece of work as on its way for as long as a copy of it lives, on any thread.
using Pending = std::shared_ptr<void>;
Pending pending();

// Calls `deliver(*receiver)` on the GUI thread if `receiver` still exists then; `pending`
// ends with the call. Call from any thread, with a `receiver` taken on the GUI thread.
template <typename Receiver, typename Deliver>
void handBack(QPointer<Receiver> receiver, Deliver deliver, Pending pending = OffGuiThread::pending()) {
    // The hop goes through the application object, which outlives every receiver, and the
    // receiver is looked at only there, on the GUI thread that deletes it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver, deliver = std::move(deliver), pending = std::move(pending)]() mutable {
            if (receiver) deliver(*receiver);
        },
        Qt::QueuedConnection);
}

// Runs `work()` on `pool`, then `deliver(*receiver, result)` on the GUI thread if `receiver`
// still exists then. Call from the GUI thread.
template <typename Receiver, typename Work, typename Deliver>
void run(Receiver* receiver, Work work, Deliver deliver, QThreadPool& pool = *QThreadPool::globalInstance()) {
    pool.start([target = QPointer<Receiver>(receiver), work = std::move(work), deliver = std::move(deliver),
                pending = pending()]() mutable {
        handBack(
            target,
            [deliver = std::move(deliver), result = work()](Receiver& to) mutable { deliver(to, std::move(result)); },
            std::move(pending));
    });
}

// For tests and benchmarks: runs the GUI thread's event loop until no work is on its way.
void settle();

} // namespace OffGuiThread
