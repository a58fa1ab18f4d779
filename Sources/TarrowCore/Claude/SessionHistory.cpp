#include "Claude/SessionHistory.h"
#include "Claude/HistoryTables.h"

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

// Reads a transcript from `session.offset` up to `size`, whole lines only (an 8 MiB piece
// without any line feed is taken whole). False when the file cannot be read at all.
bool readNewLines(HistorySession& session, int64_t size, SessionHistory::Report& report) {
    uint64_t position = session.offset;
    bool first = true;
    while (position < static_cast<uint64_t>(size)) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(size) - position, SessionHistory::chunkBytes));
        auto chunk = Files::readRange(session.path, static_cast<int64_t>(position), want);
        if (!chunk) {
            if (first) return false;
            break;
        }
        first = false;
        if (chunk->empty()) break;
        report.bytesRead += chunk->size();
        size_t lastFeed = chunk->rfind('\n');
        size_t consume;
        if (lastFeed != std::string::npos)
            consume = lastFeed + 1;
        else if (chunk->size() == SessionHistory::chunkBytes)
            consume = chunk->size();
        else
            break;  // an unfinished last line: read again next time
        report.linesParsed += session.scan(std::string_view(*chunk).substr(0, consume));
        position += consume;
    }
    session.offset = position;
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
        lastScan_ = now;
        working = known_;
        lastRead = lastRead_;
    }
    report.ran = true;
    const double cutoff = now.seconds - keepDays * 86400;

    std::vector<HistorySession> changed;
    std::set<std::string> seen;
    const std::string projects = paths.projectsDir();
    for (const auto& entry : Files::list(projects)) {
        const std::string folder = projects + "/" + entry;
        for (const auto& name : Files::list(folder)) {
            if (!name.ends_with(".jsonl")) continue;
            const std::string path = folder + "/" + name;
            auto info = Files::info(path);
            if (!info || !info->isRegular || info->modified <= cutoff) continue;

            const std::string id = name.substr(0, name.size() - 6);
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
