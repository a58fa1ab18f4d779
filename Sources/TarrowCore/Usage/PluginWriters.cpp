/*
 * Keeps one writer per session in `seen_`, fed by the announcement files in the connector folder.
 * `check` reads the state file first and the session files after it, and both end in `remember`,
 * which decides by time which announcement stands. That order matters because only the state file
 * brings a title, which a later session file then takes over from the known entry. `prune` drops
 * what is no longer live, and `all` hands out copies, so `versions` can work on such a list
 * without the lock.
 */
#include "Usage/PluginWriters.h"

#include "Platform/Files.h"
#include "Support/Text.h"
#include "Usage/DesktopSidebar.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace {

constexpr std::string_view sessionPrefix = "session-";
constexpr std::string_view sessionSuffix = ".json";

// A name that passes has at least 13 characters, so the id length computed in `prune` cannot drop
// below zero. "session-.json" passes with an empty id.
bool isSessionFile(std::string_view name) {
    return name.size() >= sessionPrefix.size() + sessionSuffix.size() && name.starts_with(sessionPrefix) &&
           name.ends_with(sessionSuffix);
}

std::optional<nlohmann::json> parseObject(std::string_view bytes) {
    auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return json;
}

std::optional<std::string> stringAt(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The sidebar entry of the session that wrote the state file: "sessions"."self", a text
// holding one entry in the connector's sidebar form.
std::optional<SidebarSession> ownEntry(const nlohmann::json& state) {
    auto sessions = state.find("sessions");
    if (sessions == state.end() || !sessions->is_object()) return std::nullopt;
    auto self = stringAt(*sessions, "self");
    if (!self) return std::nullopt;
    return PlanMath::parseOwnEntry(*self);
}

} // namespace

std::optional<PluginWriters::Writer> PluginWriters::writer(std::string_view stateFile) {
    auto state = parseObject(stateFile);
    if (!state) return std::nullopt;
    auto version = stringAt(*state, "version");
    auto at = state->find("at");
    // A version and a numeric time are required for either kind of writer, since entries are
    // compared by time and read for their version.
    if (!version || at == state->end() || !at->is_number()) return std::nullopt;
    Instant written = Instant::fromMilliseconds(at->get<double>());
    auto own = ownEntry(*state);

    auto named = state->find("writer");
    if (named != state->end() && named->is_object()) {
        auto sessionId = stringAt(*named, "sessionId");
        if (sessionId && !sessionId->empty()) {
            std::optional<std::string> cwd = stringAt(*named, "cwd");
            // The sidebar entry only fills in a folder that "writer" does not give as text; an
            // empty text counts as given.
            if (!cwd && own) cwd = own->cwd;
            // The desktop id goes along so that `remember` can remove an entry stored earlier
            // under that id.
            return Writer{*sessionId, own ? std::optional(own->title) : std::nullopt,    std::move(cwd), *version,
                          written,    own ? std::optional(own->sessionId) : std::nullopt};
        }
    }
    // A plug-in that does not name its session is known by its desktop id until one that does.
    if (own && !own->sessionId.empty())
        return Writer{own->sessionId, own->title, own->cwd, *version, written, own->sessionId};
    return std::nullopt;
}

void PluginWriters::check(const std::string& dir) {
    // Held for the whole check: two checks must not interleave their look at `lastModified_`.
    std::lock_guard guard(lock_);

    std::string statePath = dir + "/state.json";
    // Any difference in the date counts, even a step back to an older one. Before the first check
    // `lastModified_` is empty and differs from every date, so the file is read.
    if (auto info = Files::linkInfo(statePath); info && lastModified_ != info->modified) {
        // Set before reading, so a file that gives no writer is not read again until it changes.
        lastModified_ = info->modified;
        if (auto bytes = Files::read(statePath, Files::documentLimit))
            if (auto announced = writer(*bytes)) remember(std::move(*announced));
    }

    // Session files have no stored modification date and are read on every check;
    // `readSessionFile` drops those that bring nothing newer.
    for (const auto& name : Files::list(dir))
        if (isSessionFile(name)) readSessionFile(dir + "/" + name);
}

void PluginWriters::readSessionFile(const std::string& path) {
    auto bytes = Files::read(path, Files::documentLimit);
    if (!bytes) return;
    auto file = parseObject(*bytes);
    if (!file) return;
    auto sessionId = stringAt(*file, "sessionId");
    auto version = stringAt(*file, "version");
    auto at = file->find("at");
    if (!sessionId || !version || at == file->end() || !at->is_number()) return;
    Instant written = Instant::fromMilliseconds(at->get<double>());

    auto known = seen_.find(*sessionId);
    // An equal time also ends here, unlike in `remember`. A session file written at the same
    // moment as the state file therefore leaves the entry with its desktop id in place.
    if (known != seen_.end() && known->second.at >= written) return; // nothing new
    std::optional<std::string> title = known != seen_.end() ? known->second.title : std::nullopt;
    // `remember` replaces the whole entry, so a newer session file also clears the desktop id that
    // the state file had given.
    remember(Writer{*sessionId, std::move(title), stringAt(*file, "cwd"), *version, written, std::nullopt});
}

