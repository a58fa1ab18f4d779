#pragma once
// Makes the small picture of one file, on any thread: a still image decoded at the size it
// is shown at (the reader scales while it decodes where the format allows, and turns the
// picture as its orientation tag says), or a frame of a video, which a service the storage
// model hands in writes. A thumbnail fills the requested size and is cut to it, centred; the
// viewer's picture is made whole, to fit inside the size. Paths are bytes: a file whose name
// is not UTF-8 is read by its own name.

#include <QImage>
#include <QSize>

#include <functional>
#include <string>

// How a picture meets the size asked for.
enum class ThumbnailFit { fill, whole };

struct ThumbnailJob {
    std::string path;
    bool video = false;
    QSize pixels; // the size to fill, or to fit inside, in device pixels
    ThumbnailFit fit = ThumbnailFit::fill;
};

namespace ThumbnailMaker {

// Writes a frame of the video at `video` as a PNG at `frame`, its longest side `pixels` long;
// false when none was made.
using VideoFrames = std::function<bool(const std::string& video, const std::string& frame, int pixels)>;

// The thumbnail, or a null image when none can be made (unreadable, not a picture, no video
// frame).
QImage make(const ThumbnailJob& job, const VideoFrames& videoFrames);
QImage picture(const std::string& path, QSize pixels, ThumbnailFit fit = ThumbnailFit::fill);
QImage videoFrame(const std::string& path, QSize pixels, const VideoFrames& videoFrames);
// `make` with these video frames; none: videos get no thumbnail.
std::function<QImage(const ThumbnailJob&)> maker(VideoFrames videoFrames);

} // namespace ThumbnailMaker
