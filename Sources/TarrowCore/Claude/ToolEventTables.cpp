/*
 * Stores tool events and file read offsets in the index store, each row tagged with an origin so
 * that several indexes share the same two tables. Events are encoded before a transaction opens,
 * and each save changes both tables in that one transaction, so events and the offsets they were
 * read up to stay in step.
 */
#include "Claude/ToolEventTables.h"

namespace ToolEventTables {

// Rows whose data no longer parses are left out, and the order of the result is unspecified.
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
        // A plain INSERT is enough: the origin's rows were just deleted and the map holds each
        // path once.
        for (const auto& [path, offset] : offsets)
            w.run("INSERT INTO file_offsets (kind, path, offset) VALUES (?, ?, ?)",
                  {origin, path, static_cast<int64_t>(offset)});
    });
}

// The deletion includes the bound itself: with `droppedUpTo` at 1000, an event started at 1000
// goes and one at 1000.5 stays. INDEXED BY makes SQLite reject the statement if that index is
// missing, so the index name must match the schema.
bool saveToolEventChanges(IndexStore& store, const std::string& origin, const ToolEventChanges& changes) {
    auto encoded = IndexStore::encodeAll(changes.events);
    return store.transaction([&](IndexStore::Writer& w) {
        // By start, not through the key: the key would walk every row of the origin.
        w.run("DELETE FROM tool_events INDEXED BY tool_events_start WHERE origin = ? AND start <= ?",
              {origin, changes.droppedUpTo.seconds});
        // Runs after the deletion, so an event listed in `events` is stored whatever its start.
        for (size_t i = 0; i < changes.events.size(); ++i)
            w.run("INSERT OR REPLACE INTO tool_events VALUES (?, ?, ?, ?, ?)",
                  {origin, changes.events[i].id, changes.events[i].sessionId, changes.events[i].start.seconds,
                   IndexStore::Blob{encoded[i]}});
        for (const auto& path : changes.forgottenOffsets)
            w.run("DELETE FROM file_offsets WHERE kind = ? AND path = ?", {origin, path});
        for (const auto& [path, offset] : changes.offsets)
            w.run("INSERT OR REPLACE INTO file_offsets (kind, path, offset) VALUES (?, ?, ?)",
                  {origin, path, static_cast<int64_t>(offset)});
    });
}

} // namespace ToolEventTables
