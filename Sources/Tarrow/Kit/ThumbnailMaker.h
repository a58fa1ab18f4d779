#pragma once
// Makes the small picture of one file, on any thread: a still image decoded at the size it
// is shown at (the reader scales while it decodes where the format allows, and turns the
// picture as its orientation tag says), or a frame of a video taken by ffmpegthumbnailer when
// that is installed. A thumbnail fills the requested size and is cut to it, centred; the
// viewer's picture is made whole, to fit inside the size.

#include <QImage>
#include <QSize>
#include <QString>

// How a picture meets the size asked for.
enum class ThumbnailFit { fill, whole };

struct ThumbnailJob {
    QString path;
    bool video = false;
    QSize pixels; // the size to fill, or to fit inside, in device pixels
    ThumbnailFit fit = ThumbnailFit::fill;
};

namespace ThumbnailMaker {

// How long ffmpegthumbnailer may take for one frame.
inline constexpr double videoTimeout = 10;

// The thumbnail, or a null image when none can be made (unreadable, not a picture, no tool).
QImage make(const ThumbnailJob& job);
QImage picture(const QString& path, QSize pixels, ThumbnailFit fit = ThumbnailFit::fill);
QImage videoFrame(const QString& path, QSize pixels);

} // namespace ThumbnailMaker
