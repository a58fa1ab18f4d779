#pragma once
// The picture of one thumbnail box that shows one file at a time (the inspector's): it asks
// the cache for the file it shows now and takes only a picture for that file, so a load that
// finishes after the box moved on to another file is not shown. The previous file's picture
// stays until the new one arrives.

#include <QObject>
#include <QPixmap>
#include <QSizeF>

#include <optional>
#include <string>

class ThumbnailCache;

class ThumbnailSlot : public QObject {
    Q_OBJECT

public:
    ThumbnailSlot(ThumbnailCache& cache, QSizeF size, QObject* parent = nullptr);

    // Shows the file at `path` from now on, at `scale` pixels a point.
    void show(const std::string& path, bool video, qreal scale);
    const std::string& path() const { return path_; }
    const std::optional<QPixmap>& picture() const { return picture_; }

signals:
    void pictureChanged();

private:
    void take();

    ThumbnailCache& cache_;
    QSizeF size_;
    std::string path_;
    bool video_ = false;
    qreal scale_ = 1;
    std::optional<QPixmap> picture_;
};
