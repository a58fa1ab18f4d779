#include "Platform/ProcessInfo.h"

#include "Platform/Linux/ProcText.h"
#include "Platform/ProcessStats.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <string_view>

namespace ProcessInfo {

namespace {

// A small /proc file, read with one call; /proc files of one process are generated whole.
std::optional<std::string> readProcFile(pid_t pid, const char* name) {
    if (!couldExist(pid)) return std::nullopt;
    std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[4096];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

// A link below /proc/<pid>, without the " (deleted)" the kernel adds for a removed target.
std::optional<std::string> readProcLink(pid_t pid, const char* name) {
    if (!couldExist(pid)) return std::nullopt;
    std::string link = "/proc/" + std::to_string(pid) + "/" + name;
    char buffer[4096];
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    std::string path(buffer, static_cast<size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

// Reads a whole /proc file relative to an open folder into `into` (replaced); false when
// it cannot be opened or read. These files are generated whole on the first read and
// handed out in full while the buffer has room, so a short read is the end: that saves
// the extra read that would only see end of file, a third of the calls of a full pass.
bool readAt(int folder, const char* relative, std::string& into) {
    int fd = ::openat(folder, relative, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    into.clear();
    std::array<char, 8192> chunk;
    bool ok = true;
    while (true) {
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        into.append(chunk.data(), static_cast<size_t>(n));
        if (static_cast<size_t>(n) < chunk.size()) break;
    }
    ::close(fd);
    return ok;
}

// The whitespace-separated fields of /proc/<pid>/stat after the command name.
struct StatFields {
    std::string_view comm;
    std::array<std::string_view, 22> after{}; // after[0] is field 3 (state)
    size_t count = 0;

    std::string_view field(size_t number) const {
        return number >= 3 && number - 3 < count ? after[number - 3] : std::string_view();
    }
};

bool splitStat(std::string_view stat, StatFields& fields) {
    size_t open = stat.find('(');
    size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    fields.comm = stat.substr(open + 1, close - open - 1);
    std::string_view rest = stat.substr(close + 1);
    fields.count = 0;
    size_t at = 0;
    while (fields.count < fields.after.size()) {
        at = rest.find_first_not_of(" \n", at);
        if (at == std::string_view::npos) break;
        size_t end = rest.find_first_of(" \n", at);
        if (end == std::string_view::npos) end = rest.size();
        fields.after[fields.count++] = rest.substr(at, end - at);
        at = end;
    }
    return true;
}

template <typename Number>
bool number(std::string_view text, Number& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The boot instant, read once: /proc/stat's btime can move by a second later on as the
// clock is adjusted, which would make one process's start time wobble between readings.
double bootTime() {
    static const double value = [] {
        std::string stat;
        if (!readAt(AT_FDCWD, "/proc/stat", stat)) return 0.0;
        size_t at = stat.find("\nbtime ");
        if (at == std::string::npos) return 0.0;
        at += 7;
        size_t end = stat.find('\n', at);
        long long seconds = 0;
        if (!number(std::string_view(stat).substr(at, end - at), seconds)) return 0.0;
        return static_cast<double>(seconds);
    }();
    return value;
}

double ticksPerSecond() {
    static const double value = [] {
        long ticks = ::sysconf(_SC_CLK_TCK);
        return ticks > 0 ? static_cast<double>(ticks) : 100.0;
    }();
    return value;
}

int64_t pageSize() {
    static const int64_t value = [] {
        long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<int64_t>(size) : 4096;
    }();
    return value;
}

// The value after `key` (a line start such as "\nUid:") of a /proc status text, up to the
// end of its line, leading blanks skipped.
std::string_view statusLine(std::string_view status, std::string_view key) {
    size_t at = status.find(key);
    if (at == std::string_view::npos) return {};
    std::string_view line = status.substr(at + key.size());
    line = line.substr(0, line.find('\n'));
    size_t start = line.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

// The effective user id from /proc/<pid>/status: the second number of "Uid:", after the real one.
bool readStatusOwner(int proc, const std::string& pid, std::string& buffer, uid_t& uid) {
    if (!readAt(proc, (pid + "/status").c_str(), buffer)) return false;
    std::string_view ids = statusLine(buffer, "\nUid:"); // real, effective, saved, filesystem
    size_t gap = ids.find_first_of(" \t");
    size_t effective = gap == std::string_view::npos ? gap : ids.find_first_not_of(" \t", gap);
    if (effective == std::string_view::npos) return false;
    ids.remove_prefix(effective);
    return number(ids.substr(0, ids.find_first_of(" \t")), uid);
}

// The resident memory from /proc/<pid>/statm: its second number, in pages.
std::optional<int64_t> readStatm(int proc, const std::string& pid, std::string& buffer) {
    if (!readAt(proc, (pid + "/statm").c_str(), buffer)) return std::nullopt;
    std::string_view fields(buffer);
    size_t start = fields.find(' ');
    if (start == std::string_view::npos) return std::nullopt;
    fields.remove_prefix(start + 1);
    int64_t pages = 0;
    if (!number(fields.substr(0, fields.find(' ')), pages)) return std::nullopt;
    return pages * pageSize();
}

// The /proc folder, open for the whole run: every read below is relative to it.
int procFolder() {
    static const int fd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

constexpr unsigned long kernelThreadFlag = 0x00200000; // PF_KTHREAD

// Reads /proc/<name>/stat into `moment`; false when the process is gone. Kernel threads come
// back marked, with only their pid.
bool readMoment(int proc, std::string_view name, std::string& path, std::string& stat, StatFields& fields,
                Moment& moment) {
    if (!number(name, moment.pid)) return false;
    path.assign(name).append("/stat");
    if (!readAt(proc, path.c_str(), stat) || !splitStat(stat, fields) || fields.count < 22) return false;
    unsigned long flags = 0;
    uint64_t utime = 0;
    uint64_t stime = 0;
    int64_t pages = 0;
    if (!number(fields.field(4), moment.ppid) || !number(fields.field(9), flags) || !number(fields.field(14), utime) ||
        !number(fields.field(15), stime) || !number(fields.field(22), moment.startTicks) ||
        !number(fields.field(24), pages))
        return false;
    // Kernel threads run no program of anyone's: nothing to show or attribute.
    if ((flags & kernelThreadFlag) != 0) {
        Moment thread;
        thread.pid = moment.pid;
        thread.isKernelThread = true;
        moment = std::move(thread);
        return true;
    }
    const double hz = ticksPerSecond();
    moment.cpuSeconds = static_cast<double>(utime + stime) / hz;
    moment.sinceBoot = static_cast<double>(moment.startTicks) / hz;
    moment.started = bootTime() + moment.sinceBoot;
    moment.residentEstimate = pages * pageSize();
    moment.shortName.assign(fields.comm);
    return true;
}

// Calls `each` with the name of every process folder of /proc.
template <typename Each>
void eachProcessFolder(Each each) {
    // A listing of its own: a shared descriptor would share the reading position.
    DIR* folder = ::opendir("/proc");
    if (folder == nullptr) return;
    while (dirent* entry = ::readdir(folder))
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9') each(std::string_view(entry->d_name));
    ::closedir(folder);
}

} // namespace

std::optional<NameAndParent> nameAndParent(pid_t pid) {
    auto stat = readProcFile(pid, "stat");
    if (!stat) return std::nullopt;
    StatFields fields;
    NameAndParent out;
    if (!splitStat(*stat, fields) || !number(fields.field(4), out.parentProcessId)) return std::nullopt;
    out.commandName = std::string(fields.comm);
    return out;
}

std::optional<pid_t> parentProcessId(pid_t pid) {
    auto found = nameAndParent(pid);
    if (!found) return std::nullopt;
    return found->parentProcessId;
}

std::optional<std::string> commandName(pid_t pid) {
    auto comm = readProcFile(pid, "comm");
    if (!comm) return std::nullopt;
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    return comm;
}

std::optional<StartAndState> startAndState(pid_t pid) {
    auto stat = readProcFile(pid, "stat");
    if (!stat) return std::nullopt;
    StatFields fields;
    StartAndState out;
    if (!splitStat(*stat, fields) || !number(fields.field(22), out.startTicks)) return std::nullopt;
    // "Z" zombie; "X" dead (seen only for a moment).
    out.isZombie = fields.field(3) == "Z" || fields.field(3) == "X";
    return out;
}

std::optional<double> startedAt(pid_t pid) {
    auto start = startAndState(pid);
    if (!start || start->isZombie) return std::nullopt;
    return bootTime() + static_cast<double>(start->startTicks) / ticksPerSecond();
}

std::optional<std::string> pidNamespace() {
    char buffer[256];
    ssize_t n = ::readlink("/proc/self/ns/pid", buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

std::optional<std::string> executablePath(pid_t pid) { return readProcLink(pid, "exe"); }

std::optional<std::string> workingDirectory(pid_t pid) { return readProcLink(pid, "cwd"); }

std::optional<std::vector<OpenFile>> openFilesByDescriptor(pid_t pid) {
    auto descriptors = ProcessStats::descriptors(pid);
    if (!descriptors) {
        // A zombie's descriptor folder is root's, as its memory is gone: its own account can't
        // open it, yet it holds nothing.
        const std::optional<StartAndState> state = startAndState(pid);
        if (state && state->isZombie) return std::vector<OpenFile>{};
        return std::nullopt;
    }
    std::vector<OpenFile> files;
    for (auto& descriptor : *descriptors) {
        // Sockets, pipes and anonymous inodes have no path ("socket:[123]").
        if (!descriptor.target.starts_with('/')) continue;
        constexpr std::string_view deleted = " (deleted)";
        if (descriptor.target.ends_with(deleted)) descriptor.target.resize(descriptor.target.size() - deleted.size());
        files.push_back({descriptor.fd, std::move(descriptor.target)});
    }
    return files;
}

std::optional<std::vector<std::string>> openFiles(pid_t pid) {
    auto files = openFilesByDescriptor(pid);
    if (!files) return std::nullopt;
    std::vector<std::string> paths;
    paths.reserve(files->size());
    for (auto& file : *files) paths.push_back(std::move(file.path));
    return paths;
}

std::optional<int64_t> descriptorCount(pid_t pid) {
    const int proc = procFolder();
    if (proc < 0 || !couldExist(pid)) return std::nullopt;
    const std::string folder = std::to_string(pid) + "/fd";
    struct stat st {};
    if (::fstatat(proc, folder.c_str(), &st, 0) != 0) return std::nullopt;
    if (st.st_size > 0) return st.st_size;
    // An older kernel gives 0 whatever is open: count the folder (a process with nothing open
    // lists nothing, so this costs little on a newer one).
    int64_t count = 0;
    int fd = ::openat(proc, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ESRCH ? std::nullopt : std::optional<int64_t>(0);
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return 0;
    }
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(dir);
    return count;
}

std::optional<std::map<std::string, std::string>> environment(pid_t pid) {
    if (!couldExist(pid)) return std::nullopt;
    auto text = ProcText::read("/proc/" + std::to_string(pid) + "/environ");
    if (!text) return std::nullopt;
    std::map<std::string, std::string> variables;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const size_t end = std::min(rest.find('\0'), rest.size());
        const std::string_view entry = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const size_t equals = entry.find('=');
        // The first value of a name counts, as getenv gives it.
        if (equals != std::string_view::npos && equals > 0)
            variables.emplace(std::string(entry.substr(0, equals)), std::string(entry.substr(equals + 1)));
    }
    return variables;
}

std::vector<Moment> moments() {
    std::vector<Moment> moments;
    int proc = procFolder();
    if (proc < 0) return moments;
    std::string path;
    std::string stat;
    StatFields fields;
    eachProcessFolder([&](std::string_view name) {
        Moment moment;
        if (readMoment(proc, name, path, stat, fields, moment) && !moment.isKernelThread)
            moments.push_back(std::move(moment));
    });
    return moments;
}

std::vector<pid_t> processIds() {
    std::vector<pid_t> pids;
    eachProcessFolder([&](std::string_view name) {
        pid_t pid = 0;
        if (number(name, pid)) pids.push_back(pid);
    });
    return pids;
}

std::optional<TaskCounter> taskCounter() {
    // "0.52 0.58 0.59 2/1081 3668": the tasks follow the slash, the last pid ends the line.
    std::string text;
    if (!readAt(AT_FDCWD, "/proc/loadavg", text)) return std::nullopt;
    std::string_view line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    size_t slash = line.find('/');
    size_t gap = line.rfind(' ');
    if (slash == std::string_view::npos || gap == std::string_view::npos || gap < slash) return std::nullopt;
    TaskCounter counter;
    if (!number(line.substr(slash + 1, gap - slash - 1), counter.tasks) ||
        !number(line.substr(gap + 1), counter.lastPid))
        return std::nullopt;
    return counter;
}

std::optional<Moment> moment(pid_t pid) {
    int proc = procFolder();
    if (proc < 0 || pid <= 0) return std::nullopt;
    std::string path;
    std::string stat;
    StatFields fields;
    Moment moment;
    if (!readMoment(proc, std::to_string(pid), path, stat, fields, moment)) return std::nullopt;
    return moment;
}

std::optional<uid_t> owner(pid_t pid) {
    int proc = procFolder();
    if (proc < 0 || pid <= 0) return std::nullopt;
    std::string name = std::to_string(pid);
    // /proc/<pid> belongs to the effective user, except for processes that made themselves
    // undumpable, which show as root: only those need the costlier status file.
    struct stat folder {};
    if (::fstatat(proc, name.c_str(), &folder, 0) != 0) return std::nullopt;
    uid_t uid = folder.st_uid;
    std::string buffer;
    if (uid == 0 && !readStatusOwner(proc, name, buffer, uid)) return std::nullopt;
    return uid;
}

std::optional<Lasting> lasting(const Moment& moment) {
    int proc = procFolder();
    if (proc < 0) return std::nullopt;
    auto uid = owner(moment.pid);
    if (!uid) return std::nullopt;
    Lasting out;
    out.uid = *uid;
    std::string buffer;
    if (readAt(proc, (std::to_string(moment.pid) + "/cmdline").c_str(), buffer)) {
        while (!buffer.empty() && buffer.back() == '\0') buffer.pop_back();
        for (char& c : buffer) {
            if (c == '\0') c = ' ';
        }
        out.command = std::move(buffer);
    }
    // Zombies have no argument list: "[name]", as ps shows them.
    if (out.command.empty()) out.command = "[" + moment.shortName + "]";
    return out;
}

std::optional<int64_t> residentBytes(pid_t pid) {
    int proc = procFolder();
    if (proc < 0 || !couldExist(pid)) return std::nullopt;
    std::string buffer;
    return readStatm(proc, std::to_string(pid), buffer);
}

std::vector<Record> all() {
    std::vector<Record> records;
    for (auto& moment : moments()) {
        auto facts = lasting(moment);
        auto resident = residentBytes(moment.pid);
        if (!facts || !resident) continue; // ended meanwhile
        records.push_back(Record{moment.pid, moment.ppid, facts->uid, *resident, moment.startTicks, moment.started,
                                 moment.sinceBoot, moment.cpuSeconds, std::move(facts->command)});
    }
    return records;
}

double secondsSinceBoot() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace ProcessInfo
