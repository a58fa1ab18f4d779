#pragma once
// Turns everything one refresh has read into one `ActivitySnapshot`: a row per session,
// every VM, container and tool process with the session that started or used it, what was
// left running, the desktop app's share and the processes that count as Claude's. A pure
// function of its inputs and of a few facts about the running system (`Host`).

#include "Activity/ActivityModel.h"
#include "Activity/ChildLineage.h"
#include "Activity/CommandAttribution.h"
#include "Claude/DesktopSessions.h"
#include "Claude/HookLogReader.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Activity {

// What the builder asks of the running system; tests give made-up facts.
struct Host {
    int32_t pid = 0; // this program's own process
    int32_t uid = 0;
    std::string home;
    uint64_t physicalMemory = 0;
    std::function<std::optional<std::string>(int32_t pid)> executablePath;
    std::function<std::optional<std::string>(int32_t pid)> workingDirectory;

    static Host current();
};

// Processes that outlived their parent: adopted by init or by the user's own service
// manager (`systemd --user`), which reaps orphans of the login session.
bool isOrphan(const ProcessEntry& entry, const ProcessTable& table, int32_t uid);

// Whether an executable belongs to the Claude desktop app. There is no official one on
// Linux, so only a path through a "Claude.app" folder counts.
bool isDesktopApp(std::string_view executablePath);

// A live Claude session's state from its file. Claude Code 2.1.346 writes "busy" (a turn,
// a tool or the user's own `!` command runs), "idle" (the turn is over), "waiting" (a
// permission prompt or another dialog is open, with "waitingFor") and "shell" (the turn is
// over while a background shell it started runs). Only "idle" and "waiting" leave the
// next move to the user, and only for `ActivitySnapshot::idleAfter`; any other value,
// one a later version adds included, is idle, never waiting.
SessionInfo::State sessionState(const LiveSession& session, Instant now);

// `commands`: the past tool calls (a shared list, the command index's, is kept rather than
// copied). `hook` may be null. `cache` keeps the parsed commands from one call to the next (and
// with them the hook reading they point into); without one every command is parsed afresh.
// `lineage` keeps the sessions' children from one call to the next; without one a child
// that init adopted is no longer known as its session's.
ActivitySnapshot build(Instant now, const ProcessTable& table, const std::vector<LiveSession>& live,
                       const std::vector<SessionRecord>& records, const std::optional<EnvironmentScan>& environments,
                       Calls commands, const std::shared_ptr<const HookLogReader::Read>& hook,
                       const std::unordered_map<std::string, ToolEvent>& lastEvents,
                       const std::unordered_map<std::string, std::string>& models,
                       const std::optional<CodexActivity>& codex, const Host& host = Host::current(),
                       CommandCache* cache = nullptr, ChildLineage* lineage = nullptr);

// Reads the name of every process the snapshot lists (`processNames`), once the monitor has
// added its top lists: the last part of the executable's path as `host` gives it. A process
// whose path can't be read gets no entry, and is named by its command.
void nameListedProcesses(ActivitySnapshot& snapshot, const Host& host);

} // namespace Activity
