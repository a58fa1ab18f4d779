#include "Claude/ToolEventTables.h"

namespace ToolEventTables {

std::vector<ToolEvent> toolEvents(IndexStore& store, const std::string& origin, Instant since) {
    std::vector<ToolEvent> out;
    store.query("SELECT data FROM tool_events WHERE origin = ? AND start >= ?", {origin, since.seconds},
                [&](const IndexStore::Row& row) {
                    if (auto event = ToolEvent::fromJsonText(row.blob(0))) out.push_back(std::move(*event));
                });
    return out;
}

bool saveToolEvents(IndexStore& store, const std::string& origin, const std::vector<ToolEvent>& events,
                    const std::map<std::string, uint64_t>& offsets) {
    auto encoded = IndexStore::encodeAll(events);
    return store.transaction([&](IndexStore::Writer& w) {
        w.run("DELETE FROM tool_events WHERE origin = ?", {origin});
        for (size_t i = 0; i < events.size(); ++i)
            w.run("INSERT OR REPLACE INTO tool_events VALUES (?, ?, ?, ?, ?)",
                  {origin, events[i].id, events[i].sessionId, events[i].start.seconds, IndexStore::Blob{encoded[i]}});
        w.run("DELETE FROM file_offsets WHERE kind = ?", {origin});
        for (const auto& [path, offset] : offsets)
            w.run("INSERT INTO file_offsets (kind, path, offset) VALUES (?, ?, ?)",
                  {origin, path, static_cast<int64_t>(offset)});
    });
}

}  // namespace ToolEventTables
