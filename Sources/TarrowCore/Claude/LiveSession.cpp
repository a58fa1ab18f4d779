/*
 * Turns a folder of session files into the list of sessions whose process still runs. Each file is
 * parsed into a session and the identity of its process, and that identity is checked against the
 * running system before the session is accepted. The reader remembers the accepted pairs by file
 * name, to bridge a file or a folder that cannot be read for a moment. Its lock covers only the
 * use of that memory, not the file reads and process checks between.
 */
#include "Claude/LiveSession.h"

#include "Platform/Files.h"
#include "Platform/ProcessInfo.h"
#include "Platform/Processes.h"
#include "Support/JsonFields.h"
#include "Support/StoredJson.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::string_view fileSuffix = ".json";

// The file name's process id: the name without ".json", when that is a decimal integer.
std::optional<int32_t> pidOfName(std::string_view name) {
    // The length is tested first because the unsigned subtraction would wrap for a name shorter
    // than the suffix.
    if (name.size() < fileSuffix.size() || name.substr(name.size() - fileSuffix.size()) != fileSuffix)
        return std::nullopt;
    return Text::parseWhole<int32_t>(name.substr(0, name.size() - fileSuffix.size()));
}

// The process id a "pid" number gives: an integral value in the 32-bit range.
std::optional<int32_t> pidOfNumber(const nlohmann::json& object) {
    auto number = JsonFields::number(object, "pid");
    // The range must hold before the cast, which is undefined for a double that does not fit.
    // 4321.0 passes, 4321.5 does not, and NaN fails the first comparison because it never equals
    // itself.
    if (!number || std::trunc(*number) != *number || *number < std::numeric_limits<int32_t>::min() ||
        *number > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*number);
}

// "procStart": the start in clock ticks since boot, written as a decimal text (or a number).
std::optional<uint64_t> startTicksOf(const nlohmann::json& object) {
    // A text that is no whole number gives none; the number form is tried only when there is no
    // text.
    if (auto text = JsonFields::text(object, "procStart")) return Text::parseWhole<uint64_t>(*text);
    auto number = JsonFields::number(object, "procStart");
    // The limit lies just under 2^64 (about 1.845e19), so the cast always fits.
    if (number && *number >= 0 && std::trunc(*number) == *number && *number < 1.8e19)
        return static_cast<uint64_t>(*number);
    return std::nullopt;
}

// "pidDomain" ("linux:<host>:pid:[4026531836]"): its pid namespace part, "pid:[…]".
std::optional<std::string> pidNamespaceOf(const nlohmann::json& object) {
    auto domain = JsonFields::text(object, "pidDomain");
    if (!domain) return std::nullopt;
    // Searching from the end keeps a host part that happens to contain the same characters out of
    // the result. An empty text stops at the npos test, before `back()` would be undefined.
    size_t at = domain->rfind("pid:[");
    if (at == std::string::npos || domain->back() != ']') return std::nullopt;
    return domain->substr(at);
}

const std::optional<std::string>& ourPidNamespace() {
    // Looked up once and kept for the life of the process, even when the lookup gives none; the
    // namespace comparisons are then skipped.
    static const std::optional<std::string> name = ProcessInfo::pidNamespace();
    return name;
}

// One session file with the process it names; none when the file is rejected.
std::optional<std::pair<LiveSession, SessionProcess>> readSessionFile(const std::string& path, std::string_view name) {
    // Session files are a few hundred bytes; anything else at such a name is not one.
    auto content = Files::read(path, Files::documentLimit);
    if (!content) return std::nullopt;
    // With exceptions turned off, malformed text, such as a half-written file, comes back as a
    // discarded value instead of throwing.
    nlohmann::json object = nlohmann::json::parse(*content, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    auto sessionId = JsonFields::text(object, "sessionId");
    if (!sessionId) return std::nullopt;
    std::optional<int32_t> pid = pidOfNumber(object);
    // The pid inside the object wins; the file name is only the fallback.
    if (!pid && name.size() >= fileSuffix.size())
        pid = Text::parseWhole<int32_t>(name.substr(0, name.size() - fileSuffix.size()));
    if (!pid) return std::nullopt;
    SessionProcess process = SessionProcess::of(object, *pid);
    if (!process.isRunning()) return std::nullopt;

    // Stands in for times the object does not give: the file's modification time, or the present
    // when that cannot be had.
    Instant fileTime = Instant::now();
    if (auto info = Files::info(path)) fileTime = Instant{info->modified};

    LiveSession session;
    session.pid = *pid;
    session.sessionId = *sessionId;
    session.cwd = JsonFields::text(object, "cwd").value_or("");
    session.name = JsonFields::text(object, "name");
    session.status = JsonFields::text(object, "status").value_or("idle");
    session.entrypoint = JsonFields::text(object, "entrypoint");
    session.hostSessionId = JsonFields::text(object, "hostSessionId");
    session.kind = JsonFields::text(object, "kind");
    session.version = JsonFields::text(object, "version");
    session.bridgeSessionId = JsonFields::text(object, "bridgeSessionId");
    // `remoteControl()` only asks whether a value is present, so an empty one must become none.
    if (session.bridgeSessionId && session.bridgeSessionId->empty()) session.bridgeSessionId.reset();
    auto millis = [&](const char* key) -> std::optional<Instant> {
        if (auto number = JsonFields::number(object, key)) return Instant::fromMilliseconds(*number);
        return std::nullopt;
    };
    auto updated = millis("updatedAt");
    session.startedAt = millis("startedAt").value_or(fileTime);
    session.updatedAt = updated.value_or(fileTime);
    // Falls back in steps: the status time, then the update time, then the file's time.
    session.statusSince = millis("statusUpdatedAt").value_or(updated.value_or(fileTime));
    return std::pair{std::move(session), std::move(process)};
}

} // namespace

