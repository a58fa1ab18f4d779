/*
 * Loads and saves the Codex sessions and token buckets. A session is stored as one JSON blob under
 * its id, a bucket as plain columns that UsageTables converts.
 */
#include "Codex/CodexTables.h"

namespace CodexTables {

std::vector<CodexSession> codexSessions(IndexStore& store) {
    std::vector<CodexSession> out;
    store.query("SELECT data FROM codex_sessions", {}, [&](const IndexStore::Row& row) {
        // A row that does not decode is left out; the others still load.
        if (auto session = CodexSession::fromJsonText(row.blob(0))) out.push_back(std::move(*session));
    });
    return out;
}

UsageTables::Buckets codexBuckets(IndexStore& store, int64_t since) {
    return UsageTables::readBuckets(store,
                                    "SELECT t, sid, cwd, model, entry, input, output, cache_write, cache_read, "
                                    "messages FROM codex_buckets WHERE t >= ?",
                                    since);
}

bool saveCodex(IndexStore& store, const std::vector<CodexSession>& sessions, const std::vector<std::string>& forget,
               const std::vector<std::string>& recount, const UsageTables::Buckets& buckets, int64_t oldest) {
    // encoded[i] must belong to sessions[i]: the loop below pairs them by index.
    auto encoded = IndexStore::encodeAll(sessions);
    return store.transaction([&](IndexStore::Writer& w) {
        for (size_t i = 0; i < sessions.size(); ++i)
            w.run("INSERT OR REPLACE INTO codex_sessions (id, data) VALUES (?, ?)",
                  {sessions[i].id, IndexStore::Blob{encoded[i]}});
        for (const auto& id : forget) w.run("DELETE FROM codex_sessions WHERE id = ?", {id});
        // Must come before the inserts, or a recounted session would lose its new buckets too.
        for (const auto& id : recount) w.run("DELETE FROM codex_buckets WHERE sid = ?", {id});
        // Replacing does not add to stored counts, so `buckets` must carry full totals.
        for (const auto& [key, counts] : buckets)
            w.run("INSERT OR REPLACE INTO codex_buckets VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  UsageTables::bucketValues(key, counts));
        // Last, so that too old buckets just written go as well; t equal to `oldest` stays.
        w.run("DELETE FROM codex_buckets WHERE t < ?", {oldest});
    });
}

} // namespace CodexTables