void PluginWriters::remember(Writer writer) {
    // An entry kept under the desktop id gives way once the session reports its own id.
    if (writer.desktopId && *writer.desktopId != writer.sessionId) seen_.erase(*writer.desktopId);
    auto known = seen_.find(writer.sessionId);
    if (known != seen_.end()) {
        // Only a strictly older announcement is dropped; one of the same time replaces the entry.
        if (known->second.at > writer.at) return;
        if (!writer.title) writer.title = known->second.title;
    }
    // The key is copied beforehand because the next call moves the writer that holds it.
    std::string key = writer.sessionId;
    seen_.insert_or_assign(std::move(key), std::move(writer));
}

void PluginWriters::prune(const std::vector<LiveSession>& live, const std::string& dir, Instant now) {
    // Holds both ids of each session, as an entry may be stored under either. `std::less<>` allows
    // the lookup by string view below without building a string.
    std::set<std::string, std::less<>> liveIDs;
    for (const auto& session : live) {
        liveIDs.insert(session.sessionId);
        if (session.hostSessionId) liveIDs.insert(*session.hostSessionId);
    }
    {
        // The lock covers only the map and is released before the folder is listed, so slow file
        // work does not hold up `check` or `all`.
        std::lock_guard guard(lock_);
        std::erase_if(seen_, [&](const auto& entry) { return !liveIDs.contains(entry.first); });
    }
    for (const auto& name : Files::list(dir)) {
        if (!isSessionFile(name)) continue;
        // "session-abc.json" has 16 characters; less 8 for the prefix and 5 for the suffix, 3
        // remain: "abc".
        std::string_view id = std::string_view(name).substr(sessionPrefix.size(),
                                                            name.size() - sessionPrefix.size() - sessionSuffix.size());
        if (liveIDs.contains(id)) continue;
        std::string path = dir + "/" + name;
        auto info = Files::linkInfo(path);
        // The file's modification date decides, not the time written inside it. A file exactly 300
        // s old stays.
        if (info && now.seconds - info->modified > staleSeconds) Files::removeAll(path);
    }
}

std::vector<PluginWriters::Writer> PluginWriters::all() const {
    std::lock_guard guard(lock_);
    std::vector<Writer> out;
    out.reserve(seen_.size());
    for (const auto& [id, writer] : seen_) out.push_back(writer);
    std::stable_sort(out.begin(), out.end(), [](const Writer& a, const Writer& b) { return a.at > b.at; });
    return out;
}

std::map<std::string, PluginWriters::SessionVersion> PluginWriters::versions(const std::vector<LiveSession>& live,
                                                                             const std::vector<Writer>& writers,
                                                                             const std::vector<Install>& history) {
    // The keys are views into the ids held by `writers`, which must stay unchanged while the map
    // is in use.
    std::unordered_map<std::string_view, const Writer*> byID;
    for (const auto& writer : writers) {
        auto [found, added] = byID.try_emplace(writer.sessionId, &writer);
        // Of several writers with one id the newest wins, and on equal times the one later in the
        // list.
        if (!added && !(found->second->at > writer.at)) found->second = &writer;
    }
    auto lookUp = [&](std::string_view id) -> const Writer* {
        auto found = byID.find(id);
        return found == byID.end() ? nullptr : found->second;
    };

    std::map<std::string, SessionVersion> out;
    for (const auto& session : live) {
        if (session.pid <= 0) continue;
        const Writer* own = lookUp(session.sessionId);
        const Writer* host = session.hostSessionId ? lookUp(*session.hostSessionId) : nullptr;
        // With the session's own writer at 100 and the host's at 120 the host's is chosen; with
        // both at 100 its own is.
        const Writer* chosen = own && host ? (host->at > own->at ? host : own) : (own ? own : host);
        SessionVersion entry;
        if (chosen) {
            entry = {chosen->version, SessionVersion::How::reported};
        } else {
            // Searching from the back of the oldest-first list finds the latest match: installs at
            // 10, 20 and 30 and a start at 25 give the one at 20. If none is early enough the
            // session is still listed, without a version.
            auto installed = std::find_if(history.rbegin(), history.rend(),
                                          [&](const Install& install) { return install.at <= session.startedAt; });
            entry = {installed == history.rend() ? std::nullopt : std::optional(installed->version),
                     SessionVersion::How::fromStart};
        }
        out.insert_or_assign(session.sessionId, std::move(entry));
    }
    return out;
}

bool PluginWriters::isOlder(const std::optional<std::string>& version, const std::optional<std::string>& than) {
    // Tested first, so two absent versions give false.
    if (!than) return false;
    if (!version) return true;
    // Digit runs compare by value, so "1.9" is older than "1.10", which a plain text comparison
    // would reverse.
    return Text::numericCompare(*version, *than) < 0;
}
