#pragma once
// Makes the small picture of one file, on any thread: a still image decoded at the size it
// is shown at (the reader scales while it decodes where the format allows, and turns the
// picture as its orientation tag says), or a frame of a video taken by ffmpegthumbnailer when
// that is installed. The picture fills the requested size and is cut to it, centred.

#include <QImage>
#include <QSize>
#include <QString>

struct ThumbnailJob {
    QString path;
    bool video = false;
    QSize pixels; // the size to fill, in device pixels
};

namespace ThumbnailMaker {

// How long ffmpegthumbnailer may take for one frame.
inline constexpr double videoTimeout = 10;

// The thumbnail, or a null image when none can be made (unreadable, not a picture, no tool).
QImage make(const ThumbnailJob& job);
QImage picture(const QString& path, QSize pixels);
QImage videoFrame(const QString& path, QSize pixels);

} // namespace ThumbnailMaker
