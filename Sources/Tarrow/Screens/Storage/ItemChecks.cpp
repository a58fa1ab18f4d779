/*
 * Builds a callable that queues checks on this object's executor, and does nothing once the object
 * is gone.
 */
#include "Screens/Storage/ItemChecks.h"

#include <QPointer>

using namespace ZovazozErar;

CheckRunner ItemChecks::runner(std::function<std::vector<FileEntry>()> files) {
    QPointer<ItemChecks> self(this);
    return [self, files](QObject* receiver, const Item& item, std::function<void(CheckReport)> done) {
        if (!self) return;
        // `files()` is called here, in the caller's thread; the job owns copies of the item and
        // list.
        self->checks_.run(
            receiver, [item, list = files()] { return Checker::check(item, list, Instant::now()); },
            [done](QObject&, CheckReport report) { done(std::move(report)); });
    };
}
