#pragma once
// Runs part of a test in a user namespace of its own, where this account may change what the
// machine's settings or root keep from it: its own mounts, its own limits.

#include "Platform/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

// Runs `prepare` and then `body` in a user namespace that maps this account to root (so its
// processes and files stay its own), made with the namespaces `more` names beside it
// (CLONE_NEWNS: mounts of its own). They run in a copy of the test program started for this
// test alone (a fork of this one could find a lock its other threads held, and wait for it for
// ever), whose failures are told as its own. Skips where no user namespace can be had (a
// container's usual limits) or `prepare` returns false.
inline void inUserNamespace(int more, const std::function<bool()>& prepare, const std::function<void()>& body) {
    static constexpr const char* told = "TARROW_TEST_USER_NAMESPACE_FD";
    if (const char* fd = std::getenv(told)) { // the copy, in the namespace
        const int out = std::atoi(fd);
        char outcome = 's';
        if (prepare()) {
            body();
            outcome = ::testing::Test::HasFailure() ? 'f' : 'p';
        }
        (void)!::write(out, &outcome, 1);
        return;
    }
    // Everything the child needs is made before the fork: it only calls what is safe there.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string program = Files::realPath("/proc/self/exe").value_or("/proc/self/exe");
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    constexpr int outFd = 200;
    std::vector<std::string> variables{std::string(told) + "=" + std::to_string(outFd)};
    for (char** each = environ; *each; ++each)
        if (!std::string_view(*each).starts_with("GTEST_") && !std::string_view(*each).starts_with(told))
            variables.emplace_back(*each);
    std::vector<char*> environment;
    for (auto& each : variables) environment.push_back(each.data());
    environment.push_back(nullptr);
    // Its output tells only of a failure.
    std::string programArgument = program, filterArgument = filter, brief = "--gtest_brief=1";
    char* arguments[] = {programArgument.data(), filterArgument.data(), brief.data(), nullptr};
    const std::string uidMap = "0 " + std::to_string(::getuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(::getgid()) + " 1";
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    constexpr int noNamespace = 77;
    const pid_t child = ::fork();
    if (child == 0) {
        const auto write = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return written;
        };
        if (::unshare(CLONE_NEWUSER | more) != 0 || !write("/proc/self/setgroups", "deny") ||
            !write("/proc/self/uid_map", uidMap) || !write("/proc/self/gid_map", gidMap))
            ::_exit(noNamespace);
        if (::dup2(pipe[1], outFd) != outFd) ::_exit(1);
        ::execve(program.c_str(), arguments, environment.data());
        ::_exit(1);
    }
    ::close(pipe[1]);
    char outcome = 0;
    const bool read = ::read(pipe[0], &outcome, 1) == 1;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == noNamespace) GTEST_SKIP() << "no user namespace of its own here";
    ASSERT_TRUE(read) << "the copy in the namespace ended first, status " << status;
    if (outcome == 's') GTEST_SKIP() << "its namespace could not be prepared";
    EXPECT_EQ(outcome, 'p') << "failed in the copy, above";
}

// A folder of the test's home (HOME) bind mounted on the folder `at` for the life of the
// object, as a temp root on the home's own filesystem may be; within `inUserNamespace` with
// CLONE_NEWNS, so the mount is the namespace's alone.
class BoundHomeFolder {
public:
    explicit BoundHomeFolder(const std::string& at)
        : source_(Files::realPath(std::getenv("HOME") ? std::getenv("HOME") : "").value_or("/nowhere") +
                  "/bound-folder"),
          at_(at) {
        Files::makeDirectories(source_);
        Files::makeDirectories(at_);
        error_ = ::mount(source_.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) == 0 ? 0 : errno;
    }
    ~BoundHomeFolder() {
        if (error_ == 0) ::umount2(at_.c_str(), MNT_DETACH);
        Files::removeAll(source_);
    }
    BoundHomeFolder(const BoundHomeFolder&) = delete;
    BoundHomeFolder& operator=(const BoundHomeFolder&) = delete;

    // 0 once mounted, else why not.
    int error() const { return error_; }
    const std::string& source() const { return source_; }

private:
    std::string source_, at_;
    int error_ = 0;
};
