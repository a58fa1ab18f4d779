// The refresh of the Codex index: titles, the listing of the rollouts, their incremental
// reading within a budget, forgetting, the merge and the writes to the store.

#include "Codex/CodexIndex.h"

#include "Claude/ToolEventTables.h"
#include "Codex/CodexTables.h"
#include "Platform/Files.h"
#include "Store/IndexStore.h"
#include "Store/ReadingTables.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Seconds after which an unchanged rate-limit reading is kept again, and how far apart
// two weekly resets may lie and still count as the same.
constexpr double unchangedReadingGap = 900;
constexpr double sameResetSlack = 60;

int64_t wholeSeconds(Instant instant) { return static_cast<int64_t>(std::floor(instant.seconds)); }

CodexSession freshRecord(const std::string& id, const std::string& path, Instant modified) {
    CodexSession session;
    session.id = id;
    session.path = path;
    session.lastActivity = modified;
    return session;
}

// A rollout file found by the walk, with its attributes (links followed).
struct Found {
    std::string path;
    Files::Info info;
};

// Adds every rollout file below `folder` to `found`. False when a folder could not be
// listed. One lstat per item: only a link costs a second look, at what it points to.
bool walk(const std::string& folder, std::vector<Found>& found) {
    auto names = Files::listFolder(folder);
    if (!names) return false;
    bool complete = true;
    for (const auto& name : *names) {
        std::string path = Files::join(folder, name);
        auto item = Files::linkInfo(path);
        if (!item) continue;
        // Folders are walked but never through a link, so a link loop cannot trap the walk.
        if (item->isDirectory) {
            complete &= walk(path, found);
        } else if (name.starts_with("rollout-") && name.ends_with(".jsonl")) {
            if (item->isSymlink) item = Files::info(path);
            if (item) found.push_back({std::move(path), *item});
        }
    }
    return complete;
}

// Whether a new plan reading says nothing the last kept one did not.
bool repeats(const PlanReading& last, const PlanReading& next) {
    return last.weeklyPercent == next.weeklyPercent && last.fiveHourPercent == next.fiveHourPercent &&
           std::fabs(last.weeklyReset - next.weeklyReset) <= sameResetSlack && next.at - last.at <= unchangedReadingGap;
}

} // namespace

CodexIndex::Listing CodexIndex::listRollouts(const CodexPaths& paths, Instant cutoff) {
    Listing listing;
    std::vector<Found> found;
    std::string root = paths.sessionsDir();
    // A missing folder is an empty listing; one that is there but cannot be read is no
    // news at all, so nothing is forgotten for it.
    if (!walk(root, found)) listing.complete = !Files::linkInfo(root);
    for (auto& [path, info] : found) {
        if (!info.isRegular || !(info.modified > cutoff.seconds)) continue;
        auto id = sessionId(path);
        if (!id) continue;
        listing.rollouts.push_back(
            {std::move(path), std::move(*id), static_cast<uint64_t>(info.size), Instant{info.modified}});
    }
    std::stable_sort(listing.rollouts.begin(), listing.rollouts.end(),
                     [](const Rollout& a, const Rollout& b) { return a.modified > b.modified; });
    return listing;
}

void CodexIndex::readTitles(const CodexPaths& paths) {
    std::string file = paths.indexFile();
    auto info = Files::info(file);
    if (!info) return;
    {
        std::lock_guard guard(lock_);
        if (titlesModified_ == info->modified) return;
    }
    auto text = Files::read(file);
    if (!text) return;
    std::unordered_map<std::string, std::string> titles;
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        auto line = nlohmann::json::parse(std::string_view(*text).substr(start, end - start), nullptr, false);
        start = end + 1;
        if (!line.is_object()) continue;
        auto id = line.find("id");
        auto name = line.find("thread_name");
        if (id == line.end() || !id->is_string() || name == line.end() || !name->is_string()) continue;
        auto title = name->get<std::string>();
        if (!title.empty()) titles[id->get<std::string>()] = std::move(title);
    }
    std::lock_guard guard(lock_);
    titles_ = std::move(titles);
    titlesModified_ = info->modified;
}

