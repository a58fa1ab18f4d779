#pragma once
// How many read and write calls the calling thread has made: a file read or written, a folder
// listed, a pipe or socket used (/proc/thread-self/io). Each look is one read call of its own,
// which `ThreadFileCalls::since` takes off.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

class ThreadFileCalls {
public:
    ThreadFileCalls() : start_(count()) {}
    // The calls made since the object was made, not counting its own looks.
    uint64_t since() const { return count() - start_ - 1; }

    // The calls made before this look: the file's one read counts only once it is done.
    static uint64_t count() {
        char text[1024] = {};
        const int fd = ::open("/proc/thread-self/io", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        const ssize_t length = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (length <= 0) return 0;
        uint64_t calls = 0;
        for (std::string_view key : {"syscr: ", "syscw: "})
            if (const char* at = std::strstr(text, key.data())) calls += std::strtoull(at + key.size(), nullptr, 10);
        return calls;
    }

private:
    uint64_t start_;
};
