/*
 * Keeps an in-memory index of sessions, loaded from the store at construction and brought up to
 * date by refresh, which walks the project folders and reads only the bytes past each session's
 * saved offset. refresh copies the shared maps under the lock, does the file work on the copies
 * and moves them back under the lock, so all() can answer meanwhile with the previous state. Only
 * the differences then go to the store, outside the lock. Since the maps are replaced whole,
 * overlapping refreshes would lose each other's results.
 */
#include "Claude/SessionHistory.h"
#include "Claude/HistoryTables.h"

#include "Claude/Transcript.h"
#include "Platform/Files.h"

#include <set>

SessionHistory::SessionHistory(std::shared_ptr<IndexStore> store) : store_(std::move(store)) {
    if (!store_) return;
    for (auto& session : HistoryTables::historySessions(*store_)) known_[session.id] = std::move(session);
}

std::vector<HistorySession> SessionHistory::all() const {
    std::lock_guard guard(lock_);
    std::vector<HistorySession> out;
    out.reserve(known_.size());
    for (const auto& [id, session] : known_) out.push_back(session);
    return out;
}

namespace {

// Reads a transcript from `session.offset` up to `size`, whole lines only. False when the
// file cannot be read at all.
bool readNewLines(HistorySession& session, int64_t size, SessionHistory::Report& report) {
    // The reached offset lies just past the last line feed: from offset 100 in a file of 180 bytes
    // whose last feed is byte 149, it becomes 150 and the other 30 bytes wait. A full chunk
    // without a line feed is handed over as it is, so a very long line cannot hold the offset in
    // place.
    auto reached = Transcript::readLines(session.path, session.offset, static_cast<uint64_t>(size),
                                         SessionHistory::chunkBytes, [&](std::string_view lines) {
                                             report.bytesRead += lines.size();
                                             report.linesParsed += session.scan(lines);
                                         });
    if (!reached) return false;
    session.offset = *reached;
    return true;
}

} // namespace

SessionHistory::Report SessionHistory::refresh(const ClaudePaths& paths, Instant now, double every) {
    Report report;
    std::unordered_map<std::string, HistorySession> working;
    std::unordered_map<std::string, Seen> lastRead;
    {
        std::lock_guard guard(lock_);
        if (now - lastScan_ < every) return report;
        // Set before the files are read, so a call made during a long scan returns at once with
        // `ran` false.
        lastScan_ = now;
        working = known_;
        lastRead = lastRead_;
    }
    report.ran = true;
    const double cutoff = now.seconds - keepDays * 86400;

    std::vector<HistorySession> changed;
    std::set<std::string> seen;
    // A folder reachable under two names is read once, or the session would start afresh
    // from the other path on every refresh.
    for (const std::string& folder : Transcript::projectFolders(paths.projectsDir())) {
        // Each transcript is looked at from its open folder, not along its whole path.
        auto open = Files::OpenFolder::open(folder);
        if (!open) continue;
        for (const Files::OpenFolder::Entry& entry : open->entries()) {
            const std::string& name = entry.name;
            if (!name.ends_with(".jsonl")) continue;
            const std::string path = folder + "/" + name;
            auto info = open->info(name);
            // A transcript skipped here never reaches `seen`, so a session whose file has aged out
            // is forgotten below.
            if (!info || !info->isRegular || info->modified <= cutoff) continue;

            const std::string id = name.substr(0, name.size() - 6);
            // Marked before the read, so a session whose file cannot be read this time keeps its
            // earlier entry.
            seen.insert(id);
            const Instant modified{info->modified};
            auto fresh = [&] {
                HistorySession session;
                session.id = id;
                session.path = path;
                session.lastActivity = modified;
                return session;
            };
            auto found = working.find(id);
            HistorySession session = found != working.end() ? found->second : fresh();
            // Moved to another project folder, or rewritten shorter: start afresh.
            bool restarted = session.path != path || static_cast<uint64_t>(info->size) < session.offset;
            if (restarted) {
                session = fresh();
                if (info->size == 0) continue;
            }
            if (static_cast<uint64_t>(info->size) == session.offset) continue;
            const Seen current{info->size, info->modified};
            // A restarted session begins afresh and needs the file read again, even when size and
            // time match the last read.
            if (auto last = lastRead.find(path); !restarted && last != lastRead.end() && last->second == current)
                continue;

            if (!readNewLines(session, info->size, report)) continue;
            lastRead[path] = current;
            ++report.filesRead;
            session.lastActivity = modified;
            working[id] = session;
            changed.push_back(std::move(session));
        }
    }

    std::vector<std::string> forget;
    for (auto it = working.begin(); it != working.end();) {
        if (seen.contains(it->first)) {
            ++it;
            continue;
        }
        forget.push_back(it->first);
        it = working.erase(it);
    }
    std::set<std::string> knownPaths;
    for (const auto& [id, session] : working) knownPaths.insert(session.path);
    // By path, not id: this also drops the old path of a session that moved to another folder.
    std::erase_if(lastRead, [&](const auto& entry) { return !knownPaths.contains(entry.first); });
    {
        std::lock_guard guard(lock_);
        known_ = std::move(working);
        lastRead_ = std::move(lastRead);
    }
    report.saved = changed.size();
    report.forgotten = forget.size();
    if ((!changed.empty() || !forget.empty()) && store_) HistoryTables::saveHistorySessions(*store_, changed, forget);
    return report;
}
