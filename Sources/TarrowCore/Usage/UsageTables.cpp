/*
 * Moves usage data between the index store's tables and maps in memory, one SQL statement per
 * table. Loading runs each row through a callback that fills the result, with text passed through
 * Text::validUtf8 on the way. Saving works inside a transaction: writeUsage expects its caller to
 * have one open, while saveUsage and savePlanReadings open their own and return its result. Bucket
 * rows have the same ten columns in both directions, so the select list, readBuckets, bucketValues
 * and the insert must keep the same order.
 */
#include "Usage/UsageTables.h"

#include "Support/Text.h"

namespace UsageTables {

Buckets readBuckets(IndexStore& store, const char* sql, int64_t since) {
    Buckets out;
    store.query(sql, {since}, [&](const IndexStore::Row& row) {
        Bucket key{row.integer(0), Text::validUtf8(row.text(1)), Text::validUtf8(row.text(2)),
                   Text::validUtf8(row.text(3)), Text::validUtf8(row.text(4))};
        Counts counts{};
        // Columns 5 to 9 fill counts 0 to 4, so any query passed in must select the five key
        // columns first.
        for (int column = 5; column < 10; ++column) counts[column - 5] = row.integer(column);
        // Rows whose keys come out equal are not summed: the later one replaces the earlier.
        out[std::move(key)] = std::move(counts);
    });
    return out;
}

std::vector<IndexStore::Value> bucketValues(const Bucket& key, const Counts& counts) {
    // The insert names no columns, so these values bind purely by position: five key fields, then
    // the counts.
    std::vector<IndexStore::Value> values{key.t, key.sid, key.cwd, key.model, key.entry};
    for (int64_t count : counts) values.emplace_back(count);
    return values;
}

Buckets usageBuckets(IndexStore& store, int64_t since) {
    return readBuckets(store,
                       "SELECT t, sid, cwd, model, entry, input, output, cache_write, cache_read, messages "
                       "FROM usage_buckets WHERE t >= ?",
                       since);
}

std::map<std::string, std::string> projectNames(IndexStore& store) {
    std::map<std::string, std::string> out;
    store.query("SELECT cwd, name FROM project_names", {},
                [&](const IndexStore::Row& row) { out[Text::validUtf8(row.text(0))] = Text::validUtf8(row.text(1)); });
    return out;
}

std::vector<PlanReading> planReadings(IndexStore& store) {
    std::vector<PlanReading> out;
    store.query("SELECT t, w, wr, f FROM plan_readings ORDER BY t", {}, [&](const IndexStore::Row& row) {
        out.push_back(PlanReading{Instant{row.real(0)}, row.real(1), Instant{row.real(2)}, row.real(3)});
    });
    return out;
}

bool saveUsage(IndexStore& store, const std::map<std::string, FileOffsetTables::FileOffset>& files,
               const Buckets& buckets, const std::map<std::string, std::string>& names,
               const std::vector<std::string>& forgetFiles, int64_t oldest) {
    return store.transaction([&](IndexStore::Writer& w) { writeUsage(w, files, buckets, names, forgetFiles, oldest); });
}

void writeUsage(IndexStore::Writer& w, const std::map<std::string, FileOffsetTables::FileOffset>& files,
                const Buckets& buckets, const std::map<std::string, std::string>& names,
                const std::vector<std::string>& forgetFiles, int64_t oldest) {
    for (const auto& [path, entry] : files)
        w.run("INSERT OR REPLACE INTO file_offsets (kind, path, offset, ids) VALUES ('usage', ?, ?, ?)",
              {path, static_cast<int64_t>(entry.offset), Text::join(entry.ids, '\n')});
    // Runs after the offsets are written, so a path in both `files` and `forgetFiles` ends up
    // without a stored offset.
    for (const auto& path : forgetFiles) w.run("DELETE FROM file_offsets WHERE kind = 'usage' AND path = ?", {path});
    for (const auto& [key, counts] : buckets)
        w.run("INSERT OR REPLACE INTO usage_buckets VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", bucketValues(key, counts));
    for (const auto& [folder, name] : names)
        w.run("INSERT OR REPLACE INTO project_names VALUES (?, ?)", {folder, name});
    // Last, so that buckets written just above go too when they are too old; one starting exactly
    // at `oldest` stays.
    w.run("DELETE FROM usage_buckets WHERE t < ?", {oldest});
}

bool savePlanReadings(IndexStore& store, const std::vector<PlanReading>& readings) {
    return store.transaction([&](IndexStore::Writer& w) {
        // Clearing first drops stored readings absent from the list; an empty list leaves the
        // table empty.
        w.run("DELETE FROM plan_readings");
        for (const auto& reading : readings)
            w.run("INSERT OR REPLACE INTO plan_readings VALUES (?, ?, ?, ?)",
                  {reading.at.seconds, reading.weeklyPercent, reading.weeklyReset.seconds, reading.fiveHourPercent});
    });
}

} // namespace UsageTables
