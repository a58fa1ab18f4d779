/*
 * Keeps history sessions in a table of the index store, one encoded blob per row under the
 * session's id.
 */
#include "Claude/HistoryTables.h"

namespace HistoryTables {

std::vector<HistorySession> historySessions(IndexStore& store) {
    std::vector<HistorySession> out;
    store.query("SELECT data FROM history_sessions", {}, [&](const IndexStore::Row& row) {
        // A row that does not decode is left out, and the rows after it are still read.
        if (auto session = HistorySession::fromJsonText(row.blob(0))) out.push_back(std::move(*session));
    });
    return out;
}

bool saveHistorySessions(IndexStore& store, const std::vector<HistorySession>& sessions,
                         const std::vector<std::string>& forget) {
    // Blob `i` must belong to session `i`: the insert pairs them by index.
    auto encoded = IndexStore::encodeAll(sessions);
    return store.transaction([&](IndexStore::Writer& w) {
        for (size_t i = 0; i < sessions.size(); ++i)
            w.run("INSERT OR REPLACE INTO history_sessions (id, data) VALUES (?, ?)",
                  {sessions[i].id, IndexStore::Blob{encoded[i]}});
        // Runs after the inserts, so an id in both lists ends up deleted.
        for (const auto& id : forget) w.run("DELETE FROM history_sessions WHERE id = ?", {id});
    });
}

} // namespace HistoryTables
