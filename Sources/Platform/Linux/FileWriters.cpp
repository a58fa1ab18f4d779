#include "Platform/FileWriters.h"

#include "Platform/Linux/ProcText.h"
#include "Platform/ProcessInfo.h"
#include "Platform/ProcessStats.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <string>

namespace FileWriters {

namespace {

// Whether a descriptor's target, as the kernel writes it, ends with the file's name: the
// name in the process's own view of the folders (a container's mount of them, say), with
// " (deleted)" after it once it was removed.
bool namesFile(std::string_view target, std::string_view name) {
    if (target.ends_with(" (deleted)")) target.remove_suffix(10);
    return target.size() > name.size() && target.ends_with(name) && target[target.size() - name.size() - 1] == '/';
}

} // namespace

std::vector<pid_t> of(const std::string& path) {
    std::vector<pid_t> writers;
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0) return writers;
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    for (pid_t pid : ProcessInfo::processIds()) {
        auto open = ProcessStats::descriptors(pid);
        if (!open) continue;
        for (const auto& descriptor : *open) {
            // The name alone is read first: the other descriptors' files are never looked at,
            // so one on a disk that no longer answers holds nothing up.
            if (!namesFile(descriptor.target, name)) continue;
            struct stat held {};
            const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(descriptor.fd);
            if (::stat(link.c_str(), &held) != 0 || held.st_dev != file.st_dev || held.st_ino != file.st_ino) continue;
            auto info = ProcessStats::descriptorInfo(pid, descriptor.fd);
            if (info && opensForWriting(*info)) {
                writers.push_back(pid);
                break;
            }
        }
    }
    return writers;
}

bool opensForWriting(std::string_view fdinfo) {
    bool writing = false;
    ProcText::forEachLine(fdinfo, [&](std::string_view line) {
        if (!line.starts_with("flags:")) return;
        line.remove_prefix(6);
        while (!line.empty() && (line.front() == '\t' || line.front() == ' ')) line.remove_prefix(1);
        unsigned flags = 0;
        auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), flags, 8);
        const int access = static_cast<int>(flags) & O_ACCMODE;
        writing = error == std::errc() && (access == O_WRONLY || access == O_RDWR);
    });
    return writing;
}

} // namespace FileWriters
