#pragma once
// A frame of a video, taken by ffmpegthumbnailer when that is installed: the storage model's
// standard service for the Files screen's video thumbnails.

#include <string>

namespace VideoFrame {

// How long ffmpegthumbnailer may take for one frame.
inline constexpr double timeout = 10;

// Writes a frame of the video at `video` as a PNG at `frame`, its longest side `pixels` long.
// False when none was made (no tool, not a video, a relative path). Runs on any thread.
bool write(const std::string& video, const std::string& frame, int pixels);

} // namespace VideoFrame