CodexIndex::RefreshResult CodexIndex::refresh(const CodexPaths& paths, Instant now, double every, int64_t budget,
                                              std::chrono::steady_clock::time_point tick) {
    RefreshResult result;
    std::unordered_map<std::string, CodexSession> copy;
    {
        std::lock_guard guard(lock_);
        if (lastScan_ && !(std::chrono::duration<double>(tick - *lastScan_).count() >= every)) return result;
        lastScan_ = tick;
        copy = sessions_;
    }
    result.ran = true;
    readTitles(paths);

    const Instant cutoff = now - bucketSpan;
    auto listing = listRollouts(paths, cutoff);

    UsageTables::Buckets newCounts;
    std::vector<ToolEvent> newCommands;
    std::vector<CodexLimits> newLimits;
    std::vector<CodexSession> changed;
    std::set<std::string> restarted;                                 // sessions read again from their start
    std::map<std::string, std::map<std::string, Reader::End>> ended; // session → call → end
    bool everything = true;

    for (const auto& rollout : listing.rollouts) {
        auto known = copy.find(rollout.id);
        CodexSession record =
            known != copy.end() ? known->second : freshRecord(rollout.id, rollout.path, rollout.modified);
        bool fresh = known == copy.end();
        if (!fresh && record.path == rollout.path && rollout.size >= record.offset) {
            if (rollout.size == record.offset) continue;
        } else if (!fresh) {
            // Moved, or shrunk below what was read: read it again from its start.
            record = freshRecord(rollout.id, rollout.path, rollout.modified);
            fresh = true;
            if (rollout.size == 0) continue;
        } else if (rollout.size == 0) {
            continue;
        }
        if (budget <= 0) {
            everything = false;
            break;
        }

        Reader reader(record);
        uint64_t position = reader.session.offset;
        bool left = true;
        bool opened = false;
        while (true) {
            size_t want = static_cast<size_t>(std::min<uint64_t>(rollout.size - position, chunkBytes));
            auto chunk = Files::readRange(rollout.path, static_cast<int64_t>(position), want);
            if (!chunk || chunk->empty()) break;
            opened = true;
            size_t lastFeed = chunk->rfind('\n');
            size_t take =
                lastFeed == std::string::npos ? (chunk->size() == chunkBytes ? chunk->size() : 0) : lastFeed + 1;
            if (take == 0) break;
            reader.read(std::string_view(*chunk).substr(0, take));
            position += take;
            budget -= static_cast<int64_t>(take);
            result.bytesRead += take;
            if (position >= rollout.size) {
                left = false;
                break;
            }
            if (budget <= 0) break;
        }
        if (!opened && position == reader.session.offset) {
            // Not readable now: try again next time; a record made only for this read goes.
            everything = false;
            continue;
        }
        if (fresh) restarted.insert(rollout.id);
        CodexSession session = std::move(reader.session);
        session.offset = position;
        session.lastActivity = std::max(session.lastActivity, rollout.modified);
        copy[rollout.id] = session;
        changed.push_back(std::move(session));
        if (left) everything = false;
        for (const auto& [key, counts] : reader.buckets) CodexRolloutReader::addCounts(newCounts[key], counts);
        for (auto& command : reader.commands) newCommands.push_back(std::move(command));
        for (auto& reading : reader.limits) newLimits.push_back(std::move(reading));
        if (!reader.ended.empty()) ended[rollout.id] = std::move(reader.ended);
    }

    std::vector<std::string> forgotten;
    if (listing.complete) {
        std::set<std::string> listed;
        for (const auto& rollout : listing.rollouts) listed.insert(rollout.id);
        for (auto it = copy.begin(); it != copy.end();) {
            if (listed.count(it->first)) {
                ++it;
            } else {
                forgotten.push_back(it->first);
                it = copy.erase(it);
            }
        }
    }

    UsageTables::Buckets toWrite;
    // Only the new and changed calls are written; the store drops the old ones itself.
    ToolEventTables::ToolEventChanges eventChanges;
    eventChanges.droppedUpTo = now - commandSpan;
    {
        std::lock_guard guard(lock_);
        sessions_ = std::move(copy);
        // A session read again from its start counts its tokens again: its old counts go.
        if (!restarted.empty())
            std::erase_if(buckets_, [&](const auto& entry) { return restarted.count(entry.first.sid) > 0; });
        for (const auto& [key, counts] : newCounts) CodexRolloutReader::addCounts(buckets_[key], counts);
        const int64_t oldest = wholeSeconds(cutoff);
        std::erase_if(buckets_, [&](const auto& entry) { return entry.first.t < oldest; });

        for (auto& command : newCommands) {
            auto found = commands_.find(command.id);
            if (found == commands_.end()) {
                commands_.emplace(command.id, command);
                eventChanges.events.push_back(command);
            } else if (!found->second.end && command.end) {
                found->second.end = command.end;
                found->second.isError = command.isError;
                eventChanges.events.push_back(found->second);
            }
        }
        // Calls read in an earlier refresh whose output came only now.
        for (auto& [id, event] : commands_) {
            if (event.end) continue;
            auto session = ended.find(event.sessionId);
            if (session == ended.end()) continue;
            auto end = session->second.find(Reader::callId(event.id));
            if (end == session->second.end()) continue;
            event.end = end->second.at;
            event.isError = end->second.failed;
            eventChanges.events.push_back(event);
        }
        std::erase_if(commands_, [&](const auto& entry) { return !(entry.second.start > now - commandSpan); });

        std::stable_sort(newLimits.begin(), newLimits.end(),
                         [](const CodexLimits& a, const CodexLimits& b) { return a.at < b.at; });
        for (const auto& reading : newLimits) {
            if (auto snapshot = reading.snapshot())
                if (readings_.empty() || !repeats(readings_.back(), *snapshot)) readings_.push_back(*snapshot);
            if (!latest_ || !(reading.at < latest_->at)) latest_ = reading;
        }
        std::erase_if(readings_, [&](const PlanReading& s) { return !(s.at > now - readingSpan); });
        if (everything && listing.complete) hasRead_ = true;

        for (const auto& [key, counts] : newCounts)
            if (auto found = buckets_.find(key); found != buckets_.end()) toWrite.emplace(key, found->second);
    }
    result.finished = everything;

    if (!store_ || (changed.empty() && forgotten.empty())) return result;
    std::vector<std::string> restartedIds(restarted.begin(), restarted.end());
    CodexTables::saveCodex(*store_, changed, forgotten, restartedIds, toWrite, wholeSeconds(cutoff));
    std::erase_if(eventChanges.events,
                  [&](const ToolEvent& event) { return !(event.start > eventChanges.droppedUpTo); });
    if (!eventChanges.events.empty()) ToolEventTables::saveToolEventChanges(*store_, eventOrigin, eventChanges);
    // Every new reading is kept in the store, also those the in-memory list thinned out.
    for (const auto& reading : newLimits)
        ReadingTables::addReading(*store_, limitsKind, reading.at, reading.json(), now - readingSpan);
    result.wroteStore = true;
    return result;
}
