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
// Read whole once, then brought up to date in two ways. `update` is cheap enough to ask before
// each path of a clean-up: one look at the kernel's task counter tells whether a process
// started or ended, and the watch on the session files' folders whether a session changed
// (Claude Code rewrites its file in place, which leaves its folder's times as they were; where
// a folder can't be watched, the file's own times are looked at). `readAgain`, asked before each
// temp item of a clean-up, reads every known process as it is now: nothing short of reading
// where each descriptor leads tells that a process closed a file and opened another under the
// same number, ran another program that opened as many, or moved to another working folder.
// What each process holds is kept by descriptor number, so a reading changes what all the
// processes hold (one structure) only by the numbers that lead elsewhere than at the last one.

#include "ZovazozErar/FileStamp.h"

#include "Platform/FolderWatch.h"
#include "Platform/ProcessInfo.h"

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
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
        std::optional<std::string> sessionId;    // the session its session file names (Claude Code only)
        std::optional<std::string> cwd;          // its working folder
        std::vector<ProcessInfo::OpenFile> open; // the files and folders it holds open, by descriptor number
        // It hides its open files and working folder: it made itself non-dumpable, as agents
        // and set-id programs do. What it holds is unknown; `startedIn` is the working folder of
        // its nearest ancestor of this account that shows one, where it most likely works.
        bool hidesFiles = false;
        std::optional<std::string> startedIn;
    };

    // Every process of this account but this one, as it is now. Never fails: a process that
    // cannot be read is left out.
    static AccountProcesses read();
    // The same, to be brought up to date by `update` and `readAgain` as often as a clean-up
    // asks: the session files' folders are watched meanwhile.
    static AccountProcesses follow();

    // Reads the processes that started since the last reading and forgets those that ended;
    // of a Claude Code process whose session file changed, that file. Returns whether anything
    // changed. What a process already known opens, closes or reopens, where it works and which
    // program it runs are seen at the next `readAgain`.
    bool update();

    // What `update` does, and every process known before read again as it is now, once: where
    // each of its descriptors leads and where it works; one that runs another program (or
    // renamed itself, as Claude Code does), hides its files now or no longer, or, not known as
    // Claude Code yet, has its session file written, is read whole. Also looks at whether each
    // watched folder is still the one watched. Many processes, or many descriptors, are read
    // on several cores at once. Returns whether anything changed.
    bool readAgain();

    const std::map<pid_t, Process>& processes() const { return processes_; }

    // Whether a process holds `path` open or works in it, or in something below it.
    bool holds(std::string_view path) const;

private:
    // What tells that a known process changed.
    struct Seen {
        std::string name;         // its command name when it was read whole
        bool namedClaude = false; // its command name or program says it is Claude Code
        // Its own session file, where the config folder it would run Claude Code with keeps it;
        // empty when it has none.
        std::string sessionFile;
        // The session file's folder is watched (Claude Code's alone): a change to the file is
        // told, not looked for.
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
    // A known process read again: it ended, was read whole (`ended` when that found nothing of
    // this account's), or holds `open` and works in `cwd` now.
    struct Again {
        bool ended = false;
        std::optional<ToLook> whole;
        std::optional<Looked> looked; // of `whole`
        std::vector<ProcessInfo::OpenFile> open;
        std::optional<std::string> cwd;
    };

    bool bringUpToDate(FolderWatch::Check check, bool everyProcess);
    // Looks at the processes that started or ended since the last look; `newcomers` gets the
    // pids of this account's that were read.
    bool updateList(std::set<pid_t>& newcomers);
    // Reads every process of `processes_` but `skipped` again.
    bool lookAgainAll(const std::set<pid_t>& skipped);
    // Looks at each process of `batch` (the first reading's, when `first`) and keeps what it
    // holds, `kept` getting the pids of this account's; many are read at once.
    bool lookAll(const std::vector<ToLook>& batch, bool first, std::set<pid_t>& kept);
    // Keeps what looking at `batch` found, one entry each.
    bool keep(const std::vector<ToLook>& batch, std::vector<std::optional<Looked>>& looked, std::set<pid_t>* kept);
    // What a process of this account uses; nothing for another account's, or one that ended.
    // Reads only: safe on any thread, as the two below.
    static std::optional<Looked> lookAt(const ToLook& process);
    static Again lookAgain(pid_t pid, uint64_t startTicks, const Process& process, const Seen& seen);
    static void readSession(pid_t pid, uint64_t startTicks, Process& process, Seen& seen);
    // Changes what `pid` is known to hold to `open` and `cwd`, number by number.
    bool holdNow(pid_t pid, std::vector<ProcessInfo::OpenFile> open, std::optional<std::string> cwd);
    void hold(const std::string& path);
    void release(const std::string& path);
    bool forget(pid_t pid);

    std::map<pid_t, Process> processes_; // this account's
    std::map<pid_t, Seen> seen_;         // of `processes_`
    std::map<pid_t, uint64_t> started_;  // every process seen, by its start: with the pid, its identity
    // Every path a process of `processes_` holds open or works in, with how many do.
    std::map<std::string, int, std::less<>> held_;
    std::optional<ProcessInfo::TaskCounter> counter_;
    bool follows_ = false;       // made by `follow`
    FolderWatch sessionFolders_; // the folders of Claude Code's session files of `seen_`, while it follows
};

} // namespace ZovazozErar
