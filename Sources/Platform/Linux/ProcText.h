#pragma once
// Reading the kernel's small text files (/proc, /sys): whole-file reads, lines, numbers.
// Shared by the Linux readers of this layer only.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace ProcText {

// The whole file, `relative` to an open folder (AT_FDCWD for a plain path); none when it
// cannot be opened or read.
inline std::optional<std::string> read(int folder, const char* relative) {
    int fd = ::openat(folder, relative, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[8192];
    bool ok = true;
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return text;
}

inline std::optional<std::string> read(const std::string& path) { return read(AT_FDCWD, path.c_str()); }

// A whole decimal number, nothing before or after it.
template <typename Number>
bool parse(std::string_view text, Number& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

template <typename Line>
void forEachLine(std::string_view text, Line line) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        line(text.substr(start, end - start));
        start = end + 1;
    }
}

// Calls `entry` with each name of a folder and the folder's descriptor (for openat and
// readlinkat); false when the folder cannot be opened.
template <typename Entry>
bool forEachEntry(const std::string& folder, Entry entry) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (auto* item = ::readdir(dir)) {
        if (item->d_name[0] != '.') entry(std::string_view(item->d_name), fd);
    }
    ::closedir(dir);
    return true;
}

} // namespace ProcText
