#include "Claude/CommandIndex.h"
#include "Claude/FileOffsetTables.h"
#include "Claude/ToolEventTables.h"

#include "Platform/Files.h"
#include "Support/Text.h"

#include <simdjson.h>

#include <map>
#include <unordered_set>

namespace {

constexpr std::string_view transcriptSuffix = ".jsonl";
constexpr const char* origin = "history";

bool isTranscriptName(std::string_view name) {
    return name.size() >= transcriptSuffix.size() &&
           name.substr(name.size() - transcriptSuffix.size()) == transcriptSuffix;
}

// Every transcript below the projects folder: <project>/<session>.jsonl and
// <project>/<session>/subagents/*.jsonl.
std::vector<std::string> transcriptFiles(const ClaudePaths& paths) {
    std::vector<std::string> files;
    const std::string projects = paths.projectsDir();
    for (const std::string& entry : Files::list(projects)) {
        const std::string folder = projects + "/" + entry;
        for (const std::string& name : Files::list(folder)) {
            if (isTranscriptName(name)) files.push_back(folder + "/" + name);
            const std::string agents = folder + "/" + name + "/subagents";
            for (const std::string& agent : Files::list(agents))
                if (isTranscriptName(agent)) files.push_back(agents + "/" + agent);
        }
    }
    return files;
}

// The session hint of a transcript: its file name without ".jsonl".
std::string_view stem(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.size() - transcriptSuffix.size());
}

} // namespace

CommandIndex::CommandIndex(std::shared_ptr<IndexStore> store, Instant now) : store_(std::move(store)) {
    if (!store_) return;
    for (const auto& [path, offset] : FileOffsetTables::offsets(*store_, origin)) offsets_[path] = offset.offset;
    for (ToolEvent& event : ToolEventTables::toolEvents(*store_, origin, now - keepSeconds)) {
        std::string id = event.id;
        commands_.insert_or_assign(std::move(id), std::move(event));
    }
}

CommandIndex::Report CommandIndex::refresh(const ClaudePaths& paths, Instant now) {
    Report report;
    const Instant cutoff = now - keepSeconds;
    const std::vector<std::string> files = transcriptFiles(paths);
    report.filesListed = files.size();

    for (const std::string& path : files) {
        auto info = Files::info(path);
        if (!info || !(Instant{info->modified} > cutoff)) continue;
        const uint64_t size = info->size > 0 ? static_cast<uint64_t>(info->size) : 0;
        uint64_t start = 0;
        {
            std::lock_guard guard(lock_);
            auto found = offsets_.find(path);
            // A file that shrank was rewritten: read it again from the beginning.
            if (found != offsets_.end() && found->second <= size) start = found->second;
        }
        if (start == size) continue;
        const uint64_t position = start != 0 ? start : size > firstReadBytes ? size - firstReadBytes : 0;
        auto bytes = Files::readRange(path, static_cast<int64_t>(position), static_cast<size_t>(size - position));
        if (!bytes) continue;
        const size_t lastFeed = bytes->rfind('\n');
        // Only a partial line so far: left for a later refresh.
        if (lastFeed == std::string::npos) continue;
        bytes->resize(lastFeed + 1);
        if (!simdjson::validate_utf8(bytes->data(), bytes->size())) *bytes = Text::validUtf8(*bytes);
        const std::string& chunk = *bytes;

        std::vector<Transcript::ToolResult> results;
        auto events = Transcript::events(chunk, stem(path), true, &results);
        {
            std::lock_guard guard(lock_);
            offsets_[path] = position + lastFeed + 1;
            for (ToolEvent& event : events) {
                auto found = commands_.find(event.id);
                if (found != commands_.end() && found->second.start == event.start && !found->second.end) {
                    found->second.end = event.end;
                    found->second.isError = event.isError;
                } else {
                    std::string id = event.id;
                    commands_.insert_or_assign(std::move(id), std::move(event));
                }
            }
        }
        attachResults(results);
        ++report.filesRead;
        report.bytesRead += lastFeed + 1;
    }

    std::vector<ToolEvent> events;
    std::map<std::string, uint64_t> offsets;
    {
        std::lock_guard guard(lock_);
        std::erase_if(commands_, [&](const auto& entry) { return !(entry.second.start > cutoff); });
        const std::unordered_set<std::string> listed(files.begin(), files.end());
        std::erase_if(offsets_, [&](const auto& entry) { return !listed.contains(entry.first); });
        if (report.filesRead > 0 && store_) {
            events.reserve(commands_.size());
            for (const auto& [id, event] : commands_) events.push_back(event);
            offsets.insert(offsets_.begin(), offsets_.end());
        }
    }
    if (report.filesRead > 0 && store_) report.saved = ToolEventTables::saveToolEvents(*store_, origin, events, offsets);
    return report;
}

std::vector<ToolEvent> CommandIndex::all() const {
    std::lock_guard guard(lock_);
    std::vector<ToolEvent> out;
    out.reserve(commands_.size());
    for (const auto& [id, event] : commands_) out.push_back(event);
    return out;
}

void CommandIndex::attachResults(const std::vector<Transcript::ToolResult>& results) {
    if (results.empty()) return;
    std::lock_guard guard(lock_);
    for (const auto& result : results) {
        auto found = commands_.find(result.toolUseId);
        if (found == commands_.end() || found->second.end) continue;
        found->second.end = result.end;
        found->second.isError = result.isError;
    }
}