SessionProcess SessionProcess::of(const nlohmann::json& object, int32_t pid) {
    return SessionProcess{pid, startTicksOf(object), pidNamespaceOf(object)};
}

bool SessionProcess::isRunning() const {
    // Zero and negative pids are refused first, since kill() takes them as process groups rather
    // than one process.
    if (pid <= 0 || !Processes::isAlive(static_cast<pid_t>(pid))) return false;
    // Must come before the /proc lookup: when that finds nothing the pid alone decides, and a pid
    // from another namespace would be accepted.
    if (pidNamespace && ourPidNamespace() && *pidNamespace != *ourPidNamespace()) return false;
    // A process whose /proc entry cannot be read (hidden by the system) is judged by its pid alone.
    auto current = ProcessInfo::startAndState(static_cast<pid_t>(pid));
    if (!current) return true;
    return !current->isZombie && names(pid, current->startTicks);
}

bool SessionProcess::names(int32_t otherPid, uint64_t otherStart) const {
    if (pid != otherPid) return false;
    if (pidNamespace && ourPidNamespace() && *pidNamespace != *ourPidNamespace()) return false;
    // Catches a reused pid: a file that says 5000 ticks does not name a process with the same pid
    // that started at 9000.
    return !startTicks || *startTicks == otherStart;
}

std::optional<LiveSession> LiveSession::read(const std::string& path, std::string_view name) {
    auto found = readSessionFile(path, name);
    if (!found) return std::nullopt;
    return std::move(found->first);
}

std::vector<LiveSession> LiveSession::load(const ClaudePaths& paths) { return LiveSessionReader().load(paths); }

std::string LiveSession::json() const { return StoredJson::encode(*this); }

std::optional<LiveSession> LiveSession::fromJson(const nlohmann::json& object) {
    return StoredJson::decode<LiveSession>(object);
}

std::vector<LiveSession> LiveSessionReader::load(const ClaudePaths& paths) {
    const std::string folder = paths.sessionsDir();
    auto names = Files::listFolder(folder);
    if (!names) {
        std::lock_guard guard(lock_);
        std::vector<LiveSession> previous;
        for (const auto& [name, known] : last_) previous.push_back(known.session);
        return previous;
    }

    // Works on a copy, so other callers are not held up while files are read.
    std::map<std::string, Known> earlier;
    {
        std::lock_guard guard(lock_);
        earlier = last_;
    }
    std::map<std::string, Known> current;
    for (const std::string& name : *names) {
        if (!pidOfName(name)) continue;
        if (auto found = readSessionFile(Files::join(folder, name), name)) {
            current.insert_or_assign(name, Known{std::move(found->first), std::move(found->second)});
            continue;
        }
        // The process is checked again, because the read may have failed just because it ended.
        // The kept entry goes into `current`, so it can bridge several failed reads in a row. A
        // name gone from the listing never gets here, and its session is dropped at once.
        auto found = earlier.find(name);
        if (found != earlier.end() && found->second.process.isRunning()) current.insert_or_assign(name, found->second);
    }

    std::vector<LiveSession> sessions;
    sessions.reserve(current.size());
    // Copied out before `current` is moved into `last_` below.
    for (const auto& [name, known] : current) sessions.push_back(known.session);
    {
        std::lock_guard guard(lock_);
        last_ = std::move(current);
    }
    // The map is ordered by name as text, which puts 10.json before 9.json. Files that give the
    // same pid stay in name order.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const LiveSession& a, const LiveSession& b) { return a.pid < b.pid; });
    return sessions;
}
