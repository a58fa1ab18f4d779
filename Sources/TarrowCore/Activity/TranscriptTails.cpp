#include "Activity/TranscriptTails.h"

#include "Claude/Transcript.h"
#include "Platform/Files.h"
#include "Support/Text.h"

#include <unordered_set>

void TranscriptTails::read(const std::vector<LiveSession>& live, const std::shared_ptr<const HookLogReader::Read>& hook,
                           Instant now, std::unordered_map<std::string, ToolEvent>& lastEvents,
                           std::unordered_map<std::string, std::string>& models) {
    std::unordered_set<std::string> liveIDs;
    for (const auto& session : live) {
        const std::string& id = session.sessionId;
        liveIDs.insert(id);
        auto path = locator_.path(id, paths_, now);
        if (!path) continue;
        uint64_t size = Transcript::size(*path);
        auto entry = tails_.find(id);
        bool known = entry != tails_.end();
        // A transcript that grew from the end of a line is read on from there; any other change
        // reads its tail again, and a tail that cannot be read leaves the previous reading.
        if (!(known && entry->second.size == size) && !(known && readOn(*path, size, id, entry->second))) {
            if (auto tail = Transcript::tail(*path, tailBytes)) {
                auto events = Transcript::events(*tail, id, false);
                Tail fresh{size, tail->ends_with('\n') ? size : 0, std::nullopt, Transcript::lastModel(*tail)};
                if (!events.empty()) fresh.last = std::move(events.back());
                entry = tails_.insert_or_assign(id, std::move(fresh)).first;
            }
        }
        if (entry == tails_.end()) continue;
        if (entry->second.last) lastEvents.insert_or_assign(id, *entry->second.last);
        if (entry->second.model) models.insert_or_assign(id, *entry->second.model);
    }
    std::erase_if(tails_, [&](const auto& entry) { return !liveIDs.contains(entry.first); });

    // The hook sees a call before the transcript holds it: a later hook event wins. Each
    // session's latest hook event is looked for only in a reading not seen before.
    auto later = [](std::unordered_map<std::string, ToolEvent>& latest, const ToolEvent& event) {
        auto known = latest.find(event.sessionId);
        if (known == latest.end()) latest.emplace(event.sessionId, event);
        else if (event.start > known->second.start) known->second = event;
    };
    if (latestFrom_ != hook) {
        latestHook_.clear();
        for (const auto& event : hook->events) later(latestHook_, event);
        latestFrom_ = hook;
    }
    for (const auto& [sessionId, event] : latestHook_) later(lastEvents, event);
}

bool TranscriptTails::readOn(const std::string& path, uint64_t size, const std::string& sessionId, Tail& tail) {
    if (tail.read == 0 || size <= tail.size || size - tail.read > tailBytes) return false;
    auto piece = Files::readRange(path, static_cast<int64_t>(tail.read), size - tail.read);
    if (!piece || piece->size() != size - tail.read) return false;
    std::string text = Text::validUtf8(*piece);
    std::vector<Transcript::ToolResult> results;
    auto events = Transcript::events(text, sessionId, false, &results);
    if (!events.empty()) {
        tail.last = std::move(events.back());
    } else if (tail.last) {
        for (const auto& result : results)
            if (result.toolUseId == tail.last->id) Transcript::complete(*tail.last, result);
    }
    if (auto model = Transcript::lastModel(text)) tail.model = std::move(model);
    tail.size = size;
    tail.read = piece->ends_with('\n') ? size : 0;
    return true;
}
