/*
 * Checks what is read about processes, mostly from /proc: name, parent, executable, owner, open
 * files and environment. The test process serves as the known case, and helper processes supply
 * the awkward ones: odd names, a deleted executable, hidden files, a zombie. A result without a
 * value means the fact could not be read, which the tests keep apart from an empty list.
 */
#include "Platform/ProcessInfo.h"

#include "TestSupport/FileHolders.h"
#include "TestSupport/ProcessChain.h"
#include "TestSupport/TempDir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

TEST(ProcessInfo, OwnProcess) {
    EXPECT_EQ(ProcessInfo::parentProcessId(::getpid()), ::getppid());
    auto self = ProcessInfo::executablePath(::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(*self, std::filesystem::read_symlink("/proc/self/exe").string());
    auto name = ProcessInfo::commandName(::getpid());
    ASSERT_TRUE(name);
    // The kernel keeps only the first 15 bytes of a command name, so a longer file name is cut
    // before comparing.
    EXPECT_EQ(*name, std::filesystem::path(*self).filename().string().substr(0, 15));
}

TEST(ProcessInfo, CommandNameWithParenthesesAndSpaces) {
    // The stat line puts the name in parentheses and the parent's pid after it. With this name it
    // holds "() x (y) z)", so only the last closing parenthesis marks the end; stopping at the
    // first would give an empty name and wrong fields after it.
    ProcessChain chain({"a", ") x (y) z"});
    ASSERT_GT(chain.bottom(), 0);
    EXPECT_EQ(ProcessInfo::commandName(chain.bottom()), ") x (y) z");
    EXPECT_EQ(ProcessInfo::parentProcessId(chain.bottom()), chain.top());
    EXPECT_EQ(ProcessInfo::parentProcessId(chain.top()), ::getpid());
    auto both = ProcessInfo::nameAndParent(chain.bottom());
    ASSERT_TRUE(both);
    EXPECT_EQ(both->commandName, ") x (y) z");
    EXPECT_EQ(both->parentProcessId, chain.top());
}

TEST(ProcessInfo, DeletedExecutableKeepsItsPath) {
    TempDir dir;
    // A copy is needed because the executable is deleted while it runs. The kernel then adds "
    // (deleted)" to the link's target, which must not show up in the path.
    std::string copy = sleepCopy(dir / "sleeper");
    ProcessChain chain({"x"}, copy);
    ASSERT_GT(chain.bottom(), 0);
    ::unlink(copy.c_str());
    EXPECT_EQ(ProcessInfo::executablePath(chain.bottom()), copy);
}

TEST(ProcessInfo, MissingProcesses) {
    // 0x3fffffff is 1073741823, far above the 4194304 that the kernel allows as a pid limit, so no
    // process can have it.
    for (pid_t pid : {0, -1, 0x3fffffff}) {
        EXPECT_FALSE(ProcessInfo::parentProcessId(pid)) << pid;
        EXPECT_FALSE(ProcessInfo::commandName(pid)) << pid;
        EXPECT_FALSE(ProcessInfo::nameAndParent(pid)) << pid;
        EXPECT_FALSE(ProcessInfo::executablePath(pid)) << pid;
        EXPECT_FALSE(ProcessInfo::moment(pid)) << pid;
        EXPECT_FALSE(ProcessInfo::owner(pid)) << pid;
    }
}

TEST(ProcessInfo, ListingOneStatFileAndOwner) {
    std::vector<pid_t> pids = ProcessInfo::processIds();
    EXPECT_NE(std::find(pids.begin(), pids.end(), ::getpid()), pids.end());
    auto self = ProcessInfo::moment(::getpid());
    ASSERT_TRUE(self);
    EXPECT_FALSE(self->isKernelThread);
    EXPECT_EQ(self->ppid, ::getppid());
    EXPECT_EQ(self->shortName, ProcessInfo::commandName(::getpid()));
    // The effective user is the one compared, not the real one.
    EXPECT_EQ(ProcessInfo::owner(::getpid()), ::geteuid());
    // The same reading as the walk over every process gives.
    std::vector<ProcessInfo::Moment> all = ProcessInfo::moments();
    auto walked = std::find_if(all.begin(), all.end(), [](const auto& moment) { return moment.pid == ::getpid(); });
    ASSERT_NE(walked, all.end());
    // The start time tells apart two processes that had the same pid one after the other, so both
    // ways of reading must agree on it.
    EXPECT_EQ(walked->startTicks, self->startTicks);
    EXPECT_EQ(walked->ppid, self->ppid);
    // Kernel threads (kthreadd and its children, where this pid namespace shows them) come back marked.
    if (ProcessInfo::commandName(2) == "kthreadd") {
        auto thread = ProcessInfo::moment(2);
        ASSERT_TRUE(thread);
        EXPECT_TRUE(thread->isKernelThread);
    }
}

TEST(ProcessInfo, OpenFilesInDescriptorOrder) {
    TempDir dir;
    std::string first = dir.write("a.lock", ""), second = dir.write("b.lock", "");
    // Opened against the order of their names: the lower descriptor `a` holds "b.lock" and `b`
    // holds "a.lock". A list sorted by path would therefore fail the comparison below.
    int a = ::open(second.c_str(), O_RDONLY | O_CLOEXEC);
    int b = ::open(first.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    auto open = ProcessInfo::openFiles(::getpid()).value_or(std::vector<std::string>{});
    auto numbered = ProcessInfo::openFilesByDescriptor(::getpid()).value_or(std::vector<ProcessInfo::OpenFile>{});
    // Counted while both files are open, so that closing them must lower the count by exactly 2,
    // whatever else the test runner holds.
    const std::optional<int64_t> count = ProcessInfo::descriptorCount(::getpid());
    ASSERT_TRUE(count);
    ::close(a);
    ::close(b);
    EXPECT_EQ(ProcessInfo::descriptorCount(::getpid()), *count - 2);
    // /proc shows paths with links resolved, and the temporary folder may itself be reached
    // through a link.
    auto canonical = [](const std::string& p) { return std::filesystem::canonical(p).string(); };
    std::vector<std::string> ours;
    // The runner may have files of its own open, so only those in the temporary folder are
    // compared.
    for (const auto& path : open)
        if (path.starts_with(canonical(dir.path()))) ours.push_back(path);
    EXPECT_EQ(ours, (std::vector<std::string>{canonical(second), canonical(first)}));
    for (const auto& path : open) EXPECT_EQ(path.front(), '/') << path; // no sockets or pipes
    // The same files, each with its number.
    std::vector<ProcessInfo::OpenFile> oursNumbered;
    for (const auto& file : numbered)
        if (file.path.starts_with(canonical(dir.path()))) oursNumbered.push_back(file);
    EXPECT_EQ(oursNumbered, (std::vector<ProcessInfo::OpenFile>{{a, canonical(second)}, {b, canonical(first)}}));
    ASSERT_EQ(numbered.size(), open.size());
    // Both calls must leave out the same descriptors and keep the same order, or the entries would
    // not line up.
    for (size_t i = 0; i < open.size(); ++i) EXPECT_EQ(numbered[i].path, open[i]);

    pid_t gone = ::fork();
    // `_exit` keeps the child from running the exit handlers and flushing the output buffers it
    // copied from the test process.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // The child has been reaped, so its pid gives no value rather than an empty list.
    EXPECT_FALSE(ProcessInfo::openFiles(gone));
    EXPECT_FALSE(ProcessInfo::openFilesByDescriptor(gone));
    EXPECT_FALSE(ProcessInfo::descriptorCount(gone));
}

TEST(ProcessInfo, AProcessThatMadeItselfNonDumpableHidesItsOpenFilesNotTheirCount) {
    TempDir dir;
    const std::string held = dir.write("held.log", "");
    HiddenHolder holder(dir.path(), held);
    ASSERT_GT(holder.pid(), 0);
    // Root sees them all the same, through its ptrace capability.
    WithoutPtraceCapability asAnAccount;
    EXPECT_FALSE(ProcessInfo::openFiles(holder.pid()));
    EXPECT_FALSE(ProcessInfo::workingDirectory(holder.pid()));
    EXPECT_FALSE(ProcessInfo::openFilesByDescriptor(holder.pid()));
    // A count that cannot be read becomes 0 here and fails the check.
    EXPECT_GE(ProcessInfo::descriptorCount(holder.pid()).value_or(0), 1);
}

// A child that ended and was never reaped holds nothing, though its account may not open what
// /proc keeps of it: it hides nothing.
TEST(ProcessInfo, AZombieHoldsNothing) {
    const UnreapedChild zombie;
    ASSERT_GT(zombie.pid(), 0);
    // Makes sure the child really is in the state under test; the empty lists below would mean
    // little for a running process.
    ASSERT_TRUE(ProcessInfo::startAndState(zombie.pid()).value_or(ProcessInfo::StartAndState{}).isZombie);
    const FilesSeenAsAnAccount asAnAccount;
    // An empty list, not a missing value: callers can tell that nothing is held from not being
    // allowed to look.
    EXPECT_EQ(ProcessInfo::openFilesByDescriptor(zombie.pid()), std::vector<ProcessInfo::OpenFile>{});
    EXPECT_EQ(ProcessInfo::openFiles(zombie.pid()), std::vector<std::string>{});
    EXPECT_FALSE(ProcessInfo::workingDirectory(zombie.pid()));
}

TEST(ProcessInfo, TheEnvironmentAProcessStartedWith) {
    TempDir dir;
    std::string copy = sleepCopy(dir / "sleeper");
    // Declared outside the block so that the processes outlive the two variables' guards, which
    // last only while the chain is being started.
    std::optional<ProcessChain> chain;
    {
        ScopedEnvironment config("TARROW_TEST_VALUE", "a=b c");
        ScopedEnvironment empty("TARROW_TEST_EMPTY", "");
        chain.emplace(std::vector<std::string>{"x"}, copy);
    }
    ASSERT_GT(chain->bottom(), 0);
    auto variables = ProcessInfo::environment(chain->bottom());
    ASSERT_TRUE(variables);
    // The entry reads "TARROW_TEST_VALUE=a=b c", so the second = belongs to the value.
    EXPECT_EQ(variables->at("TARROW_TEST_VALUE"), "a=b c") << "split at the first =";
    // `at` throws on a missing key, so this also shows that a variable set to nothing is kept.
    EXPECT_EQ(variables->at("TARROW_TEST_EMPTY"), "");
    EXPECT_FALSE(ProcessInfo::environment(0x3fffffff));
}

// Pids the kernel can never hand out are not looked up at all: a made-up one must never
// read another process's facts, whatever pid_max is.
TEST(ProcessInfo, OnlyPossiblePidsAreLookedUp) {
    struct Case {
        pid_t pid;
        bool possible;
    };
    // 4194304 is 2 to the power 22, the highest value the kernel accepts for pid_max. It still
    // counts as possible, and the next number is the first one refused.
    for (Case c : {Case{-1, false}, Case{0, false}, Case{1, true}, Case{4'194'304, true}, Case{4'194'305, false},
                   Case{5'101'001, false}}) {
        SCOPED_TRACE(c.pid);
        EXPECT_EQ(ProcessInfo::couldExist(c.pid), c.possible);
        // Only the impossible pids are looked up, because what a possible one gives depends on the
        // machine.
        if (!c.possible) {
            EXPECT_FALSE(ProcessInfo::executablePath(c.pid));
            EXPECT_FALSE(ProcessInfo::workingDirectory(c.pid));
            EXPECT_FALSE(ProcessInfo::residentBytes(c.pid));
            EXPECT_FALSE(ProcessInfo::openFiles(c.pid));
            EXPECT_FALSE(ProcessInfo::descriptorCount(c.pid));
        }
    }
}

TEST(ProcessInfo, TheTaskCounterMovesWhenAProcessStarts) {
    auto before = ProcessInfo::taskCounter();
    ASSERT_TRUE(before);
    EXPECT_GT(before->tasks, 0);
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    auto after = ProcessInfo::taskCounter();
    ASSERT_TRUE(after);
    // The child has already ended, so a count of running tasks could look unchanged; the last pid
    // handed out still shows that something started. The test asks for a different value, not a
    // greater one, because pids start over after reaching the limit.
    EXPECT_NE(after->lastPid, before->lastPid);
}
