#pragma once
// The thumbnails of the Files screen, kept in memory while their storage model lives (each
// model has one, made with its video frames, see FilePreviews): at most 2,000, keyed
// by the bytes of the file's path and the width asked for ("/a/b.png#160"), so a tile, a row and the
// inspector each get their own while the height and the display scale share one. Pictures
// are made on worker threads (ThumbnailMaker) and turned into pixmaps here, on the GUI thread.
// A failure is never kept, so the next request tries again. Requests for a key already on its
// way are merged; a worker takes the latest waiting request first (what was scrolled to last
// is what is on screen) and the oldest beyond a bound are dropped, to be asked again when they
// are drawn again. A busy worker goes on to the next request by itself, so a paint that asks
// for many thumbnails wakes a worker only when one is idle: waking threads costs the GUI
// thread more than queueing.

#include "Model/OffGuiThread.h"
#include "Storage/ThumbnailMaker.h"

#include <QByteArray>
#include <QCache>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSizeF>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class ThumbnailCache : public QObject {
    Q_OBJECT

public:
    using Maker = std::function<QImage(const ThumbnailJob&)>;

    static constexpr int capacity = 2000;
    // A whole picture for the viewer counts as this many thumbnails, so only a few are kept.
    static constexpr int wholeCost = capacity / 8;
    // Requests waiting for a worker beyond this many are dropped, oldest first.
    static constexpr int waitingBound = 256;

    // Without a maker: pictures only, videos get no thumbnail.
    explicit ThumbnailCache(Maker maker = ThumbnailMaker::maker({}), int workers = 2, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    static QByteArray key(const std::string& path, double width, ThumbnailFit fit = ThumbnailFit::fill);

    // The stored thumbnail of the file at that width, or none; on a miss a load starts. `size`
    // is in points, made at `scale` pixels a point.
    std::optional<QPixmap> image(const std::string& path, bool video, QSizeF size, qreal scale,
                                 ThumbnailFit fit = ThumbnailFit::fill);

    int count() const { return static_cast<int>(cache_.count()); }
    // The pixel memory the stored thumbnails hold.
    qint64 bytes() const;

signals:
    // A thumbnail of the file at `path` was stored.
    void loaded(const std::string& path);
    // No thumbnail could be made for the file at `path`; nothing was stored.
    void failed(const std::string& path);

private:
    struct Waiting {
        QByteArray key;
        ThumbnailJob job;
        OffGuiThread::Pending pending; // from the request until its picture is back or dropped
    };

    void work(const QPointer<ThumbnailCache>& self); // on a worker: makes waiting requests until none is left
    void finish(const QByteArray& key, const ThumbnailJob& job, const QImage& image);

    const Maker maker_;
    QThreadPool workers_;
    QCache<QByteArray, QPixmap> cache_{capacity};
    QSet<QByteArray> asked_; // keys waiting, being made or on their way back
    std::mutex waitingLock_;
    std::deque<Waiting> waiting_; // newest at the back; under waitingLock_
    int busyWorkers_ = 0;         // under waitingLock_
};
