#include "System/ProcessTable.h"

#include "TestSupport/TempDir.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <thread>

namespace {

ProcessEntry entry(int32_t pid, int32_t ppid, std::string command = "cmd") {
    ProcessEntry e;
    e.pid = pid;
    e.ppid = ppid;
    e.command = std::move(command);
    return e;
}

std::vector<int32_t> pids(const std::vector<ProcessEntry>& entries) {
    std::vector<int32_t> list;
    for (const auto& e : entries) list.push_back(e.pid);
    return list;
}

// Local time zone for the life of the object.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : environment_("TZ", zone) { ::tzset(); }
    ~ScopedTimeZone() { ::tzset(); }

private:
    ScopedEnvironment environment_;
};

// A child that keeps one core busy until the object ends.
class BusyChild {
public:
    BusyChild() {
        const char* argv[] = {"/bin/sh", "-c", "while :; do :; done", nullptr};
        if (::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    }
    ~BusyChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

} // namespace

TEST(ProcessTable, ParsesPsLines) {
    ScopedTimeZone zone("UTC");
    auto entries = ProcessTable::parse("  123     1   501   0.0  20480 Mon Jan  5 09:03:07 2026 /usr/bin/tool  --flag\n");
    ASSERT_EQ(entries.size(), 1u);
    const auto& e = entries[0];
    EXPECT_EQ(e.pid, 123);
    EXPECT_EQ(e.ppid, 1);
    EXPECT_EQ(e.uid, 501);
    EXPECT_EQ(e.cpu, 0.0);
    EXPECT_EQ(e.memory, 20971520);
    EXPECT_EQ(e.started.seconds, 1767603787.0);
    EXPECT_EQ(e.command, "/usr/bin/tool  --flag");
}

TEST(ProcessTable, StartTimeIsLocalTime) {
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    auto entries = ProcessTable::parse("5 1 0 12.5 1 Mon Jan 5 09:03:07 2026 x\n"
                                       "6 1 0 +1 1 Sun Jul 5 09:03:07 2026  leading space kept\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].started.seconds, 1767603787.0 - 3600);
    EXPECT_EQ(entries[0].cpu, 12.5);
    EXPECT_EQ(entries[1].started.seconds, 1783242187.0 - 7200);  // summer time
    EXPECT_EQ(entries[1].command, " leading space kept");
}

TEST(ProcessTable, SkipsMalformedLinesAlone) {
    const char* bad[] = {
        "7 1 0 0.0 100 Mon Jan 5 09:03:07 2026",            // no command
        "7 1 0 0.0 100 Mon Jan 5 09:03:07",                 // short
        "x7 1 0 0.0 100 Mon Jan 5 09:03:07 2026 cmd",       // pid
        "7 1 0 zero 100 Mon Jan 5 09:03:07 2026 cmd",       // pcpu
        "7 1 0 0.0 1.5 Mon Jan 5 09:03:07 2026 cmd",        // rss
        "7 1 0 0.0 100 Mon Jxn 5 09:03:07 2026 cmd",        // month
        "7 1 0 0.0 100 Mon Feb 30 09:03:07 2026 cmd",       // day
        "7 1 0 0.0 100 Mon Jan 5 9:03 2026 cmd",            // time
        "99999999999 1 0 0.0 100 Mon Jan 5 09:03:07 2026 cmd",  // does not fit 32 bits
    };
    for (const char* line : bad) {
        std::string text = std::string("1 0 0 0.0 1 Mon Jan 5 09:03:07 2026 a\n") + line + "\n\n2 1 0 0.0 1 Mon Jan 5 09:03:07 2026 b";
        EXPECT_EQ(pids(ProcessTable::parse(text)), (std::vector<int32_t>{1, 2})) << line;
    }
}

TEST(ProcessTable, EmptyOutputGivesAnEmptyTable) {
    ProcessTable table(Instant{5}, ProcessTable::parse(""));
    EXPECT_TRUE(table.byPID.empty());
    EXPECT_TRUE(table.children.empty());
    EXPECT_EQ(table.date.seconds, 5);
}

TEST(ProcessTable, IndexesKeepTheFirstEntryAndEveryChild) {
    ProcessTable table(Instant{}, {entry(10, 1, "first"), entry(11, 10), entry(10, 2, "second"), entry(12, 10)});
    EXPECT_EQ(table.byPID.size(), 3u);
    EXPECT_EQ(table.byPID.at(10).command, "first");
    EXPECT_EQ(table.children.at(1), std::vector<int32_t>{10});
    EXPECT_EQ(table.children.at(2), std::vector<int32_t>{10});
    EXPECT_EQ(table.children.at(10), (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(table.all().size(), 3u);
}

TEST(ProcessTable, Descendants) {
    // 50 has no entry of its own; 60 and 61 are each other's parent.
    ProcessTable table(Instant{}, {entry(51, 50), entry(52, 50), entry(53, 51), entry(54, 53), entry(60, 61),
                                   entry(61, 60), entry(62, 99)});
    EXPECT_EQ(pids(table.descendants(50)), (std::vector<int32_t>{52, 51, 53, 54}));
    EXPECT_EQ(pids(table.descendants(60)), (std::vector<int32_t>{61}));
    EXPECT_TRUE(table.descendants(54).empty());
    EXPECT_TRUE(table.descendants(1234).empty());
}

TEST(ProcessTable, Ancestor) {
    std::vector<ProcessEntry> chain = {entry(2, 1), entry(3, 2), entry(4, 3), entry(8, 8), entry(9, 0)};
    for (int32_t pid = 100; pid < 170; ++pid) chain.push_back(entry(pid, pid - 1));
    ProcessTable table(Instant{}, chain);
    EXPECT_EQ(table.ancestor(4, {4}), 4);
    EXPECT_EQ(table.ancestor(4, {2, 3}), 3);
    EXPECT_EQ(table.ancestor(4, {1}), 1);     // a parent without an entry is still tested
    EXPECT_EQ(table.ancestor(4, {77}), std::nullopt);
    EXPECT_EQ(table.ancestor(8, {1}), std::nullopt);  // its own parent
    EXPECT_EQ(table.ancestor(9, {0}), std::nullopt);  // parent 0 ends the walk
    EXPECT_EQ(table.ancestor(163, {100}), 100);       // the pid and 63 ancestors
    EXPECT_EQ(table.ancestor(164, {100}), std::nullopt);
}

TEST(ProcessTable, NameFallsBackToTheCommand) {
    ProcessEntry gone = entry(INT_MAX - 1, 1, "/usr/local/bin/node /srv/app/server.js --port 3");
    EXPECT_FALSE(gone.executablePath());
    EXPECT_FALSE(gone.workingDirectory());
    EXPECT_EQ(gone.name(), "node");
    gone.command = "  ";
    EXPECT_EQ(gone.name(), "  ");
    gone.command = "[kworker/0:1]";
    EXPECT_EQ(gone.name(), "0:1]");
}

TEST(ProcessTable, EntriesCompareEveryField) {
    ProcessEntry a = entry(1, 0);
    ProcessEntry b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ProcessEntry>()(a), std::hash<ProcessEntry>()(b));
    b.cpu = 1;
    EXPECT_NE(a, b);
}

TEST(ProcessTable, SampleFindsThisProcess) {
    TempDir dir;
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    ProcessTable table = ProcessTable::sample();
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
    EXPECT_GT(self.memory, 1 << 20);
    EXPECT_LT(self.memory, int64_t{64} << 30);
    EXPECT_LE(self.started, table.date);
    EXPECT_GT(self.started, table.date - 24 * 3600);
    EXPECT_GE(self.cpu, 0);
    // The parent chain reaches this process from the top.
    EXPECT_EQ(table.ancestor(::getpid(), {::getppid()}), ::getppid());
    EXPECT_NE(std::find(table.children.at(::getppid()).begin(), table.children.at(::getppid()).end(), ::getpid()),
              table.children.at(::getppid()).end());
}

TEST(ProcessTable, BusyChildShowsItsShareOfACore) {
    BusyChild child;
    ASSERT_GT(child.pid(), 0);
    clockid_t childClock;
    ASSERT_EQ(::clock_getcpuclockid(child.pid(), &childClock), 0);
    auto seconds = [](clockid_t clock) {
        timespec now{};
        ::clock_gettime(clock, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    // What the child really used over the two samples, measured on its own CPU clock: near
    // one core on a quiet machine, less when other work competes for the processors.
    double wall0 = seconds(CLOCK_BOOTTIME);
    double used0 = seconds(childClock);
    ProcessTable::sample();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ProcessTable table = ProcessTable::sample();
    double expected = (seconds(childClock) - used0) / (seconds(CLOCK_BOOTTIME) - wall0) * 100;

    ASSERT_TRUE(table.byPID.count(child.pid()));
    EXPECT_NEAR(table.byPID.at(child.pid()).cpu, expected, 15);
    EXPECT_GT(table.byPID.at(child.pid()).cpu, 10);
    for (const auto& thread : table.descendants(2)) EXPECT_EQ(thread.command.front(), '[') << thread.command;
}

TEST(ProcessCpuTracker, DifferencesPerProcessAndStart) {
    ProcessCpuTracker tracker;
    // First sight: the average over the life so far.
    EXPECT_EQ(tracker.percentages({{10, 500, 2.0, 90.0}}, 100.0), std::vector<double>{20.0});
    // One second later with half a second used.
    EXPECT_EQ(tracker.percentages({{10, 500, 2.5, 90.0}}, 101.0), std::vector<double>{50.0});
    // Too soon after: the last figure again, the baseline kept.
    EXPECT_EQ(tracker.percentages({{10, 500, 2.6, 90.0}}, 101.1), std::vector<double>{50.0});
    EXPECT_EQ(tracker.percentages({{10, 500, 3.5, 90.0}}, 102.0), std::vector<double>{100.0});
    // The same pid with another start is another process.
    EXPECT_EQ(tracker.percentages({{10, 900, 1.0, 101.0}}, 103.0), std::vector<double>{50.0});
    // A process that vanished and came back is new again.
    tracker.percentages({}, 104.0);
    EXPECT_EQ(tracker.percentages({{10, 900, 0.0, 101.0}}, 105.0), std::vector<double>{0.0});
    EXPECT_EQ(tracker.percentages({{11, 1, 0.0, 106.0}}, 106.0), std::vector<double>{0.0});
}
