#pragma once
// The assistant sessions open right now, so that nothing a running session uses is offered
// for removal or removed. Read from the small file Claude Code keeps per running session
// (<configDir>/sessions/<pid>.json); the caller adds the open Codex sessions itself.

#include "Claude/LiveSession.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ZovazozErar {

class AccountProcesses;

struct LiveSessions {
    struct Open {
        std::string id;
        std::optional<std::string> cwd; // canonical
        auto operator<=>(const Open&) const = default;
    };

    std::set<std::string> ids;      // open Claude Code sessions that count as in use
    std::vector<std::string> cwds;  // their canonical working folders, in listing order
    std::set<std::string> versions; // Claude Code versions open sessions run
    bool isAppRunning = false;      // the Claude desktop app runs
    std::vector<Open> open;         // every open session, set-aside ones included
    std::set<std::string> setAside; // open sessions the user marked as not in use
    std::set<std::string> codexIDs; // open Codex sessions; set by the caller
    // The account's temp folder (claude-<uid>) is shared by every Claude Code config folder of
    // the account, a session's folder in it named by its id: the sessions that this account's
    // Claude Code processes run under any config folder, as `readAccount` found them.
    std::set<std::string> accountIds;
    // The folder names Claude Code gives the working folders (`Scanner::folderName`) of this
    // account's Claude Code processes whose session could not be named: each such folder, in
    // the temp folder too, counts as in use whole.
    std::set<std::string> unnamedProjects;
    // The folder names (`Scanner::folderName`) of the folders this account's processes that
    // hide their open files were started in (`AccountProcesses::Process::startedIn`), and of
    // the folders above those up to the home folder or "/", neither included: what they hold
    // is unknown, so each project they work inside, in the temp folder too, may be in use whole.
    std::set<std::string> hiddenProjects;
    // This account's running processes (this one aside), as `useAccount` was given them: the
    // files and folders they hold open or work in are in use, whatever any session file says.
    std::shared_ptr<const AccountProcesses> account;

    // What a session file says; none when it cannot be read, is no JSON object, or one of its
    // keys holds something other than text.
    struct SessionFile {
        std::optional<std::string> sessionId, cwd, version, entrypoint;
        // The process it was written for, the one its name gives ("4321.json"), with the start
        // and pid namespace Claude Code writes beside (a pid is reused, and the file outlives
        // a crash); none when its name gives no pid.
        std::optional<SessionProcess> process;
        static std::optional<SessionFile> read(const std::string& path);
    };

    // Reads the session files in `configDir`/sessions of the processes they were written for
    // that still run (`SessionProcess::isRunning`). A session in `setAside` is listed in `open`
    // and `setAside` only. Never fails: what cannot be read is left out.
    static LiveSessions load(const std::string& configDir, bool isAppRunning, const std::set<std::string>& setAside);

    // Adds what this account's running processes use, read now (`useAccount`).
    void readAccount();

    // Adds what this account's processes use: of every Claude Code process, whatever config
    // folder it runs under (its CLAUDE_CONFIG_DIR, else its HOME's .claude) and whatever its
    // program is called, to `accountIds` the id its own session file names, else to
    // `unnamedProjects` its working folder's name; set-aside sessions stay out. Of every
    // process that hides its open files, to `hiddenProjects` the names of the folder it was
    // started in and of those above it, below the home folder (HOME's or the account's) or "/".
    // Keeps `processes` as `account`, for what they hold.
    void useAccount(std::shared_ptr<const AccountProcesses> processes);

    // Ids of the open sessions working in `folder` or below it, in `open` order.
    std::vector<std::string> sessions(const std::string& folder) const;

    // Whether removing `path` could take something from an open session: a path component
    // (with or without its extension) is an open session's id, one of `accountIds` or one of
    // `unnamedProjects`; its last component contains an open Codex session's id; it is an open
    // session's working folder or lies above one; or a process of `account` holds it open or
    // works in it, or in something below it.
    bool owns(const std::string& path) const;

    // Whether a process of the account that hides its open files may use `path`: a path
    // component is one of `hiddenProjects`.
    bool mayUse(const std::string& path) const;
};

// What the scan says of an item a clean-up would keep because `mayUse` holds its paths.
inline constexpr std::string_view mayBeInUseWhy = "Kept: maybe in use by a program that hides its open files";

} // namespace ZovazozErar
