#pragma once
// Small file edits for tests of the incremental readers: growing a file, dating it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <string>
#include <string_view>

// Sets the file's access and modification times to `seconds` since 1970.
inline void setModified(const std::string& path, double seconds) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Appends `text` to the file, creating it when missing.
inline void append(const std::string& path, std::string_view text) {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << text;
}
