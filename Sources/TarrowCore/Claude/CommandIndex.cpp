/*
 * Collects commands from session transcripts into a map keyed by tool-use id and keeps a copy in
 * the store. A refresh lists the transcripts, picks those with bytes past their recorded offset,
 * passes each piece read through merge and then attachResults, drops old commands and vanished
 * files, and saves. Three sets record what the store has yet to learn; an id or path in the two
 * "changed" sets must still be in its map when save looks it up. One lock guards the maps, the
 * sets and the shared list, and is released around file reading and store writing.
 */
#include "Claude/CommandIndex.h"
#include "Claude/FileOffsetTables.h"
#include "Claude/ToolEventTables.h"

#include "Platform/Files.h"
#include "Support/Text.h"
#include "Support/PathNames.h"

#include <simdjson.h>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>

namespace {

constexpr std::string_view transcriptSuffix = ".jsonl";
constexpr const char* origin = "history";

bool isTranscriptName(std::string_view name) {
    return name.size() >= transcriptSuffix.size() &&
           name.substr(name.size() - transcriptSuffix.size()) == transcriptSuffix;
}

// A transcript with what stat said of it (none: it went meanwhile).
struct Listed {
    std::string path;
    std::optional<Files::Info> info;
};

// Every transcript below the projects folder: <project>/<session>.jsonl and
// <project>/<session>/subagents/*.jsonl. Each is looked at from its open folder, which spares
// a walk along its whole path for each of the thousands of a long history.
std::vector<Listed> transcriptFiles(const ClaudePaths& paths) {
    std::vector<Listed> files;
    for (const std::string& folder : Transcript::projectFolders(paths.projectsDir())) {
        auto open = Files::OpenFolder::open(folder);
        if (!open) continue;
        for (const Files::OpenFolder::Entry& entry : open->entries()) {
            // Only a session's folder holds subagents; a transcript is not asked for them.
            if (isTranscriptName(entry.name)) {
                files.push_back({folder + "/" + entry.name, open->info(entry.name)});
                continue;
            }
            if (!entry.mayBeFolder) continue;
            auto agents = open->folder(entry.name + "/subagents");
            if (!agents) continue;
            const std::string agentsPath = folder + "/" + entry.name + "/subagents/";
            for (const Files::OpenFolder::Entry& agent : agents->entries())
                if (isTranscriptName(agent.name)) files.push_back({agentsPath + agent.name, agents->info(agent.name)});
        }
    }
    return files;
}

// The session hint of a transcript: its file name without ".jsonl".
std::string_view stem(std::string_view path) {
    // Relies on the suffix being there, which the listing has checked; on a shorter name the
    // subtraction would wrap around.
    std::string_view name = PathNames::baseName(path);
    return name.substr(0, name.size() - transcriptSuffix.size());
}

} // namespace

CommandIndex::CommandIndex(std::shared_ptr<IndexStore> store, Instant now)
    : store_(std::move(store)), loadFrom_(now - keepSeconds) {}

void CommandIndex::loadStored() {
    if (!store_) return;
    auto offsets = FileOffsetTables::offsets(*store_, origin);
    auto events = ToolEventTables::toolEvents(*store_, origin, loadFrom_);
    std::lock_guard guard(lock_);
    for (const auto& [path, offset] : offsets) offsets_[path] = offset.offset;
    for (ToolEvent& event : events) {
        // The key is copied out first, because the event that holds it is moved in the same call.
        std::string id = event.id;
        commands_.insert_or_assign(std::move(id), std::move(event));
    }
}

CommandIndex::Report CommandIndex::refresh(const ClaudePaths& paths, Instant now) {
    // Concurrent first callers wait here until the load is done, so none of them sees half-filled
    // maps.
    std::call_once(loaded_, [this] { loadStored(); });
    Report report;
    const Instant cutoff = now - keepSeconds;
    const std::vector<Listed> files = transcriptFiles(paths);
    report.filesListed = files.size();

    // The files with new bytes, oldest first: a session's transcript is older than the
    // transcripts forked from it.
    struct Pending {
        std::string path;
        uint64_t size = 0;
        uint64_t position = 0;
        double born = 0;
    };
    std::vector<Pending> pending;
    for (const auto& [path, info] : files) {
        // Transcripts untouched since the cutoff are not read, but they stay in `files`, so their
        // offsets survive the clean-up below.
        if (!info || !info->isRegular || !(Instant{info->modified} > cutoff)) continue;
        const uint64_t size = info->size > 0 ? static_cast<uint64_t>(info->size) : 0;
        uint64_t start = 0;
        {
            std::lock_guard guard(lock_);
            auto found = offsets_.find(path);
            // A file that shrank was rewritten: read it again from the beginning.
            if (found != offsets_.end() && found->second <= size) start = found->second;
        }
        if (start == size) continue;
        // A start of 0 means there is no usable offset: of 20,000,000 bytes the reading then
        // begins at 12,000,000, of 5,000,000 at 0.
        const uint64_t position = start != 0 ? start : size > firstReadBytes ? size - firstReadBytes : 0;
        pending.push_back({path, size, position, Files::birthTime(path).value_or(info->modified)});
    }
    // Stable, so transcripts with equal birth times keep the order in which they were listed.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.born < b.born; });

    for (const Pending& file : pending) {
        uint64_t consumed = 0;
        auto reached =
            Transcript::readLines(file.path, file.position, file.size, chunkBytes, [&](std::string_view lines) {
                // Declared outside the condition because `lines` may become a view of it and is
                // used until the end of the callback.
                std::string repaired;
                if (!simdjson::validate_utf8(lines.data(), lines.size())) lines = repaired = Text::validUtf8(lines);
                std::vector<Transcript::ToolResult> results;
                auto events = Transcript::events(lines, stem(file.path), true, &results);
                // Commands go in before results, so that a result finds its command even when both
                // are in the same piece.
                merge(events);
                attachResults(results);
                consumed += lines.size();
            });
        // Only a partial line so far: left for a later refresh.
        if (!reached || *reached == file.position) continue;
        {
            std::lock_guard guard(lock_);
            // Recorded only after the pieces were merged: a save that takes this offset finds
            // their commands already in the map.
            offsets_[file.path] = *reached;
            changedOffsets_.insert(file.path);
        }
        ++report.filesRead;
        report.bytesRead += *reached - file.position;
    }

    {
        std::lock_guard guard(lock_);
        // The cutoff itself counts as old. The id leaves both the map and the changed set,
        // otherwise save would look up a command that is gone and throw.
        const size_t dropped = std::erase_if(commands_, [&](const auto& entry) {
            bool old = !(entry.second.start > cutoff);
            if (old) changedCommands_.erase(entry.first); // deleted with every old row when saved
            return old;
        });
        if (dropped > 0) listed_.reset();
        std::unordered_set<std::string> listed;
        for (const Listed& file : files) listed.insert(file.path);
        // Compared with every listed transcript, not just those read now; a path no longer listed
        // loses its offset here and is queued for removal from the store.
        std::erase_if(offsets_, [&](const auto& entry) {
            bool gone = !listed.contains(entry.first);
            if (gone) {
                changedOffsets_.erase(entry.first);
                forgottenOffsets_.insert(entry.first);
            }
            return gone;
        });
    }
    // Drops alone cause no write: forgotten paths wait in their set, and old rows in the store,
    // until a refresh that reads something.
    if (report.filesRead > 0 && store_) report.saved = save(cutoff);
    return report;
}

