#pragma once
// What this account's running processes use, read from the process table: the sessions its
// Claude Code processes run, under any config folder and whatever their program is called, and
// the files and folders each of its processes holds open or works in. A task a session started
// (a dev server, a watcher) keeps writing into its session's temp folder after the session
// moved on to another id or ended, and nothing but the file it holds open tells so. This process
// is left out: the app's own reads (a scan's walk, a preview) hold nothing.
//
// Read whole once; `update` then reads only the processes that started since, after one look at
// the kernel's task counter shows whether any did, so a clean-up can ask before each path.

#include "Platform/ProcessInfo.h"

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ZovazozErar {

class AccountProcesses {
public:
    struct Process {
        // Claude Code: its command name or program says so, or its own session file
        // (<its config folder>/sessions/<pid>.json) is there, whatever the program is called.
        bool isClaude = false;
        std::optional<std::string> sessionId; // the session its session file names (Claude Code only)
        std::optional<std::string> cwd;       // its working folder
        std::vector<std::string> open;        // the files and folders it holds open
    };

    // Every process of this account but this one, as it is now. Never fails: a process that
    // cannot be read is left out.
    static AccountProcesses read();

    // Reads the processes that started since the last reading and forgets those that ended;
    // what the others hold is not read again. Returns whether the set of processes changed.
    bool update();

    const std::map<pid_t, Process>& processes() const { return processes_; }

private:
    void look(pid_t pid, const std::string& shortName);

    std::map<pid_t, Process> processes_; // this account's
    std::map<pid_t, uint64_t> started_;  // every process seen, by its start: with the pid, its identity
    std::optional<ProcessInfo::TaskCounter> counter_;
};

} // namespace ZovazozErar
