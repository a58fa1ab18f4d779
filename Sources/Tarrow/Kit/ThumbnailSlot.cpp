/*
 * Asks the cache for the current file's picture when the file is set and again when the cache
 * reports it loaded; reports for other paths are ignored.
 */
#include "Kit/ThumbnailSlot.h"

#include "Storage/ThumbnailCache.h"

ThumbnailSlot::ThumbnailSlot(ThumbnailCache& cache, QSizeF size, QObject* parent)
    : QObject(parent), cache_(cache), size_(size) {
    connect(&cache, &ThumbnailCache::loaded, this, [this](const std::string& path) {
        if (path == path_) take();
    });
    connect(&cache, &ThumbnailCache::failed, this, [this](const std::string& path) {
        if (path != path_ || !picture_) return;
        picture_.reset();
        emit pictureChanged();
    });
}

void ThumbnailSlot::show(const std::string& path, bool video, qreal scale) {
    path_ = path;
    video_ = video;
    scale_ = scale;
    take();
}

void ThumbnailSlot::take() {
    std::optional<QPixmap> found = cache_.image(path_, video_, size_, scale_);
    // Nothing to show yet: the old picture stays, and a later loaded signal for this path calls
    // take() again.
    if (!found) return;
    picture_ = std::move(found);
    emit pictureChanged();
}
