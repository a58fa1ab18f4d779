#include "System/ProcessSampler.h"

#include "Platform/Files.h"
#include "System/CommandRunner.h"
#include "TestSupport/CpuShareBounds.h"
#include "TestSupport/TempDir.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

// A child running `argv` until the object ends, in a process group of its own that ends with it.
class Child {
public:
    explicit Child(std::vector<std::string> argv, const std::string& path = "/bin/sh") : argv_(std::move(argv)) {
        std::vector<char*> pointers;
        for (auto& word : argv_) pointers.push_back(word.data());
        pointers.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        if (::posix_spawn(&pid_, path.c_str(), nullptr, &attributes, pointers.data(), environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

private:
    std::vector<std::string> argv_;
    pid_t pid_ = -1;
};

// Resident bytes as /proc/<pid>/statm gives them.
int64_t statmBytes(const std::string& pid) {
    std::ifstream statm("/proc/" + pid + "/statm");
    int64_t size = 0;
    int64_t resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// The process as ps shows it, read with the ps-output parser.
std::optional<ProcessEntry> fromPs(pid_t pid) {
    auto result = CommandRunner::run(
        "/bin/ps", {"-ww", "-o", "pid=,ppid=,uid=,pcpu=,rss=,lstart=,args=", "-p", std::to_string(pid)}, 10);
    auto entries = ProcessTable::parse(result.out);
    if (entries.size() != 1) return std::nullopt;
    return entries[0];
}

// Waits until `path` exists.
bool appears(const std::string& path) {
    for (int i = 0; i < 2000; ++i) {
        if (::access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Waits until the process has finished starting: its memory stays put for a moment.
void settle(pid_t pid) {
    int64_t last = -1;
    for (int i = 0; i < 200; ++i) {
        int64_t now = statmBytes(std::to_string(pid));
        if (now == last && now > 0) return;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

TEST(ProcessSampler, SampleFindsThisProcess) {
    TempDir dir;
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    ProcessSampler sampler;
    sampler.setShown({::getpid()});
    int64_t before = statmBytes("self");
    ProcessTable table = sampler.sample(Instant::now());
    int64_t after = statmBytes("self");
    ProcessEntry self = table.byPID.at(::getpid());
    auto folder = self.workingDirectory();
    ASSERT_EQ(::chdir(previous), 0);

    EXPECT_EQ(self.ppid, ::getppid());
    EXPECT_EQ(self.uid, static_cast<int32_t>(::geteuid()));
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe);
    ASSERT_GT(n, 0);
    EXPECT_EQ(self.executablePath(), std::string(exe, static_cast<size_t>(n)));
    EXPECT_EQ(self.name(), "TarrowCoreTests");
    EXPECT_NE(self.command.find("TarrowCoreTests"), std::string::npos);
    EXPECT_EQ(folder, dir.path());
    // The exact count, not the kernel's per-CPU estimate; this process allocates while it reads.
    EXPECT_GE(self.memory, std::min(before, after));
    EXPECT_LE(self.memory, std::max(before, after));
    EXPECT_LE(self.started, table.date);
    EXPECT_GE(self.cpu, 0);
    // The parent chain reaches this process from the top.
    EXPECT_EQ(table.ancestor(::getpid(), {::getppid()}), ::getppid());
    const auto& siblings = table.children.at(::getppid());
    EXPECT_NE(std::find(siblings.begin(), siblings.end(), ::getpid()), siblings.end());
}

TEST(ProcessSampler, RealChildrenAgreeWithPs) {
    // An idle shell, one holding about 2 MB in a variable, and sleep.
    TempDir dir;
    Child idle({"sh", "-c", "sleep 60"});
    Child holding({"sh", "-c", "a=$(printf '%2000000s' x); echo > " + dir / "full" + "; sleep 60; echo ${#a}"});
    Child sleeper({"sleep", "60"}, "/bin/sleep");
    for (const Child* child : {&idle, &holding, &sleeper}) ASSERT_GT(child->pid(), 0);
    ASSERT_TRUE(appears(dir / "full"));
    for (const Child* child : {&idle, &holding, &sleeper}) settle(child->pid());

    ProcessSampler sampler;
    sampler.setShown({idle.pid(), holding.pid(), sleeper.pid()});
    ProcessTable table = sampler.sample(Instant::now());
    for (const Child* child : {&idle, &holding, &sleeper}) {
        SCOPED_TRACE(child->pid());
        ASSERT_TRUE(table.byPID.count(child->pid()));
        const ProcessEntry& entry = table.byPID.at(child->pid());
        auto ps = fromPs(child->pid());
        ASSERT_TRUE(ps);
        EXPECT_EQ(entry.memory, statmBytes(std::to_string(child->pid())));
        EXPECT_EQ(entry.memory, ps->memory);
        EXPECT_NEAR(entry.started.seconds, ps->started.seconds, 1.0);
        EXPECT_EQ(entry.ppid, ps->ppid);
        EXPECT_EQ(entry.uid, ps->uid);
        EXPECT_EQ(entry.command, ps->command);
    }
    EXPECT_GT(table.byPID.at(holding.pid()).memory, 2'000'000);
}

TEST(ProcessSampler, CommandLinesAreValidText) {
    // Argument 0 with a byte that is no UTF-8, a line feed, control characters and a C1 control.
    Child odd({"x\xff\ny\tz\x01\x7f\xc3\xa9\xc2\x85w", "60"}, "/bin/sleep");
    ASSERT_GT(odd.pid(), 0);
    for (int i = 0; i < 30'000; ++i) { // until the exec has happened (a minute at most)
        std::ifstream cmdline("/proc/" + std::to_string(odd.pid()) + "/cmdline");
        std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (text.starts_with("x\xff")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ProcessSampler sampler;
    ProcessTable table = sampler.sample(Instant::now());
    ASSERT_TRUE(table.byPID.count(odd.pid()));
    EXPECT_EQ(table.byPID.at(odd.pid()).command, "x\xEF\xBF\xBD y?z??\xC3\xA9?w 60");
}

TEST(ProcessSampler, PrintableCommand) {
    struct Case {
        std::string raw;
        std::string shown;
    };
    const Case cases[] = {
        {"/usr/bin/node server.js --port 3", "/usr/bin/node server.js --port 3"},
        {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"}, // valid UTF-8 kept
        {"a\nb\r\tc\x1b[0m", "a b??c?[0m"},                       // ps's way with controls
        {"cut \xE2\x9C", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},         // a sequence cut short
        {"\xC2\x9B"
         "x \xC2\xA0",
         "?x \xC2\xA0"}, // C1 control; no-break space kept
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessSampler::printableCommand(c.raw), c.shown) << c.raw;
}

TEST(ProcessSampler, BusyChildShowsItsShareOfACore) {
    Child child({"sh", "-c", "while :; do :; done"});
    ASSERT_GT(child.pid(), 0);
    // What the child really used between the two samples, near one core on a quiet machine,
    // less when other work competes for the processors.
    ProcessSampler sampler;
    sampler.setShown({child.pid()});
    ProcessTable table;
    const auto bounds = CpuShareBounds::around(
        child.pid(), [&] { sampler.sample(Instant::now()); }, std::chrono::milliseconds(800),
        [&] { table = sampler.sample(Instant::now()); });

    ASSERT_TRUE(table.byPID.count(child.pid()));
    ASSERT_GT(bounds.least, 0) << "the child was given no processor time to measure";
    EXPECT_GE(table.byPID.at(child.pid()).cpu, bounds.least);
    EXPECT_LE(table.byPID.at(child.pid()).cpu, bounds.most);
    // The kernel's threads show by their bracketed names. Their parent is found by its name, as
    // inside a pid namespace (a container) pid 2 is an ordinary process and the kernel's are not seen.
    const auto all = table.all();
    const auto parent = std::ranges::find_if(
        all, [](const ProcessEntry& entry) { return entry.ppid == 0 && entry.command == "[kthreadd]"; });
    const auto threads = parent == all.end() ? std::vector<ProcessEntry>{} : table.descendants(parent->pid);
    for (const auto& thread : threads) EXPECT_EQ(thread.command.front(), '[') << thread.command;
}

TEST(ProcessSampler, DifferencesPerProcessAndStart) {
    ProcessSampler sampler;
    // First sight: the average over the life so far.
    EXPECT_EQ(sampler.percentages({{10, 500, 2.0, 90.0}}, 100.0), std::vector<double>{20.0});
    // One second later with half a second used.
    EXPECT_EQ(sampler.percentages({{10, 500, 2.5, 90.0}}, 101.0), std::vector<double>{50.0});
    // Too soon after: the last figure again, the baseline kept.
    EXPECT_EQ(sampler.percentages({{10, 500, 2.6, 90.0}}, 101.1), std::vector<double>{50.0});
    EXPECT_EQ(sampler.percentages({{10, 500, 3.5, 90.0}}, 102.0), std::vector<double>{100.0});
    // The same pid with another start is another process.
    EXPECT_EQ(sampler.percentages({{10, 900, 1.0, 101.0}}, 103.0), std::vector<double>{50.0});
    // A process that vanished and came back is new again.
    sampler.percentages({}, 104.0);
    EXPECT_EQ(sampler.percentages({{10, 900, 0.0, 101.0}}, 105.0), std::vector<double>{0.0});
    EXPECT_EQ(sampler.percentages({{11, 1, 0.0, 106.0}}, 106.0), std::vector<double>{0.0});
}

// A sample that reads every process takes a while: a process read half a second into it and
// at the start of the next, quick one used its time over half a second, not a whole one.
TEST(ProcessSampler, EachProcessIsTimedAtItsOwnReading) {
    ProcessSampler sampler;
    using Reading = ProcessSampler::Reading;
    sampler.percentages({Reading{1, 5, 10.0, 0.0, true, 100.0}, Reading{2, 5, 10.0, 0.0, true, 100.5}}, 100.0);
    EXPECT_EQ(
        sampler.percentages({Reading{1, 5, 11.0, 0.0, true, 101.0}, Reading{2, 5, 10.5, 0.0, true, 101.0}}, 101.0),
        (std::vector<double>{100.0, 100.0}));
    // Without a time of its own, a reading is at the sample's.
    EXPECT_EQ(sampler.percentages({Reading{1, 5, 12.0, 0.0}, Reading{2, 5, 11.0, 0.0}}, 102.0),
              (std::vector<double>{100.0, 50.0}));
}

TEST(ProcessSampler, LeavesOutKernelThreads) {
    ProcessSampler sampler;
    ProcessTable table = sampler.sample(Instant::now());
    EXPECT_TRUE(table.byPID.contains(::getpid()));
    constexpr unsigned long kernelThread = 0x00200000;
    for (const auto& [pid, entry] : table.byPID) {
        // Not an ifstream: libstdc++ throws when a process ends between its opening and its read.
        const std::string text = Files::read("/proc/" + std::to_string(pid) + "/stat").value_or("");
        if (text.empty()) continue; // ended since
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 9; ++i) fields >> field; // field 9: the flags
        EXPECT_EQ(std::stoul(field) & kernelThread, 0u) << entry.command;
    }
}

namespace {

// A system of made-up processes that counts what the sampler reads of each.
struct CountingSystem {
    std::vector<ProcessInfo::Moment> moments;
    std::vector<pid_t> kernelThreads;                   // listed after the processes
    std::map<std::pair<pid_t, std::string>, int> reads; // (pid, what) -> times read
    std::optional<ProcessInfo::TaskCounter> counter;    // none: the list is read every time
    int listings = 0;
    double bootClock = 1000; // seconds since boot, moved on by the test

    ProcessSampler::System system() {
        ProcessSampler::System system;
        system.taskCounter = [this] { return counter; };
        system.secondsSinceBoot = [this] { return bootClock; };
        system.processIds = [this] {
            ++listings;
            std::vector<pid_t> pids;
            for (const auto& moment : moments) pids.push_back(moment.pid);
            pids.insert(pids.end(), kernelThreads.begin(), kernelThreads.end());
            return pids;
        };
        system.moment = [this](pid_t pid) -> std::optional<ProcessInfo::Moment> {
            ++reads[{pid, "stat"}];
            for (const auto& moment : moments)
                if (moment.pid == pid) return moment;
            if (std::find(kernelThreads.begin(), kernelThreads.end(), pid) == kernelThreads.end()) return std::nullopt;
            ProcessInfo::Moment thread;
            thread.pid = pid;
            thread.isKernelThread = true;
            return thread;
        };
        system.lasting = [this](const ProcessInfo::Moment& moment) -> std::optional<ProcessInfo::Lasting> {
            ++reads[{moment.pid, "lasting"}];
            return ProcessInfo::Lasting{1000, moment.shortName + " --started " + std::to_string(moment.startTicks)};
        };
        system.residentBytes = [this](pid_t pid) -> std::optional<int64_t> {
            ++reads[{pid, "statm"}];
            return 7000 + pid;
        };
        system.executablePath = [this](pid_t pid) -> std::optional<std::string> {
            ++reads[{pid, "exe"}];
            return "/usr/bin/exe-of-" + std::to_string(pid);
        };
        system.workingDirectory = [this](pid_t pid) -> std::optional<std::string> {
            ++reads[{pid, "cwd"}];
            return pid == 12 ? "" : "/work/" + std::to_string(pid);
        };
        return system;
    }
    int count(pid_t pid, const std::string& what) const {
        auto found = reads.find({pid, what});
        return found == reads.end() ? 0 : found->second;
    }
};

ProcessInfo::Moment moment(pid_t pid, uint64_t start, std::string name, int64_t estimate = 100, pid_t ppid = 1) {
    ProcessInfo::Moment m;
    m.pid = pid;
    m.ppid = ppid;
    m.startTicks = start;
    m.sinceBoot = static_cast<double>(start) / 100;
    m.started = 1.7e9 + m.sinceBoot;
    m.residentEstimate = estimate;
    m.shortName = std::move(name);
    return m;
}

} // namespace

TEST(ProcessSampler, ReadsWhatStaysWithAProcessOncePerPidAndStart) {
    CountingSystem fake;
    fake.moments = {moment(10, 500, "node"), moment(11, 600, "bash"), moment(12, 700, "sleep")};
    ProcessSampler sampler(fake.system());
    Instant now{1000};
    for (int cycle = 0; cycle < 3; ++cycle) {
        ProcessTable table = sampler.sample(now + 2 * cycle);
        ASSERT_EQ(table.byPID.size(), 3u);
        EXPECT_EQ(table.byPID.at(10).command, "node --started 500");
        EXPECT_EQ(table.byPID.at(10).uid, 1000);
        EXPECT_EQ(sampler.executablePath(10), "/usr/bin/exe-of-10");
        EXPECT_EQ(sampler.workingDirectory(11), "/work/11");
        EXPECT_EQ(sampler.workingDirectory(12), std::nullopt); // an empty folder is none
    }
    EXPECT_EQ(fake.count(10, "lasting"), 1);
    EXPECT_EQ(fake.count(11, "lasting"), 1);
    EXPECT_EQ(fake.count(10, "exe"), 1);
    EXPECT_EQ(fake.count(11, "cwd"), 1);
    EXPECT_EQ(fake.count(12, "cwd"), 1);

    // Pid 10 handed on to a process with a later start; pid 11 ran another program (its short
    // name changed); pid 12 unchanged. Seen at the next reading of every process.
    fake.moments = {moment(10, 900, "python3"), moment(11, 600, "git"), moment(12, 700, "sleep")};
    now = now + ProcessSampler::everyProcessEvery;
    ProcessTable table = sampler.sample(now);
    EXPECT_EQ(table.byPID.at(10).command, "python3 --started 900");
    EXPECT_EQ(table.byPID.at(11).command, "git --started 600");
    EXPECT_EQ(sampler.executablePath(10), "/usr/bin/exe-of-10");
    EXPECT_EQ(fake.count(10, "lasting"), 2);
    EXPECT_EQ(fake.count(11, "lasting"), 2);
    EXPECT_EQ(fake.count(12, "lasting"), 1);
    EXPECT_EQ(fake.count(10, "exe"), 2);

    // A pid the last sample did not see is asked of the system each time.
    EXPECT_EQ(sampler.executablePath(99), "/usr/bin/exe-of-99");
    EXPECT_EQ(sampler.executablePath(99), "/usr/bin/exe-of-99");
    EXPECT_EQ(fake.count(99, "exe"), 2);

    // A process that ended and whose pid came back with the same start is not assumed to be
    // the same: the gap dropped what was known.
    fake.moments = {moment(12, 700, "sleep")};
    sampler.sample(now + 2);
    fake.moments = {moment(10, 900, "python3"), moment(12, 700, "sleep")};
    sampler.sample(now + 4);
    EXPECT_EQ(fake.count(10, "lasting"), 3);
}

TEST(ProcessSampler, CountsMemoryExactlyWhereShownAndForTheLargest) {
    CountingSystem fake;
    // Pids 100 to 139, each with more estimated memory than the one before.
    for (pid_t pid = 100; pid < 140; ++pid) fake.moments.push_back(moment(pid, 1, "p", pid * 10));
    ProcessSampler sampler(fake.system());
    ProcessTable table = sampler.sample(Instant::now());
    for (pid_t pid = 100; pid < 140; ++pid) {
        bool largest = pid >= 140 - static_cast<pid_t>(ProcessSampler::exactLargest);
        EXPECT_EQ(table.byPID.at(pid).memory, largest ? 7000 + pid : pid * 10) << pid;
    }
    sampler.setShown({100, 101});
    table = sampler.sample(Instant::now());
    EXPECT_EQ(table.byPID.at(100).memory, 7100);
    EXPECT_EQ(table.byPID.at(101).memory, 7101);
    EXPECT_EQ(table.byPID.at(102).memory, 1020);
    EXPECT_EQ(fake.count(102, "statm"), 0);
}

TEST(ProcessSampler, BetweenReadingsOfEveryProcessReadsOnlyNewShownAndOrphanedOnes) {
    CountingSystem fake;
    // A session (10) with a child (20), an idle shell (11) with a child (12), a busy stranger (13).
    fake.moments = {moment(10, 500, "node"), moment(11, 600, "bash"), moment(12, 700, "sleep", 100, 11),
                    moment(13, 800, "make"), moment(20, 900, "git", 100, 10)};
    fake.kernelThreads = {2};
    ProcessSampler sampler(fake.system());
    const Instant start{5000};
    sampler.sample(start); // the first sample reads every process
    for (pid_t pid : {2, 10, 11, 12, 13, 20}) EXPECT_EQ(fake.count(pid, "stat"), 1) << pid;
    sampler.setShown({10, 20});
    ProcessTable before = sampler.sample(start + 2);
    const double strangerCpu = before.byPID.at(13).cpu;

    // A child of the session starts; the shell ends and its child is handed to init; the
    // stranger uses much more CPU meanwhile.
    fake.bootClock += 2;
    fake.moments = {moment(10, 500, "node"), moment(12, 700, "sleep", 100, 1), moment(13, 800, "make"),
                    moment(20, 900, "git", 100, 10), moment(21, 950, "npm", 100, 10)};
    fake.moments[2].cpuSeconds = 1000;
    ProcessTable table = sampler.sample(start + 4);

    EXPECT_EQ(table.descendants(10).size(), 2u); // the new child is in its session's tree at once
    EXPECT_TRUE(table.byPID.contains(21));
    EXPECT_FALSE(table.byPID.contains(11));
    EXPECT_EQ(table.byPID.at(12).ppid, 1);          // re-read: its parent ended
    EXPECT_EQ(table.byPID.at(13).cpu, strangerCpu); // not read: its last figure stands
    EXPECT_FALSE(table.byPID.contains(2));
    EXPECT_EQ(fake.count(10, "stat"), 3); // shown: read every time
    EXPECT_EQ(fake.count(20, "stat"), 3);
    EXPECT_EQ(fake.count(21, "stat"), 1);
    EXPECT_EQ(fake.count(12, "stat"), 2);
    EXPECT_EQ(fake.count(13, "stat"), 1);
    EXPECT_EQ(fake.count(2, "stat"), 1); // a kernel thread is known by its pid

    // Every process is read again once the interval has passed since the last such reading.
    fake.bootClock += ProcessSampler::everyProcessEvery - 3;
    sampler.sample(start + ProcessSampler::everyProcessEvery - 1);
    EXPECT_EQ(fake.count(13, "stat"), 1);
    fake.bootClock += 1;
    table = sampler.sample(start + ProcessSampler::everyProcessEvery);
    EXPECT_EQ(fake.count(13, "stat"), 2);
    EXPECT_EQ(fake.count(2, "stat"), 2);
    EXPECT_GT(table.byPID.at(13).cpu, strangerCpu);
    sampler.sample(start + ProcessSampler::everyProcessEvery + 2);
    EXPECT_EQ(fake.count(13, "stat"), 2);

    // While every process is shown, every sample reads every process.
    sampler.setEveryProcessShown(true);
    sampler.sample(start + ProcessSampler::everyProcessEvery + 4);
    sampler.sample(start + ProcessSampler::everyProcessEvery + 6);
    EXPECT_EQ(fake.count(13, "stat"), 4);
    EXPECT_EQ(fake.count(2, "stat"), 4);
}

TEST(ProcessSampler, ListsProcessesAgainOnlyWhenTheKernelsTaskCounterMoved) {
    using Counter = std::optional<ProcessInfo::TaskCounter>;
    struct Case {
        const char* name;
        Counter first, second;
        bool listedAgain;
    };
    const Case cases[] = {
        {"unchanged", ProcessInfo::TaskCounter{100, 50}, ProcessInfo::TaskCounter{100, 50}, false},
        {"a process started", ProcessInfo::TaskCounter{100, 50}, ProcessInfo::TaskCounter{101, 51}, true},
        {"a process ended", ProcessInfo::TaskCounter{100, 50}, ProcessInfo::TaskCounter{100, 49}, true},
        {"one started, another ended", ProcessInfo::TaskCounter{100, 50}, ProcessInfo::TaskCounter{101, 50}, true},
        {"no counter", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingSystem fake;
        fake.moments = {moment(10, 500, "node"), moment(11, 600, "bash")};
        fake.counter = c.first;
        ProcessSampler sampler(fake.system());
        const Instant start{5000};
        sampler.sample(start);
        EXPECT_EQ(fake.listings, 1);

        fake.moments.push_back(moment(12, 700, "sleep", 100, 10));
        fake.counter = c.second;
        ProcessTable table = sampler.sample(start + 2);
        EXPECT_EQ(fake.listings, c.listedAgain ? 2 : 1);
        EXPECT_EQ(table.byPID.contains(12), c.listedAgain);
        EXPECT_TRUE(table.byPID.contains(10));
        EXPECT_TRUE(table.byPID.contains(11));
    }
}

TEST(ProcessSampler, NewAndOrphanedRealProcessesAreSeenBetweenReadingsOfEvery) {
    TempDir dir;
    // A shell that starts a sleeper in the background, says its pid, then waits to be ended.
    // The pid is written aside and moved into place, so the file never shows up empty.
    Child shell({"sh", "-c",
                 "sleep 60 & echo $! > " + dir / "said" + "; mv " + dir / "said" + " " + dir / "sleeper" + "; wait"});
    ASSERT_GT(shell.pid(), 0);
    ASSERT_TRUE(appears(dir / "sleeper"));
    std::ifstream said(dir / "sleeper");
    pid_t sleeper = 0;
    said >> sleeper;
    ASSERT_GT(sleeper, 0);

    ProcessSampler sampler;
    const Instant start = Instant::now();
    ProcessTable first = sampler.sample(start);
    ASSERT_TRUE(first.byPID.contains(sleeper));
    EXPECT_EQ(first.byPID.at(sleeper).ppid, shell.pid());

    // A new child of this process, and the shell ends: its sleeper gets another parent.
    Child child({"sleep", "60"}, "/bin/sleep");
    ASSERT_GT(child.pid(), 0);
    ASSERT_EQ(::kill(shell.pid(), SIGKILL), 0);
    ASSERT_EQ(::waitpid(shell.pid(), nullptr, 0), shell.pid());
    ProcessTable second = sampler.sample(start + 2);
    ASSERT_TRUE(second.byPID.contains(child.pid()));
    EXPECT_EQ(second.byPID.at(child.pid()).ppid, ::getpid());
    EXPECT_FALSE(second.byPID.contains(shell.pid()));
    ASSERT_TRUE(second.byPID.contains(sleeper));
    auto ps = fromPs(sleeper);
    ASSERT_TRUE(ps);
    EXPECT_EQ(second.byPID.at(sleeper).ppid, ps->ppid);
    EXPECT_NE(second.byPID.at(sleeper).ppid, shell.pid());
    ::kill(sleeper, SIGKILL);
}
