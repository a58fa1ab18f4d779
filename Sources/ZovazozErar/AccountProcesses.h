#pragma once
// What this account's running processes use, read from the process table: the sessions its
// Claude Code processes run, under any config folder and whatever their program is called, and
// the files and folders each of its processes holds open or works in. A task a session started
// (a dev server, a watcher) keeps writing into its session's temp folder after the session
// moved on to another id or ended, and nothing but the file it holds open tells so. This process
// is left out: the app's own reads (a scan's walk, a preview) hold nothing. Only the processes
// of the account the app runs as are read: the app runs as the user (as root it would read
// root's own processes alone).
//
// Read whole once; `update` then brings it up to date by difference, cheaply enough to ask
// before each path of a clean-up: one look at the kernel's task counter tells whether a process
// started or ended, one look at each process's count of open descriptors whether it opened or
// closed something, and the watch on the session files' folders whether a session changed
// (Claude Code rewrites its file in place, which leaves its folder's times as they were; where
// a folder can't be watched, the file's own times are looked at). What all the processes hold
// is one structure, changed only by what changed.

#include "ZovazozErar/FileStamp.h"

#include "Platform/FolderWatch.h"
#include "Platform/ProcessInfo.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZovazozErar {

class AccountProcesses {
public:
    struct Process {
        // Claude Code: its command name or program says so, or its own session file
        // (<its config folder>/sessions/<pid>.json) was written for it, whatever the program
        // is called.
        bool isClaude = false;
        std::optional<std::string> sessionId; // the session its session file names (Claude Code only)
        std::optional<std::string> cwd;       // its working folder
        std::vector<std::string> open;        // the files and folders it holds open
        // It hides its open files and working folder: it made itself non-dumpable, as agents
        // and set-id programs do. What it holds is unknown; `startedIn` is the working folder of
        // its nearest ancestor of this account that shows one, where it most likely works.
        bool hidesFiles = false;
        std::optional<std::string> startedIn;
    };

    // Every process of this account but this one, as it is now. Never fails: a process that
    // cannot be read is left out.
    static AccountProcesses read();
    // The same, to be brought up to date by `update` as often as before each path of a
    // clean-up: what tells of a change cheaply is held meanwhile (a watch on the session files'
    // folders, the descriptor folders of up to 256 processes).
    static AccountProcesses follow();

    // Reads the processes that started since the last reading, forgets those that ended, and
    // reads again those whose count of open descriptors changed; of a Claude Code process
    // whose session file changed, that file. Returns whether anything changed. A process that
    // closes a file and opens another in its place between two readings is seen at its next
    // change.
    bool update();

    const std::map<pid_t, Process>& processes() const { return processes_; }

    // Whether a process holds `path` open or works in it, or in something below it.
    bool holds(std::string_view path) const;

private:
    // What tells that a known process changed.
    struct Seen {
        int64_t descriptors = 0;
        // Held to count its descriptors again; none past the limit of tables held.
        std::optional<ProcessInfo::DescriptorTable> table;
        // Its command name or program says it is Claude Code.
        bool namedClaude = false;
        // Its own session file while it is Claude Code's; else empty.
        std::string sessionFile;
        // The session file's folder is watched: a change to the file is told, not looked for.
        bool watched = false;
        std::optional<FileStamp> session;
        bool sessionSettled = false; // `session` tells whether the file changed since it was read
    };

    // A process to look at, and what looking at it found.
    struct ToLook {
        pid_t pid = 0;
        ProcessInfo::Moment moment;
    };
    struct Looked {
        Process process;
        Seen seen;
    };

    bool updateList();
    // Looks at each process of `batch` and keeps what it holds; many are read at once.
    void lookAll(const std::vector<ToLook>& batch);
    // What a process of this account uses; nothing for another account's, or one that ended.
    // Reads only: safe on any thread.
    static std::optional<Looked> lookAt(const ToLook& process);
    static void readSession(pid_t pid, uint64_t startTicks, Process& process, Seen& seen);
    void forget(pid_t pid);
    void eachHeld(const Process& process, const std::function<void(const std::string&)>& each) const;

    std::map<pid_t, Process> processes_; // this account's
    std::map<pid_t, Seen> seen_;         // of `processes_`
    std::map<pid_t, uint64_t> started_;  // every process seen, by its start: with the pid, its identity
    // Every path a process of `processes_` holds open or works in, with how many do.
    std::map<std::string, int, std::less<>> held_;
    std::optional<ProcessInfo::TaskCounter> counter_;
    bool follows_ = false;       // made by `follow`
    FolderWatch sessionFolders_; // the folders of the session files of `seen_`, while it follows
    size_t tables_ = 0;          // of `seen_` holding their descriptor table
};

} // namespace ZovazozErar
