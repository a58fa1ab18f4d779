#pragma once
// Claude Code's running command-line sessions: one small JSON file per session in
// <configDir>/sessions, named after the session's process id (4321.json). Claude Code
// writes them; this system only reads them.

#include "Support/ClaudePaths.h"
#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Built with designated initialisers by the sessions that do not come from a file (Codex,
// dev containers, demo data).
struct LiveSession {
    int32_t pid = 0;
    std::string sessionId;
    std::string cwd; // empty when the file gives none
    std::optional<std::string> name;
    std::string status = "idle"; // "busy" while it works
    std::optional<std::string> entrypoint;
    std::optional<std::string> hostSessionId;
    std::optional<std::string> kind; // "background" for background sessions
    std::optional<std::string> version;
    std::optional<std::string> bridgeSessionId; // the remote-control bridge; never empty
    Instant startedAt;
    Instant updatedAt;
    Instant statusSince;

    const std::string& id() const { return sessionId; }
    bool isWorking() const { return status == "busy"; }
    bool isBackground() const { return kind == "background"; }
    bool remoteControl() const { return bridgeSessionId.has_value(); }

    // One session file, given its full path and its file name. None when the file cannot be
    // read or parsed, has no text "sessionId", names no usable pid, or its process is gone.
    static std::optional<LiveSession> read(const std::string& path, std::string_view name);
    // The running sessions, sorted by pid, read once without an earlier reading to fall back on.
    static std::vector<LiveSession> load(const ClaudePaths& paths);

    // The JSON form: keys are the field names.
    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("pid", &LiveSession::pid, required);
        field("sessionId", &LiveSession::sessionId, required);
        field("cwd", &LiveSession::cwd, required);
        field("name", &LiveSession::name, optional);
        field("status", &LiveSession::status, required);
        field("entrypoint", &LiveSession::entrypoint, optional);
        field("hostSessionId", &LiveSession::hostSessionId, optional);
        field("kind", &LiveSession::kind, optional);
        field("version", &LiveSession::version, optional);
        field("bridgeSessionId", &LiveSession::bridgeSessionId, optional);
        field("startedAt", &LiveSession::startedAt, required);
        field("updatedAt", &LiveSession::updatedAt, required);
        field("statusSince", &LiveSession::statusSince, required);
    }
    std::string json() const;
    static std::optional<LiveSession> fromJson(const nlohmann::json& object);

    bool operator==(const LiveSession&) const = default;
};

// The process a session file names. Besides its pid, Claude Code writes the process's start
// ("procStart", clock ticks since boot) and its pid namespace ("pidDomain"), which tell the
// session's own process from a later process that was given the same pid, or from a process
// of another pid namespace (a container) whose pid means another process here.
struct SessionProcess {
    int32_t pid = 0;
    std::optional<uint64_t> startTicks;
    std::optional<std::string> pidNamespace; // as the kernel names it: "pid:[4026531836]"

    // The process `pid` a session file was written for, with the start and pid namespace its
    // object gives.
    static SessionProcess of(const nlohmann::json& object, int32_t pid);

    // The process exists (kill(pid, 0) succeeds or fails with EPERM) and is not a zombie;
    // when the file gives them, it is in our pid namespace and started when the file says.
    bool isRunning() const;
    // Whether the file names the process of this pid namespace that has `pid` and started at
    // `startTicks` (a process's identity): a file that gives no start or namespace is taken
    // at its pid.
    bool names(int32_t pid, uint64_t startTicks) const;
};

// Lists the sessions folder on every call and keeps the previous result, so a session whose
// file cannot be read for a moment (Claude Code rewriting it) stays listed while its process
// runs.
class LiveSessionReader {
public:
    // The running sessions, sorted by pid ascending. When the folder cannot be listed, the
    // previous result is returned unchanged.
    std::vector<LiveSession> load(const ClaudePaths& paths);

private:
    struct Known {
        LiveSession session;
        SessionProcess process;
    };
    std::mutex lock_;
    std::map<std::string, Known> last_; // by file name, such as 4321.json
};
