/*
 * Reads session records from the desktop folder through a cache keyed by file path, and joins them
 * with the sessions known from transcripts. A load walks two folder levels, notes each record file
 * it meets, parses those whose modification time differs from the cached one, then evicts what it
 * did not meet and returns the rest. The merge works on plain lists without the cache: transcript
 * sessions go in first, then desktop records fill their gaps from the transcript and take the
 * place of an entry with the same id.
 */
#include "Claude/DesktopSessions.h"

#include "Platform/Files.h"
#include "Support/JsonFields.h"
#include "Support/StoredJson.h"

#include <limits>
#include <set>
#include <unordered_map>

namespace {

constexpr const char* desktopEntrypoint = "claude-desktop";

// One record file's object; none without a "cliSessionId" text.
std::optional<SessionRecord> recordFrom(const nlohmann::json& object, std::string_view fileName) {
    using namespace JsonFields;
    auto id = text(object, "cliSessionId");
    if (!id) return std::nullopt;
    SessionRecord record;
    record.id = *id;
    // Without an id of its own the record takes the file name less the five characters of ".json":
    // "local_ab.json" gives "local_ab".
    record.desktopId = text(object, "sessionId").value_or(std::string(fileName.substr(0, fileName.size() - 5)));
    auto title = text(object, "title");
    // A missing and an empty title both become this placeholder, which the merge looks for when it
    // puts in a transcript's title.
    record.title = title && !title->empty() ? *title : std::string(DesktopSessionStore::untitled);
    record.cwd = text(object, "cwd").value_or("");
    record.model = text(object, "model");
    record.isArchived = flag(object, "isArchived").value_or(false);
    record.remoteControl = flag(object, "remoteControlUserEnabled").value_or(false);
    if (auto milliseconds = number(object, "lastActivityAt"))
        record.lastActivity = Instant::fromMilliseconds(*milliseconds);
    record.entrypoint = desktopEntrypoint;
    return record;
}

} // namespace

size_t DesktopSessionStore::filesParsed() const {
    std::lock_guard guard(lock_);
    return parsed_;
}

std::vector<SessionRecord> DesktopSessionStore::load(const ClaudePaths& paths) {
    // Held for the whole walk, disk reads included, so loads run one after another and
    // `filesParsed` waits for a running one.
    std::lock_guard guard(lock_);
    const std::string root = paths.desktopSessionsDir();
    std::set<std::string> seen;

    // A folder that exists but cannot be listed keeps the records last read below it.
    auto list = [&](const std::string& folder) -> std::vector<std::string> {
        if (auto names = Files::listFolder(folder)) return *names;
        if (Files::exists(folder)) {
            // The closing slash keeps a sibling out: "x/ab/" is no prefix of "x/abc/local_1.json".
            std::string prefix = folder + "/";
            for (const auto& [path, cached] : cache_)
                if (path.starts_with(prefix)) seen.insert(path);
        }
        return {};
    };

    for (const auto& a : list(root)) {
        for (const auto& b : list(root + "/" + a)) {
            const std::string folder = root + "/" + a + "/" + b;
            for (const auto& name : list(folder)) {
                if (!name.starts_with("local_") || !name.ends_with(".json")) continue;
                const std::string path = folder + "/" + name;
                // Noted before the file is read, so a record that cannot be read or parsed this
                // time keeps its earlier version; the old time stays cached too, and the next load
                // tries again.
                seen.insert(path);
                auto info = Files::info(path);
                // Negative infinity equals itself, so a file without a readable time is not parsed
                // again on every load once it is cached.
                double mtime = info ? info->modified : -std::numeric_limits<double>::infinity();
                auto cached = cache_.find(path);
                if (cached != cache_.end() && cached->second.mtime == mtime) continue;

                // Records are small; a FIFO, a device or a huge file there is not one.
                auto content = Files::read(path, Files::documentLimit);
                if (!content) continue;
                ++parsed_;
                auto object = nlohmann::json::parse(*content, nullptr, false);
                if (object.is_discarded() || !object.is_object()) continue;
                // An object without a session id is cached as none, which spares parsing it again
                // until its time changes.
                cache_[path] = Cached{mtime, recordFrom(object, name)};
            }
        }
    }

    std::vector<SessionRecord> out;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (!seen.contains(it->first)) {
            // Erasing yields the next position, so the loop must not advance again on this path.
            it = cache_.erase(it);
            continue;
        }
        if (it->second.session) out.push_back(*it->second.session);
        ++it;
    }
    return out;
}

std::vector<SessionRecord> SessionRecord::merge(const std::vector<HistorySession>& history,
                                                const std::vector<SessionRecord>& desktop) {
    // The pointers lead into `history`, which outlives this map.
    std::unordered_map<std::string, const HistorySession*> byId;
    for (const auto& h : history) byId.emplace(h.id, &h); // the first of a repeated id counts

    std::unordered_map<std::string, SessionRecord> result;
    for (const auto& h : history) {
        if (!h.hasPrompt || h.isAutomated()) continue;
        // Sessions the desktop app started are shown from its records when it has any.
        if (h.entrypoint == desktopEntrypoint && !desktop.empty()) continue;
        result[h.id] = SessionRecord{h.id,  std::nullopt, h.title(),      h.cwd.value_or(""), h.model,
                                     false, false,        h.lastActivity, h.entrypoint};
    }
    for (SessionRecord d : desktop) {
        if (auto found = byId.find(d.id); found != byId.end()) {
            const HistorySession& h = *found->second;
            if (d.title == DesktopSessionStore::untitled) {
                if (h.customTitle) d.title = *h.customTitle;
                else if (h.aiTitle) d.title = *h.aiTitle;
            }
            if (d.cwd.empty()) d.cwd = h.cwd.value_or("");
            if (!d.model) d.model = h.model;
            // The transcript's entrypoint wins over the fixed one of desktop records, while folder
            // and model are only filled in when missing.
            if (h.entrypoint) d.entrypoint = h.entrypoint;
            d.lastActivity = d.lastActivity ? std::max(*d.lastActivity, h.lastActivity) : h.lastActivity;
        }
        // Replaces a transcript-only entry of the same id, so a session is listed once.
        result[d.id] = std::move(d);
    }

    std::vector<SessionRecord> out;
    out.reserve(result.size());
    for (auto& [id, record] : result) out.push_back(std::move(record));
    return out;
}

std::string SessionRecord::json() const { return StoredJson::encode(*this); }

std::optional<SessionRecord> SessionRecord::fromJson(const nlohmann::json& object) {
    return StoredJson::decode<SessionRecord>(object);
}
