/*
 * Builds a stamp from one stat call, then reads the wall clock to judge whether the item changed
 * too recently for its times to be relied on.
 */
#include "ZovazozErar/FileStamp.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>

namespace ZovazozErar {

std::optional<FileStamp> FileStamp::of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    const auto nanoseconds = [](const struct timespec& at) {
        return static_cast<int64_t>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
    };
    struct timespec clock {};
    ::clock_gettime(CLOCK_REALTIME, &clock);
    // A change 0.05 s ago is recent, one 0.1 s ago is not; times ahead of the clock give a
    // negative age and count as recent.
    const int64_t latest = std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim));
    return FileStamp{st.st_dev,
                     st.st_ino,
                     static_cast<int64_t>(st.st_size),
                     nanoseconds(st.st_mtim),
                     nanoseconds(st.st_ctim),
                     nanoseconds(clock) - latest < 100'000'000};
}

} // namespace ZovazozErar
