#include "Storage/VideoFrame.h"

#include "System/CommandRunner.h"

namespace VideoFrame {

bool write(const std::string& video, const std::string& frame, int pixels) {
    // Only absolute paths go to the tool, so a name can never read as one of its options.
    if (pixels <= 0 || !video.starts_with('/')) return false;
    const std::optional<CommandRunner::Result> result = CommandRunner::tool(
        "ffmpegthumbnailer", {"-i", video, "-o", frame, "-s", std::to_string(pixels), "-c", "png"}, timeout);
    return result && result->ok();
}

} // namespace VideoFrame
