/*
 * Turns a file into a small image, and gives a null image when that fails. make() sends a job to
 * picture() or videoFrame(), and a video's frame, once written to a temporary PNG, goes through
 * picture() as well. Nothing is shared between calls apart from the video service that maker()
 * captures.
 */
#include "Storage/ThumbnailMaker.h"

#include "Storage/HeldFile.h"

#include <QImageReader>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace ThumbnailMaker {

QImage make(const ThumbnailJob& job, const VideoFrames& videoFrames) {
    return job.video ? videoFrame(job.path, job.pixels, videoFrames) : picture(job.path, job.pixels, job.fit);
}

std::function<QImage(const ThumbnailJob&)> maker(VideoFrames videoFrames) {
    return [videoFrames = std::move(videoFrames)](const ThumbnailJob& job) { return make(job, videoFrames); };
}

QImage picture(const std::string& path, QSize pixels, ThumbnailFit fit) {
    if (pixels.isEmpty()) return {};
    const std::optional<HeldFile> file = HeldFile::open(path);
    if (!file) return {};
    // Without a name's suffix to go by, the reader tells the format by the content.
    QImageReader reader(file->path());
    reader.setAutoTransform(true);
    QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) return {};
    // The scaled size applies to the picture as stored, before it is turned upright.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    // For a picture stored on its side, a 100 by 200 request becomes 200 by 100, so both sizes are
    // compared in the stored orientation.
    const QSize target = turned ? pixels.transposed() : pixels;
    const double across = double(target.width()) / stored.width();
    const double down = double(target.height()) / stored.height();
    // Filling takes the larger factor, fitting the smaller. For 4000 by 3000 in a 160 by 160 box,
    // filling gives 213 by 160 and fitting gives 160 by 120.
    const double factor = fit == ThumbnailFit::fill ? std::max(across, down) : std::min(across, down);
    // Pictures are only ever shrunk; a smaller one keeps its stored size.
    if (factor < 1) {
        // A very thin picture could round to zero on one side, so each side is held to at least
        // one pixel.
        const QSize scaled(std::max(1, int(std::lround(stored.width() * factor))),
                           std::max(1, int(std::lround(stored.height() * factor))));
        reader.setScaledSize(scaled);
        stored = scaled;
    }
    if (fit == ThumbnailFit::whole) return reader.read();
    // Cut to the target's proportions, centred, so nothing outside the box is kept.
    const QSize cut = target.scaled(stored, Qt::KeepAspectRatio);
    reader.setScaledClipRect(
        QRect(QPoint((stored.width() - cut.width()) / 2, (stored.height() - cut.height()) / 2), cut));
    return reader.read();
}

QImage videoFrame(const std::string& path, QSize pixels, const VideoFrames& videoFrames) {
    if (pixels.isEmpty() || !videoFrames) return {};
    // The folder is deleted when this function returns, so the frame has to be decoded before
    // then.
    const QTemporaryDir folder;
    if (!folder.isValid()) return {};
    const QString frame = folder.filePath(QStringLiteral("frame.png"));
    // The service takes a single length, so a 160 by 90 request asks for 160.
    const int longest = std::max(pixels.width(), pixels.height());
    if (!videoFrames(path, frame.toStdString(), longest)) return {};
    return picture(frame.toStdString(), pixels);
}

} // namespace ThumbnailMaker
