/*
 * Queues item checks and runs them one at a time on a serial worker. A runner's call goes through
 * ask, which queues it and starts it if nothing runs; each finished check then starts the next,
 * until none waits. Only the check itself runs on the worker, while the queue and the running flag
 * stay on this object's side.
 */
#include "Storage/ItemChecks.h"

using namespace ZovazozErar;

ItemChecks::ItemChecks(std::function<Instant()> now, Check check, QObject* parent)
    : QObject(parent), now_(std::move(now)), check_(std::move(check)) {}

CheckReport ItemChecks::standardCheck(const Item& item, const std::vector<FileEntry>& files, Instant now) {
    return Checker::check(item, files, now);
}

CheckRunner ItemChecks::runner(std::function<std::vector<FileEntry>()> files) {
    // A runner may outlive this object; called after that, it does nothing and `done` is not
    // called.
    QPointer<ItemChecks> self(this);
    return [self, files](QObject* receiver, const Item& item, std::function<void(CheckReport)> done) {
        if (self) self->ask({receiver, item, std::move(done), files});
    };
}

void ItemChecks::ask(Waiting check) {
    // Nobody waits any more for what this receiver asked before: its page or popover moved on.
    std::erase_if(waiting_, [&](const Waiting& each) { return each.receiver.data() == check.receiver.data(); });
    waiting_.push_back(std::move(check));
    if (!running_) startNext();
}

void ItemChecks::startNext() {
    std::erase_if(waiting_, [](const Waiting& each) { return !each.receiver; });
    if (waiting_.empty()) return;
    // With A running and B then C asked by other receivers, C starts next, then B.
    Waiting next = std::move(waiting_.back());
    waiting_.pop_back();
    running_ = true;
    checks_.run(
        this,
        [check = check_, item = std::move(next.item), files = next.files(), now = now_()] {
            return check(item, files, now);
        },
        [receiver = next.receiver, done = std::move(next.done)](ItemChecks& self, CheckReport report) {
            self.running_ = false;
            if (receiver) done(std::move(report));
            // `done` may have asked for another check, which then started at once.
            if (!self.running_) self.startNext();
        });
}
