#pragma once
// A live stand-in for a Claude Code process of this account: a copy of sleep named "claude"
// (or as a native install's versioned file is, "2.1.346"), started with the config folder or
// home given in its environment, and the session file Claude Code keeps for it there; or one
// that runs a task it started, as a session does that started a dev server. For tests of what
// counts as open whatever the config folder, the program's name or the session's id.
//
// Every reader of the account's processes sees it, in every test program running meanwhile:
// it works in the folder of its program's copy, in its test's own tree, and the session id a
// test gives it is the test's own (`TempDir::own`).

#include "Platform/Files.h"
#include "TestSupport/ProcessChain.h"
#include "TestSupport/TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

class RunningClaude {
public:
    // Runs `bin`/`name` (the copy is made there once) with CLAUDE_CONFIG_DIR set to `configDir`;
    // with none, CLAUDE_CONFIG_DIR unset and HOME set to `home`, as a second login profile has it.
    RunningClaude(const std::string& bin, const std::optional<std::string>& configDir, const std::string& home = "",
                  const std::string& name = "claude") {
        const std::string program = copyOfSleep(bin, name);
        ScopedEnvironment config("CLAUDE_CONFIG_DIR", configDir ? configDir->c_str() : nullptr);
        std::optional<ScopedEnvironment> homeVariable;
        if (!configDir) homeVariable.emplace("HOME", home.c_str());
        chain_ = std::make_unique<ProcessChain>(std::vector<std::string>{"claude"}, program, bin);
        pid_ = chain_->bottom();
    }

    // A task a session started (a dev server, a watcher) that still runs: a child of the
    // session, a copy of sleep named "node", that holds `output` open as the shell's
    // redirection left it, and writes nothing.
    struct Task {
        std::string output;
    };
    // A session of `configDir` (`bin`/claude) that runs `task`.
    RunningClaude(const std::string& bin, const std::string& configDir, const Task& task) {
        const std::string program = copyOfSleep(bin, "claude");
        const std::string server = copyOfSleep(bin, "node");
        ScopedEnvironment config("CLAUDE_CONFIG_DIR", configDir.c_str());
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        const char* output = task.output.c_str();
        const char* folder = bin.c_str();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls from here on. The session starts its task, then
            // becomes Claude Code; the task stays its child.
            if (::chdir(folder) != 0) ::_exit(127);
            const pid_t child = ::fork();
            if (child == 0) {
                const int fd = ::open(output, O_WRONLY | O_APPEND | O_CREAT, 0644);
                if (fd >= 0) ::dup2(fd, 1);
                ::execl(server.c_str(), server.c_str(), "60", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            (void)!::write(ready[1], &child, sizeof child);
            ::execl(program.c_str(), program.c_str(), "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        if (pid_ > 0 && ::read(ready[0], &taskPid_, sizeof taskPid_) != sizeof taskPid_) taskPid_ = -1;
        ::close(ready[0]);
        waitForExec(pid_, program);
        waitForExec(taskPid_, server);
    }

    ~RunningClaude() {
        if (chain_) return;
        if (taskPid_ > 0) ::kill(taskPid_, SIGKILL);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningClaude(const RunningClaude&) = delete;
    RunningClaude& operator=(const RunningClaude&) = delete;

    pid_t pid() const { return pid_; }

    // Writes the session file Claude Code keeps for this process in `configDir`.
    void session(const std::string& configDir, const std::string& id, const std::string& cwd = "/") const {
        Files::makeDirectories(configDir + "/sessions");
        Files::writeAtomically(configDir + "/sessions/" + std::to_string(pid()) + ".json",
                               R"({"pid":)" + std::to_string(pid()) + R"(,"sessionId":")" + id + R"(","cwd":")" + cwd +
                                   R"(","version":"2.1.346","status":"idle"})");
    }

private:
    static std::string copyOfSleep(const std::string& bin, const std::string& name) {
        const std::string program = bin + "/" + name;
        if (!Files::exists(program)) {
            Files::makeDirectories(bin);
            sleepCopy(program);
        }
        return program;
    }

    std::unique_ptr<ProcessChain> chain_;
    pid_t pid_ = -1;
    pid_t taskPid_ = -1;
};
