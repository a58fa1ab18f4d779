/*
 * Reads a process's I/O totals, per-thread CPU time and open descriptors from its /proc folder and
 * turns the text into typed values. The functions that take a pid ask ProcessInfo::couldExist
 * first and give none when it refuses or the file or folder can't be read. Both folder walks read
 * each entry relative to the descriptor that ProcText::forEachEntry passes along, then sort what
 * they gathered. The I/O and socket parsers work on text alone and need no running process.
 */
#include "Platform/ProcessStats.h"

#include "Platform/Linux/ProcText.h"
#include "Platform/ProcessInfo.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ProcessStats {

namespace {

using ProcText::parse;

std::string procPath(pid_t pid, std::string_view rest) { return "/proc/" + std::to_string(pid) + std::string(rest); }

double ticksPerSecond() {
    static const double value = [] {
        long ticks = ::sysconf(_SC_CLK_TCK);
        return ticks > 0 ? static_cast<double>(ticks) : 100.0;
    }();
    return value;
}

} // namespace

std::optional<IoBytes> ioBytes(pid_t pid) {
    if (!ProcessInfo::couldExist(pid)) return std::nullopt;
    auto text = ProcText::read(procPath(pid, "/io"));
    return text ? parseIo(*text) : std::nullopt;
}

// Both totals must be present and be whole numbers, else the result is none rather than a
// half-filled pair.
std::optional<IoBytes> parseIo(std::string_view text) {
    IoBytes bytes;
    bool read = false;
    bool written = false;
    ProcText::forEachLine(text, [&](std::string_view line) {
        // Matching from the line start keeps "cancelled_write_bytes: " out; 12 and 13 are the
        // lengths of the two prefixes.
        if (line.starts_with("read_bytes: ")) read = parse(line.substr(12), bytes.read);
        else if (line.starts_with("write_bytes: ")) written = parse(line.substr(13), bytes.written);
    });
    if (!read || !written) return std::nullopt;
    return bytes;
}

std::optional<std::vector<ThreadTime>> threadTimes(pid_t pid) {
    if (!ProcessInfo::couldExist(pid)) return std::nullopt;
    std::vector<ThreadTime> threads;
    bool listed = ProcText::forEachEntry(procPath(pid, "/task"), [&](std::string_view name, int folder) {
        pid_t tid = 0;
        if (!parse(name, tid)) return;
        auto stat = ProcText::read(folder, (std::string(name) + "/stat").c_str());
        // A thread can end between the listing and this read; it is left out and the others still
        // count.
        if (!stat) return;
        size_t open = stat->find('(');
        // The name may itself hold parentheses or spaces, so the last ')' ends it: "7 (a) b) S 1"
        // gives the name "a) b".
        size_t close = stat->rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) return;
        // After the name: state is field 3; utime and stime are fields 14 and 15.
        std::string_view rest = std::string_view(*stat).substr(close + 2);
        uint64_t utime = 0;
        uint64_t stime = 0;
        size_t at = 0;
        bool ok = true;
        for (int field = 3; field <= 15 && ok; ++field) {
            size_t end = rest.find(' ', at);
            if (end == std::string_view::npos) end = rest.size();
            std::string_view value = rest.substr(at, end - at);
            if (field == 14) ok = parse(value, utime);
            if (field == 15) ok = parse(value, stime);
            at = end + 1;
            // Past the end means the line ran out; that is accepted only after field 15, the last
            // one needed.
            if (at > rest.size() && field < 15) ok = false;
        }
        if (!ok) return;
        double seconds = static_cast<double>(utime + stime) / ticksPerSecond();
        // Ticks become nanoseconds: 250 ticks at 100 a second are 2.5 s, stored as 2500000000.
        threads.push_back({tid, stat->substr(open + 1, close - open - 1), static_cast<uint64_t>(seconds * 1e9)});
    });
    if (!listed) return std::nullopt;
    std::sort(threads.begin(), threads.end(), [](const auto& a, const auto& b) { return a.tid < b.tid; });
    return threads;
}

std::optional<std::vector<Descriptor>> descriptors(pid_t pid) {
    if (!ProcessInfo::couldExist(pid)) return std::nullopt;
    std::vector<Descriptor> out;
    bool denied = false;
    bool listed = ProcText::forEachEntry(procPath(pid, "/fd"), [&](std::string_view name, int folder) {
        int fd = 0;
        if (!parse(name, fd)) return;
        char buffer[4096];
        ssize_t n = ::readlinkat(folder, std::string(name).c_str(), buffer, sizeof buffer);
        // The folder lists for its owner, yet a process that made itself non-dumpable still
        // hides where each descriptor leads (from root too, without CAP_SYS_PTRACE).
        if (n < 0 && (errno == EACCES || errno == EPERM)) denied = true;
        // A link that fills the buffer may have been cut short, so it is dropped, as is a
        // descriptor closed since the listing.
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return;
        out.push_back({fd, std::string(buffer, static_cast<size_t>(n))});
    });
    // One hidden target voids the whole list, so callers never take a partial one for complete.
    if (!listed || denied) return std::nullopt;
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.fd < b.fd; });
    return out;
}

std::optional<uint64_t> socketInode(std::string_view target) {
    if (!target.starts_with("socket:[") || !target.ends_with(']')) return std::nullopt;
    uint64_t inode = 0;
    // "socket:[123]" has 12 characters, so this takes 3 from position 8; the checks above ensure
    // at least 9, so the subtraction can't wrap.
    if (!parse(target.substr(8, target.size() - 9), inode)) return std::nullopt;
    return inode;
}

std::optional<std::string> descriptorInfo(pid_t pid, int fd) {
    if (!ProcessInfo::couldExist(pid)) return std::nullopt;
    return ProcText::read(procPath(pid, "/fdinfo/" + std::to_string(fd)));
}

} // namespace ProcessStats