void CommandIndex::merge(std::vector<ToolEvent>& events) {
    std::lock_guard guard(lock_);
    if (!events.empty()) listed_.reset();
    for (ToolEvent& event : events) {
        auto found = commands_.find(event.id);
        if (found == commands_.end()) {
            changedCommands_.insert(event.id);
            std::string id = event.id;
            commands_.emplace(std::move(id), std::move(event));
            continue;
        }
        ToolEvent& stored = found->second;
        // The same call read again (a rewritten transcript), or copied into a fork: the stored
        // command stays, and an open one takes the end it has now.
        const bool copied = stored.sessionId != event.sessionId;
        // A copy from another session never replaces the stored command. Within one session, a
        // command with a different start, or one that already has its end, is replaced whole by
        // what was just read.
        if (copied || (stored.start == event.start && !stored.end)) {
            // Only a copy gets here with an ended command; skipping it avoids writing an unchanged
            // row.
            if (stored.end) continue;
            if (event.end) {
                stored.end = event.end;
                stored.isError = event.isError;
            }
            // Once either reading says background, the command stays so.
            stored.isBackground = stored.isBackground || event.isBackground;
        } else {
            stored = std::move(event);
        }
        changedCommands_.insert(found->first);
    }
}

// Needs a store; refresh checks for one before calling.
bool CommandIndex::save(Instant cutoff) {
    ToolEventTables::ToolEventChanges changes;
    changes.droppedUpTo = cutoff;
    std::unordered_set<std::string> commands, offsets, forgotten;
    {
        std::lock_guard guard(lock_);
        // Swapping empties the members, so whatever changes during the unlocked write below
        // gathers in them for the next save.
        commands.swap(changedCommands_);
        offsets.swap(changedOffsets_);
        forgotten.swap(forgottenOffsets_);
        for (const auto& id : commands) changes.events.push_back(commands_.at(id));
        for (const auto& path : offsets) changes.offsets[path] = offsets_.at(path);
    }
    changes.forgottenOffsets.assign(forgotten.begin(), forgotten.end());
    if (ToolEventTables::saveToolEventChanges(*store_, origin, changes)) return true;
    std::lock_guard guard(lock_);
    // The lock was free during the write, so another refresh may have dropped some of these; only
    // what is still in the maps is queued again.
    for (const auto& id : commands)
        if (commands_.contains(id)) changedCommands_.insert(id);
    for (const auto& path : offsets)
        if (offsets_.contains(path)) changedOffsets_.insert(path);
    // A path that has an offset again by now must not be queued for removal.
    for (const auto& path : forgotten)
        if (!offsets_.contains(path)) forgottenOffsets_.insert(path);
    return false;
}

std::shared_ptr<const std::vector<ToolEvent>> CommandIndex::all() {
    std::call_once(loaded_, [this] { loadStored(); });
    std::lock_guard guard(lock_);
    if (!listed_) {
        auto out = std::make_shared<std::vector<ToolEvent>>();
        out->reserve(commands_.size());
        for (const auto& [id, event] : commands_) out->push_back(event);
        // Later changes only reset this pointer and never touch the list itself, so a caller can
        // go on reading the one it holds.
        listed_ = std::move(out);
    }
    return listed_;
}

void CommandIndex::attachResults(const std::vector<Transcript::ToolResult>& results) {
    if (results.empty()) return;
    std::lock_guard guard(lock_);
    for (const auto& result : results) {
        auto found = commands_.find(result.toolUseId);
        // Results of calls not in the map are passed over, and a command is marked as changed only
        // when `complete` reports true.
        if (found != commands_.end() && Transcript::complete(found->second, result)) {
            changedCommands_.insert(found->first);
            listed_.reset();
        }
    }
}
