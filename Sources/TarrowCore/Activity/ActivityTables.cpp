/*
 * Keeps one row per volume id in the `volume_seen` table: a read returns them as a map, and a save
 * stamps the volumes in use before it drops those outside `keep`.
 */
#include "Activity/ActivityTables.h"

#include "Support/Text.h"

namespace ActivityTables {

std::map<std::string, Instant> volumesSeen(IndexStore& store) {
    std::map<std::string, Instant> out;
    store.query("SELECT id, t FROM volume_seen", {},
                [&](const IndexStore::Row& row) { out[Text::validUtf8(row.text(0))] = Instant{row.real(1)}; });
    return out;
}

bool saveVolumesSeen(IndexStore& store, const std::vector<std::string>& inUse, Instant at,
                     const std::set<std::string>& keep) {
    // Read first, outside the transaction: the store's lock is not recursive.
    auto before = volumesSeen(store);
    return store.transaction([&](IndexStore::Writer& w) {
        for (const auto& id : inUse)
            w.run("INSERT OR REPLACE INTO volume_seen (id, t) VALUES (?, ?)", {id, at.seconds});
        // Goes by the ids stored before this save; one first inserted above stays even when `keep`
        // lacks it.
        for (const auto& [id, seen] : before)
            if (!keep.contains(id)) w.run("DELETE FROM volume_seen WHERE id = ?", {id});
    });
}

} // namespace ActivityTables
