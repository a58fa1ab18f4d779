#pragma once
// One moment of assistant activity: every session with its state, process and children,
// every virtual machine, container and tool process with the session that started or used
// it, what was left running, and the sums the charts need. Plain values throughout: a
// snapshot is built on the monitor's thread and handed whole to the app.

#include "Activity/Samples.h"
#include "Claude/LiveSession.h"
#include "Codex/CodexSession.h"
#include "Environments/Environments.h"
#include "Hooks/ToolEvent.h"
#include "Support/StoredFields.h"
#include "System/ProcessTable.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The link between a resource and the session that started or used it.
struct Attribution {
    enum class How {
        child,   // the resource's process descends from the session's own process
        hook,    // matched with a command the hook recorded while it ran
        history, // matched with a command read back from the chat history
    };

    std::string sessionId;
    How how = How::history;
    bool started = false;               // false: the session only used the resource
    std::optional<std::string> command; // none for a child link
    std::optional<Instant> at;

    bool isCertain() const { return how != How::history; }
    bool operator==(const Attribution&) const = default;
};

template <>
struct StoredJson::EnumNames<Attribution::How> {
    static constexpr std::array<std::pair<Attribution::How, std::string_view>, 3> names = {
        {{Attribution::How::child, "child"}, {Attribution::How::hook, "hook"}, {Attribution::How::history, "history"}}};
};

struct TrackedResource {
    Resource resource;
    std::optional<Attribution> link;
    bool isLeftover = false; // still running although its session has ended

    const std::string& id() const { return resource.id; }
    bool operator==(const TrackedResource&) const = default;
};

enum class Assistant { claude, codex };
template <>
struct StoredJson::EnumNames<Assistant> {
    static constexpr std::array<std::pair<Assistant, std::string_view>, 2> names = {
        {{Assistant::claude, "claude"}, {Assistant::codex, "codex"}}};
};

// The Codex input of the snapshot builder, made by the monitor from the Codex index.
struct CodexActivity {
    std::vector<CodexSession> sessions; // main sessions only, in the index's order
    std::unordered_map<std::string, std::string> titles;
    std::unordered_map<std::string, int32_t> open; // session id → pid of the process holding it
    std::vector<ToolEvent> commands;
};

struct SessionInfo {
    enum class State { working, waiting, idle, background };
    // The order of session lists: working, waiting, background, idle.
    static int listOrder(State state);

    LiveSession live;
    std::string title;
    std::string project; // the working folder's own name
    std::optional<std::string> model;
    std::optional<ProcessEntry> process;
    std::vector<ProcessEntry> children;
    std::optional<ToolEvent> lastEvent;
    State state = State::waiting;
    double quietFor = 0; // seconds since the status changed; 0 while busy
    std::optional<std::string> devContainer;
    std::optional<std::string> devFolder;
    bool remoteControl = false;
    Assistant assistant = Assistant::claude;
    bool sharesProcess = false; // its process holds two or more open sessions

    const std::string& id() const { return live.sessionId; }
    // Process plus children, in percent of one core: a busy session may pass 100.
    double coreCpu() const;
    int64_t memory() const;
    int64_t ownMemory() const;

    bool operator==(const SessionInfo&) const = default;
};

template <>
struct StoredJson::EnumNames<SessionInfo::State> {
    static constexpr std::array<std::pair<SessionInfo::State, std::string_view>, 4> names = {
        {{SessionInfo::State::working, "working"},
         {SessionInfo::State::waiting, "waiting"},
         {SessionInfo::State::idle, "idle"},
         {SessionInfo::State::background, "background"}}};
};

// The names of the processes a snapshot lists, read as it is built on the monitor's thread,
// so that whoever shows the snapshot never asks the system.
struct ProcessNames {
    std::unordered_map<int32_t, std::string> byPID; // the executable's file name
    // The name read for the entry's pid; else the file name of the command's first word, as
    // `ProcessEntry::name` gives it when the executable can't be read.
    std::string of(const ProcessEntry& entry) const;
    bool operator==(const ProcessNames&) const = default;
};

struct ActivitySnapshot {
    // A session quiet for longer than this, neither working nor in the background, is idle.
    static constexpr double idleAfter = 900.0;

    Instant date;
    std::vector<SessionInfo> sessions; // Claude sessions, on this machine and in dev containers, in list order
    std::vector<TrackedResource> resources;
    double appCoreCpu = 0; // the Claude desktop app's processes, percent of one core
    int64_t appMemory = 0;
    uint64_t machineMemory = 0;
    std::optional<Instant> hookLastSeen;
    std::unordered_set<int32_t> claudePIDs;
    std::vector<SessionInfo> codexSessions;
    std::unordered_set<int32_t> codexPIDs;
    std::optional<MetricsSample> metrics;
    std::optional<SystemSample> system;
    std::vector<double> perCore;
    std::vector<ProcessEntry> topCPU;
    std::vector<ProcessEntry> topMemory;
    std::vector<std::string> codexSessionIDs;
    std::unordered_set<std::string> codexOpenIDs;
    // Every process above: the sessions' own and their children, and the top lists.
    ProcessNames processNames;

    // The snapshot shown before the first refresh: the distant past, the machine's memory.
    static const ActivitySnapshot& empty();

    std::vector<SessionInfo> working() const;
    std::vector<SessionInfo> waiting() const;
    std::vector<SessionInfo> idle() const;
    std::vector<TrackedResource> leftovers() const;
    std::vector<TrackedResource> started() const; // linked, started or only used
    std::vector<TrackedResource> startedByClaude() const;
    std::vector<TrackedResource> resourcesFor(std::string_view sessionId) const;
    int64_t sessionMemory() const;
    double sessionCoreCpu() const;
    int64_t memoryOf(Resource::Kind kind, bool linkedOnly) const;
    // What Claude's sessions started, of one kind: with the sessions and the desktop app, the
    // parts that add up to `totalMemory`.
    int64_t startedMemoryOf(Resource::Kind kind) const;
    // What counts as Claude's: its sessions, its desktop app and what its sessions started.
    int64_t totalMemory() const;
    double totalCoreCpu() const;
};

namespace Activity {

// Whether the app may move the selection to another session by itself: yes with nothing
// selected, never while the selected session is live, else unless it was seen recently.
bool shouldAutoSelect(const std::optional<std::string>& selected, const std::set<std::string>& live,
                      const std::set<std::string>& recent);

} // namespace Activity
