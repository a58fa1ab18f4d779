#include "Platform/ProcessInfo.h"

#include "Platform/Files.h"
#include "Support/TempDir.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// A child that renames itself and waits for a signal; killed and reaped on destruction.
class NamedChild {
public:
    explicit NamedChild(const char* name) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_NAME, name, 0, 0, 0);
            char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            while (true) ::pause();
        }
        ::close(ready[1]);
        char byte;
        (void)!::read(ready[0], &byte, 1);
        ::close(ready[0]);
    }
    ~NamedChild() {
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

TEST(ProcessInfo, OwnProcess) {
    EXPECT_EQ(ProcessInfo::parentProcessId(::getpid()), ::getppid());
    auto self = ProcessInfo::executablePath(::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(*self, std::filesystem::read_symlink("/proc/self/exe").string());
    auto name = ProcessInfo::commandName(::getpid());
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, std::filesystem::path(*self).filename().string().substr(0, 15));
}

TEST(ProcessInfo, CommandNameWithParenthesesAndSpaces) {
    NamedChild child(") x (y) z");
    ASSERT_GT(child.pid(), 0);
    EXPECT_EQ(ProcessInfo::commandName(child.pid()), ") x (y) z");
    EXPECT_EQ(ProcessInfo::parentProcessId(child.pid()), ::getpid());
}

TEST(ProcessInfo, DeletedExecutableKeepsItsPath) {
    TempDir dir;
    std::string copy = dir / "sleeper";
    std::filesystem::copy_file("/bin/sleep", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(copy.c_str(), "sleeper", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // Wait until the exec has happened (the name changes from the test program's).
    for (int i = 0; i < 2000 && ProcessInfo::commandName(pid) != "sleeper"; ++i) ::usleep(1000);
    ::unlink(copy.c_str());
    EXPECT_EQ(ProcessInfo::executablePath(pid), copy);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(ProcessInfo, MissingProcesses) {
    for (pid_t pid : {0, -1, 0x3fffffff}) {
        EXPECT_FALSE(ProcessInfo::parentProcessId(pid)) << pid;
        EXPECT_FALSE(ProcessInfo::commandName(pid)) << pid;
        EXPECT_FALSE(ProcessInfo::executablePath(pid)) << pid;
    }
}
