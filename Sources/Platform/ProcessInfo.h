#pragma once
// Facts about one process, read from the operating system one process at a time. Every
// function gives none when the process is gone or cannot be inspected.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ProcessInfo {

// The kernel never hands out a pid above this (PID_MAX_LIMIT on 64-bit systems), however
// pid_max is set.
inline constexpr pid_t highestPossiblePid = 4'194'304;
// Whether `pid` can name a process at all. Anything else is never looked up in /proc nor
// signalled: made-up pids (the demo's) stay clear of every real process.
constexpr bool couldExist(pid_t pid) { return pid > 0 && pid <= highestPossiblePid; }

// The parent's process id.
std::optional<pid_t> parentProcessId(pid_t pid);

// The kernel's short command name (at most 15 bytes, as the process set it).
std::optional<std::string> commandName(pid_t pid);

// Both of the above from one read, for walks up the process tree.
struct NameAndParent {
    std::string commandName;
    pid_t parentProcessId = 0;
};
std::optional<NameAndParent> nameAndParent(pid_t pid);

// When a process started, in clock ticks since boot (with its pid, the process's identity:
// a reused pid has another start), and whether it has ended but not been reaped (a zombie).
struct StartAndState {
    uint64_t startTicks = 0;
    bool isZombie = false;
};
std::optional<StartAndState> startAndState(pid_t pid);
// When the process started, seconds since 1970 on the clock of `Record::started` (equal to
// it for the same process); none when it is gone or a zombie.
std::optional<double> startedAt(pid_t pid);

// The pid namespace of this program as the kernel names it ("pid:[4026531836]"): pids
// written by a process in another namespace name other processes here.
std::optional<std::string> pidNamespace();

// The path of the running executable; a file replaced or removed since the start is
// still given by its old path.
std::optional<std::string> executablePath(pid_t pid);

// The current folder of the process.
std::optional<std::string> workingDirectory(pid_t pid);

// The paths of the files and folders the process has open, in descriptor order, as the
// kernel resolved them. Sockets, pipes and other descriptors without a path are left out;
// none when the process is gone or hides them (another user's, or one that made itself
// non-dumpable, as agents and set-id programs do). A zombie holds nothing, whoever asks.
std::optional<std::vector<std::string>> openFiles(pid_t pid);

// One of those with its descriptor number: what a process holds can be kept by number and
// compared with a later reading number by number.
struct OpenFile {
    int descriptor = 0;
    std::string path;
    bool operator==(const OpenFile&) const = default;
};
// As `openFiles`, each with its number.
std::optional<std::vector<OpenFile>> openFilesByDescriptor(pid_t pid);

// How many descriptors the process has open, from one stat of its descriptor folder (which
// the kernel sizes so since Linux 6.2; before, the folder is counted), whoever may read
// them; none when it is gone.
std::optional<int64_t> descriptorCount(pid_t pid);

// The environment the process was started with (later changes it made to its own are not
// seen), variable by variable; none when it is gone or may not be inspected (another user's).
std::optional<std::map<std::string, std::string>> environment(pid_t pid);

// What changes from moment to moment about one process, all from one read of its stat file.
struct Moment {
    pid_t pid = 0;
    pid_t ppid = 0;
    uint64_t startTicks = 0;      // start in clock ticks since boot: with `pid`, a process's identity
    double started = 0;           // start, seconds since 1970
    double sinceBoot = 0;         // start, seconds since boot (the clock of `secondsSinceBoot`)
    double cpuSeconds = 0;        // user + system CPU time so far
    int64_t residentEstimate = 0; // the kernel's quick count of resident bytes; `residentBytes` is exact
    std::string shortName;        // the kernel's short command name; it changes when the process runs another program
    bool isKernelThread = false;  // only `moment` gives these; the rest is then of no use
};

// Every process but the kernel's own threads, in one pass over the process list reading only
// each one's stat file. Processes that end while it runs are left out.
std::vector<Moment> moments();

// The pids of the process list, kernel threads included, without reading any process's files.
std::vector<pid_t> processIds();

// The last pid the kernel handed out and the number of tasks (/proc/loadavg). Every new
// process and thread takes a new pid and every ended one lowers the count, so while both
// stay the same the process list has not changed.
struct TaskCounter {
    pid_t lastPid = 0;
    int64_t tasks = 0;
    bool operator==(const TaskCounter&) const = default;
};
std::optional<TaskCounter> taskCounter();
// One process's stat file; none when it is gone. A kernel thread comes back marked, with its pid alone.
std::optional<Moment> moment(pid_t pid);

// The effective user id; none when the process is gone.
std::optional<uid_t> owner(pid_t pid);

// What stays with a process from its start (or its last change of program).
struct Lasting {
    uid_t uid = 0;       // effective user id
    std::string command; // the argument list joined with spaces; "[name]" when it has none
};
std::optional<Lasting> lasting(const Moment& moment);

// The exact resident memory, in bytes.
std::optional<int64_t> residentBytes(pid_t pid);

// One process as the one-pass reading of every process gives it.
struct Record {
    pid_t pid = 0;
    pid_t ppid = 0;
    uid_t uid = 0; // effective user id
    int64_t residentBytes = 0;
    uint64_t startTicks = 0; // start in clock ticks since boot: with `pid`, a process's identity
    double started = 0;      // start, seconds since 1970
    double sinceBoot = 0;    // start, seconds since boot (the clock of `secondsSinceBoot`)
    double cpuSeconds = 0;   // user + system CPU time so far
    std::string command;     // the argument list joined with spaces; "[name]" when it has none
};

// Every process but the kernel's own threads with all of the above, in one pass over the
// process list. Processes that end while it runs are left out.
std::vector<Record> all();

// Seconds since boot, suspended time included: the clock of `Record::sinceBoot`.
double secondsSinceBoot();

} // namespace ProcessInfo
