/*
 * Answers thumbnail requests from memory and has the missing pictures made on a thread pool. A
 * miss in image() queues a request, work() takes it on a worker and runs the maker, and finish()
 * stores the result and signals the outcome. The queue and the count of busy workers are shared
 * between threads under waitingLock_. The cache and the set of asked keys have no lock of their
 * own, so the calls that use them belong on one thread.
 */
#include "Storage/ThumbnailCache.h"

#include <QPointer>

#include <cmath>

ThumbnailCache::ThumbnailCache(Maker maker, int workers, QObject* parent) : QObject(parent), maker_(std::move(maker)) {
    workers_.setMaxThreadCount(workers);
}

// The queue is emptied first, so the wait covers just the pictures being made now. The wait itself
// is needed because workers use this object's members.
ThumbnailCache::~ThumbnailCache() {
    {
        const std::lock_guard hold(waitingLock_);
        waiting_.clear();
    }
    workers_.waitForDone();
}

// The width loses its fraction, so 160.2 and 160.7 both end in #160; a whole picture of that width
// ends in #160-whole.
QByteArray ThumbnailCache::key(const std::string& path, double width, ThumbnailFit fit) {
    return QByteArray(path.data(), static_cast<qsizetype>(path.size())) + '#' +
           QByteArray::number(static_cast<qint64>(std::trunc(width))) +
           (fit == ThumbnailFit::whole ? QByteArrayLiteral("-whole") : QByteArray());
}

std::optional<QPixmap> ThumbnailCache::image(const std::string& path, bool video, QSizeF size, qreal scale,
                                             ThumbnailFit fit) {
    const QByteArray name = key(path, size.width(), fit);
    if (const QPixmap* stored = cache_.object(name)) return *stored;
    if (asked_.contains(name)) return std::nullopt;
    asked_.insert(name);
    bool wake = false;
    {
        const std::lock_guard hold(waitingLock_);
        waiting_.push_back({name, {path, video, (size * scale).toSize(), fit}, OffGuiThread::pending()});
        while (waiting_.size() > waitingBound) {
            // A dropped key must leave the asked set too, or later requests for it would be taken
            // as already on their way.
            asked_.remove(waiting_.front().key);
            waiting_.pop_front();
        }
        // The worker is counted under the lock that work() holds when it finds the queue empty and
        // steps down, so a new request is either seen by a running worker or wakes another.
        if (busyWorkers_ < workers_.maxThreadCount()) {
            ++busyWorkers_;
            wake = true;
        }
    }
    if (wake) workers_.start([this, self = QPointer<ThumbnailCache>(this)] { work(self); });
    return std::nullopt;
}

qint64 ThumbnailCache::bytes() const {
    qint64 total = 0;
    for (const QByteArray& name : cache_.keys()) {
        const QPixmap* pixmap = cache_.object(name);
        // Widening to 64 bits comes before the multiplication; 160 by 120 pixels at 32 bits gives
        // 76,800 bytes.
        total += qint64(pixmap->width()) * pixmap->height() * pixmap->depth() / 8;
    }
    return total;
}

void ThumbnailCache::work(const QPointer<ThumbnailCache>& self) {
    for (;;) {
        Waiting next;
        {
            const std::lock_guard hold(waitingLock_);
            if (waiting_.empty()) {
                --busyWorkers_;
                return;
            }
            next = std::move(waiting_.back());
            waiting_.pop_back();
        }
        // The maker runs outside the lock, so image() can go on queueing during a slow decode.
        const QImage image = maker_(next.job);
        OffGuiThread::handBack(
            self, [key = next.key, job = next.job, image](ThumbnailCache& cache) { cache.finish(key, job, image); },
            std::move(next.pending));
    }
}

void ThumbnailCache::finish(const QByteArray& key, const ThumbnailJob& job, const QImage& image) {
    // The key is cleared before either signal, so a slot that asks again after a failure can queue
    // a new request.
    asked_.remove(key);
    if (!image.isNull()) {
        // The cache owns the pixmap and evicts by cost: a whole picture costs 250 of 2,000, so
        // eight of them fill it.
        cache_.insert(key, new QPixmap(QPixmap::fromImage(image)), job.fit == ThumbnailFit::whole ? wholeCost : 1);
        emit loaded(job.path);
    } else {
        emit failed(job.path);
    }
}
