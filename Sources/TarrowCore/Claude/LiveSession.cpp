#include "Claude/LiveSession.h"

#include "Platform/Files.h"
#include "Platform/ProcessInfo.h"
#include "Platform/Processes.h"
#include "Support/JsonFields.h"
#include "Support/StoredJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr std::string_view fileSuffix = ".json";

// A decimal 32-bit integer making up all of `text`.
std::optional<int32_t> decimal32(std::string_view text) {
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The file name's process id: the name without ".json", when that is a decimal integer.
std::optional<int32_t> pidOfName(std::string_view name) {
    if (name.size() < fileSuffix.size() || name.substr(name.size() - fileSuffix.size()) != fileSuffix)
        return std::nullopt;
    return decimal32(name.substr(0, name.size() - fileSuffix.size()));
}

// The process id a "pid" number gives: an integral value in the 32-bit range.
std::optional<int32_t> pidOfNumber(const nlohmann::json& object) {
    auto number = JsonFields::number(object, "pid");
    if (!number || std::trunc(*number) != *number || *number < std::numeric_limits<int32_t>::min() ||
        *number > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*number);
}

// "procStart": the start in clock ticks since boot, written as a decimal text (or a number).
std::optional<uint64_t> startTicksOf(const nlohmann::json& object) {
    if (auto text = JsonFields::text(object, "procStart")) {
        uint64_t ticks = 0;
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), ticks);
        if (error == std::errc() && end == text->data() + text->size() && !text->empty()) return ticks;
        return std::nullopt;
    }
    auto number = JsonFields::number(object, "procStart");
    if (number && *number >= 0 && std::trunc(*number) == *number && *number < 1.8e19)
        return static_cast<uint64_t>(*number);
    return std::nullopt;
}

// "pidDomain" ("linux:<host>:pid:[4026531836]"): its pid namespace part, "pid:[…]".
std::optional<std::string> pidNamespaceOf(const nlohmann::json& object) {
    auto domain = JsonFields::text(object, "pidDomain");
    if (!domain) return std::nullopt;
    size_t at = domain->rfind("pid:[");
    if (at == std::string::npos || domain->back() != ']') return std::nullopt;
    return domain->substr(at);
}

const std::optional<std::string>& ourPidNamespace() {
    static const std::optional<std::string> name = ProcessInfo::pidNamespace();
    return name;
}

// One session file with the process it names; none when the file is rejected.
std::optional<std::pair<LiveSession, SessionProcess>> readSessionFile(const std::string& path, std::string_view name) {
    // Session files are a few hundred bytes; anything else at such a name is not one.
    auto content = Files::read(path, Files::documentLimit);
    if (!content) return std::nullopt;
    nlohmann::json object = nlohmann::json::parse(*content, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    auto sessionId = JsonFields::text(object, "sessionId");
    if (!sessionId) return std::nullopt;
    std::optional<int32_t> pid = pidOfNumber(object);
    if (!pid && name.size() >= fileSuffix.size()) pid = decimal32(name.substr(0, name.size() - fileSuffix.size()));
    if (!pid) return std::nullopt;
    SessionProcess process{*pid, startTicksOf(object), pidNamespaceOf(object)};
    if (!process.isRunning()) return std::nullopt;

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
    if (session.bridgeSessionId && session.bridgeSessionId->empty()) session.bridgeSessionId.reset();
    auto millis = [&](const char* key) -> std::optional<Instant> {
        if (auto number = JsonFields::number(object, key)) return Instant::fromMilliseconds(*number);
        return std::nullopt;
    };
    auto updated = millis("updatedAt");
    session.startedAt = millis("startedAt").value_or(fileTime);
    session.updatedAt = updated.value_or(fileTime);
    session.statusSince = millis("statusUpdatedAt").value_or(updated.value_or(fileTime));
    return std::pair{std::move(session), std::move(process)};
}

} // namespace

bool SessionProcess::isRunning() const {
    if (pid <= 0 || !Processes::isAlive(static_cast<pid_t>(pid))) return false;
    if (pidNamespace && ourPidNamespace() && *pidNamespace != *ourPidNamespace()) return false;
    // A process whose /proc entry cannot be read (hidden by the system) is judged by its pid alone.
    auto current = ProcessInfo::startAndState(static_cast<pid_t>(pid));
    if (!current) return true;
    return !current->isZombie && (!startTicks || *startTicks == current->startTicks);
}

