/*
 * Reads and adds time-stamped blobs of one kind in the history table. Old rows are dropped only as
 * part of adding a new one.
 */
#include "Store/ReadingTables.h"

namespace ReadingTables {

std::vector<std::string> readings(IndexStore& store, const std::string& kind, Instant since) {
    std::vector<std::string> out;
    store.query("SELECT data FROM history WHERE kind = ? AND t >= ? ORDER BY t", {kind, since.seconds},
                [&](const IndexStore::Row& row) { out.push_back(row.blob(0)); });
    return out;
}

bool addReading(IndexStore& store, const std::string& kind, Instant t, const std::string& data, Instant keepFrom) {
    return store.transaction([&](IndexStore::Writer& w) {
        w.run("INSERT OR REPLACE INTO history VALUES (?, ?, ?)", {kind, t.seconds, IndexStore::Blob{data}});
        // The bound is exclusive: a reading at exactly `keepFrom` stays.
        w.run("DELETE FROM history WHERE kind = ? AND t < ?", {kind, keepFrom.seconds});
    });
}

} // namespace ReadingTables