LiveSession::LiveSession(int32_t pid, std::string sessionId, std::string cwd, std::optional<std::string> name,
                         std::string status, std::optional<std::string> entrypoint,
                         std::optional<std::string> hostSessionId, std::optional<std::string> kind,
                         std::optional<std::string> version, Instant startedAt, Instant updatedAt, Instant statusSince)
    : pid(pid),
      sessionId(std::move(sessionId)),
      cwd(std::move(cwd)),
      name(std::move(name)),
      status(std::move(status)),
      entrypoint(std::move(entrypoint)),
      hostSessionId(std::move(hostSessionId)),
      kind(std::move(kind)),
      version(std::move(version)),
      startedAt(startedAt),
      updatedAt(updatedAt),
      statusSince(statusSince) {}

std::optional<LiveSession> LiveSession::read(const std::string& path, std::string_view name) {
    auto found = readSessionFile(path, name);
    if (!found) return std::nullopt;
    return std::move(found->first);
}

std::vector<LiveSession> LiveSession::load(const ClaudePaths& paths) { return LiveSessionReader().load(paths); }

std::string LiveSession::json() const {
    StoredJson::Writer w;
    w.beginObject()
        .field("pid", static_cast<long long>(pid))
        .field("sessionId", sessionId)
        .field("cwd", cwd)
        .optionalField("name", name)
        .field("status", status)
        .optionalField("entrypoint", entrypoint)
        .optionalField("hostSessionId", hostSessionId)
        .optionalField("kind", kind)
        .optionalField("version", version)
        .optionalField("bridgeSessionId", bridgeSessionId)
        .field("startedAt", startedAt)
        .field("updatedAt", updatedAt)
        .field("statusSince", statusSince)
        .endObject();
    return w.take();
}

std::optional<LiveSession> LiveSession::fromJson(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    auto sessionId = JsonFields::text(object, "sessionId"), cwd = JsonFields::text(object, "cwd"),
         status = JsonFields::text(object, "status");
    auto pid = pidOfNumber(object);
    auto startedAt = JsonFields::instant(object, "startedAt"), updatedAt = JsonFields::instant(object, "updatedAt"),
         statusSince = JsonFields::instant(object, "statusSince");
    if (!sessionId || !cwd || !status || !pid || !startedAt || !updatedAt || !statusSince) return std::nullopt;
    LiveSession session(*pid, *sessionId, *cwd, JsonFields::text(object, "name"), *status,
                        JsonFields::text(object, "entrypoint"), JsonFields::text(object, "hostSessionId"),
                        JsonFields::text(object, "kind"), JsonFields::text(object, "version"), *startedAt, *updatedAt,
                        *statusSince);
    session.bridgeSessionId = JsonFields::text(object, "bridgeSessionId");
    return session;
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
        auto found = earlier.find(name);
        if (found != earlier.end() && found->second.process.isRunning()) current.insert_or_assign(name, found->second);
    }

    std::vector<LiveSession> sessions;
    sessions.reserve(current.size());
    for (const auto& [name, known] : current) sessions.push_back(known.session);
    {
        std::lock_guard guard(lock_);
        last_ = std::move(current);
    }
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const LiveSession& a, const LiveSession& b) { return a.pid < b.pid; });
    return sessions;
}

size_t std::hash<LiveSession>::operator()(const LiveSession& s) const noexcept {
    size_t seed = 0;
    auto mix = [&seed](size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    std::hash<std::string> text;
    std::hash<double> number;
    auto optionalText = [&](const std::optional<std::string>& value) { mix(value ? text(*value) + 1 : 0); };
    mix(std::hash<int32_t>()(s.pid));
    mix(text(s.sessionId));
    mix(text(s.cwd));
    optionalText(s.name);
    mix(text(s.status));
    optionalText(s.entrypoint);
    optionalText(s.hostSessionId);
    optionalText(s.kind);
    optionalText(s.version);
    optionalText(s.bridgeSessionId);
    mix(number(s.startedAt.seconds));
    mix(number(s.updatedAt.seconds));
    mix(number(s.statusSince.seconds));
    return seed;
}
