#include "Store/IndexStore.h"

#include "Platform/Files.h"
#include "Support/Text.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

// Created before the current version existed; rebuilt (emptied) when a file has any
// version other than 1 or 2.
constexpr const char* firstSchema =
    "CREATE TABLE file_offsets (kind TEXT NOT NULL, path TEXT NOT NULL, offset INTEGER NOT NULL, "
    "ids TEXT NOT NULL DEFAULT '', PRIMARY KEY (kind, path));"
    "CREATE TABLE usage_buckets (t INTEGER NOT NULL, sid TEXT NOT NULL, cwd TEXT NOT NULL, model TEXT NOT NULL, "
    "entry TEXT NOT NULL, input INTEGER, output INTEGER, cache_write INTEGER, cache_read INTEGER, messages INTEGER, "
    "PRIMARY KEY (t, sid, cwd, model, entry));"
    "CREATE INDEX usage_buckets_t ON usage_buckets (t);"
    "CREATE TABLE tool_events (origin TEXT NOT NULL, id TEXT NOT NULL, session TEXT NOT NULL, start REAL NOT NULL, "
    "data BLOB NOT NULL, PRIMARY KEY (origin, id));"
    "CREATE INDEX tool_events_start ON tool_events (start);"
    "CREATE INDEX tool_events_session ON tool_events (session);"
    "CREATE TABLE plan_readings (t REAL PRIMARY KEY, w REAL NOT NULL, wr REAL NOT NULL, f REAL NOT NULL);"
    "CREATE TABLE project_names (cwd TEXT PRIMARY KEY, name TEXT NOT NULL);";

constexpr const char* historyTable =
    "CREATE TABLE IF NOT EXISTS history (kind TEXT NOT NULL, t REAL NOT NULL, data BLOB NOT NULL, "
    "PRIMARY KEY (kind, t));";

// Tables that are never rebuilt: created whenever missing.
constexpr const char* secondSchema =
    "CREATE TABLE IF NOT EXISTS history_sessions (id TEXT PRIMARY KEY, data BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS volume_seen (id TEXT PRIMARY KEY, t REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS codex_sessions (id TEXT PRIMARY KEY, data BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS codex_buckets (t INTEGER NOT NULL, sid TEXT NOT NULL, cwd TEXT NOT NULL, "
    "model TEXT NOT NULL, entry TEXT NOT NULL, input INTEGER, output INTEGER, cache_write INTEGER, "
    "cache_read INTEGER, messages INTEGER, PRIMARY KEY (t, sid, cwd, model, entry));";

constexpr const char* rebuiltTables[] = {"file_offsets",  "usage_buckets", "tool_events",     "plan_readings",
                                         "project_names", "history",       "history_sessions"};

std::string columnText(sqlite3_stmt* statement, int column) {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr) return {};
    return Text::validUtf8(std::string_view(text, std::strlen(text)));
}

std::string columnBlob(sqlite3_stmt* statement, int column) {
    const void* bytes = sqlite3_column_blob(statement, column);
    int size = sqlite3_column_bytes(statement, column);
    if (bytes == nullptr || size <= 0) return {};
    return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

Instant columnInstant(sqlite3_stmt* statement, int column) {
    return Instant{sqlite3_column_double(statement, column)};
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view piece = text.substr(0, end);
        if (!piece.empty()) out.emplace_back(piece);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

std::vector<IndexStore::Value> bucketValues(const IndexStore::Bucket& key, const IndexStore::Counts& counts) {
    std::vector<IndexStore::Value> values{key.t, key.sid, key.cwd, key.model, key.entry};
    for (size_t i = 0; i < 5; ++i) values.emplace_back(i < counts.size() ? counts[i] : int64_t{0});
    return values;
}

// The stored JSON of each record, made before the store's lock is taken.
template <typename Record>
std::vector<std::string> encodeAll(const std::vector<Record>& records) {
    std::vector<std::string> out;
    out.reserve(records.size());
    for (const auto& record : records) out.push_back(record.json());
    return out;
}

} // namespace

size_t IndexStore::BucketHash::operator()(const Bucket& bucket) const {
    size_t seed = std::hash<int64_t>{}(bucket.t);
    auto combine = [&](const std::string& part) {
        seed ^= std::hash<std::string>{}(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    combine(bucket.sid);
    combine(bucket.cwd);
    combine(bucket.model);
    combine(bucket.entry);
    return seed;
}

std::shared_ptr<IndexStore> IndexStore::open(const std::string& path, std::chrono::milliseconds busyTimeout) {
    std::shared_ptr<IndexStore> store(new IndexStore());

    // The store holds the same command texts as the hook logs: private to the user.
    std::string folder = Files::parent(path);
    if (!Files::isDirectory(folder)) Files::makeDirectories(folder, 0700);
    // SQLite gives the -wal and -shm files the mode of the database file.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);

    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &store->db_, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(store->db_);
        store->db_ = nullptr;
        return nullptr;
    }
    // Another connection (a second app instance) holding the write lock is waited for
    // instead of failing the statement at once with SQLITE_BUSY.
    sqlite3_busy_timeout(store->db_, static_cast<int>(busyTimeout.count()));
    store->exec("PRAGMA journal_mode = WAL");
    store->exec("PRAGMA synchronous = NORMAL");

    // A version that cannot be read is not version 0: rebuilding would wipe a store that
    // is only busy or damaged. Such a file is not opened.
    auto found = store->version();
    if (!found) return nullptr;
    migrate(*store, *found);
    store->exec(secondSchema);
    return store;
}

std::shared_ptr<IndexStore> IndexStore::standard(const ClaudePaths& paths) {
    return open(paths.supportDir + "/index.sqlite");
}

IndexStore::~IndexStore() {
    if (db_ != nullptr) sqlite3_close(db_);
}

void IndexStore::migrate(IndexStore& store, int32_t found) {
    if (found == schemaVersion) return;
    std::string versionWrite = "PRAGMA user_version = " + std::to_string(schemaVersion);
    if (found == 1) {
        store.exec(historyTable);
        store.exec(versionWrite.c_str());
        return;
    }
    for (const char* table : rebuiltTables) store.exec((std::string("DROP TABLE IF EXISTS ") + table).c_str());
    store.exec(firstSchema);
    store.exec(historyTable);
    store.exec(versionWrite.c_str());
}

std::optional<int32_t> IndexStore::version() {
    std::lock_guard guard(lock_);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    std::optional<int32_t> value = 0;
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW)
        value = static_cast<int32_t>(sqlite3_column_int64(statement, 0));
    if (result != SQLITE_DONE) value = std::nullopt;
    sqlite3_finalize(statement);
    return value;
}

int IndexStore::exec(const char* sql) {
    std::lock_guard guard(lock_);
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

void IndexStore::bind(sqlite3_stmt* statement, const std::vector<Value>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        int index = static_cast<int>(i) + 1;
        const Value& value = values[i];
        if (auto number = std::get_if<int64_t>(&value)) {
            sqlite3_bind_int64(statement, index, *number);
        } else if (auto real = std::get_if<double>(&value)) {
            sqlite3_bind_double(statement, index, *real);
        } else if (auto text = std::get_if<std::string>(&value)) {
            sqlite3_bind_text(statement, index, text->c_str(), -1, SQLITE_TRANSIENT);
        } else if (auto blob = std::get_if<Blob>(&value)) {
            // data() is never null, so an empty buffer is a zero-length blob, not NULL.
            sqlite3_bind_blob64(statement, index, blob->bytes.data(), blob->bytes.size(), SQLITE_TRANSIENT);
        }
    }
}

void IndexStore::query(const char* sql, const std::vector<Value>& values, const Row& row) {
    std::lock_guard guard(lock_);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return;
    }
    bind(statement, values);
    while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
    sqlite3_finalize(statement);
}

IndexStore::Writer::~Writer() {
    for (auto& [sql, statement] : prepared_) sqlite3_finalize(statement);
}

bool IndexStore::Writer::run(const char* sql, const std::vector<Value>& values) {
    if (failed_) return false;
    sqlite3_stmt* statement = nullptr;
    for (auto& [text, reused] : prepared_)
        if (text == sql) statement = reused;
    if (statement != nullptr) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    } else {
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            failed_ = true;
            return false;
        }
        prepared_.emplace_back(sql, statement);
    }
    bind(statement, values);
    int result = sqlite3_step(statement);
    if (result != SQLITE_DONE && result != SQLITE_ROW) failed_ = true;
    return !failed_;
}

bool IndexStore::transaction(const std::function<void(Writer&)>& body) {
    std::lock_guard guard(lock_);
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool failed;
    {
        Writer writer(db_);
        body(writer);
        failed = writer.failed_;
    }  // every statement finalized before COMMIT
    if (!failed && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// MARK: Reads

std::map<std::string, IndexStore::FileOffset> IndexStore::offsets(const std::string& kind) {
    std::map<std::string, FileOffset> out;
    query("SELECT path, offset, ids FROM file_offsets WHERE kind = ?", {kind}, [&](sqlite3_stmt* row) {
        int64_t offset = sqlite3_column_int64(row, 1);
        out[columnText(row, 0)] = FileOffset{offset < 0 ? 0 : static_cast<uint64_t>(offset), splitLines(columnText(row, 2))};
    });
    return out;
}

IndexStore::Buckets IndexStore::buckets(const char* sql, int64_t since) {
    Buckets out;
    query(sql, {since}, [&](sqlite3_stmt* row) {
        Bucket key{sqlite3_column_int64(row, 0), columnText(row, 1), columnText(row, 2), columnText(row, 3),
                   columnText(row, 4)};
        Counts counts;
        for (int column = 5; column < 10; ++column) counts.push_back(sqlite3_column_int64(row, column));
        out[std::move(key)] = std::move(counts);
    });
    return out;
}

IndexStore::Buckets IndexStore::usageBuckets(int64_t since) {
    return buckets("SELECT t, sid, cwd, model, entry, input, output, cache_write, cache_read, messages "
                   "FROM usage_buckets WHERE t >= ?",
                   since);
}

IndexStore::Buckets IndexStore::codexBuckets(int64_t since) {
    return buckets("SELECT t, sid, cwd, model, entry, input, output, cache_write, cache_read, messages "
                   "FROM codex_buckets WHERE t >= ?",
                   since);
}

std::map<std::string, std::string> IndexStore::projectNames() {
    std::map<std::string, std::string> out;
    query("SELECT cwd, name FROM project_names", {},
          [&](sqlite3_stmt* row) { out[columnText(row, 0)] = columnText(row, 1); });
    return out;
}

std::vector<ToolEvent> IndexStore::toolEvents(const std::string& origin, Instant since) {
    std::vector<ToolEvent> out;
    query("SELECT data FROM tool_events WHERE origin = ? AND start >= ?", {origin, since.seconds},
          [&](sqlite3_stmt* row) {
              if (auto event = ToolEvent::fromJsonText(columnBlob(row, 0))) out.push_back(std::move(*event));
          });
    return out;
}

std::vector<std::string> IndexStore::readings(const std::string& kind, Instant since) {
    std::vector<std::string> out;
    query("SELECT data FROM history WHERE kind = ? AND t >= ? ORDER BY t", {kind, since.seconds},
          [&](sqlite3_stmt* row) { out.push_back(columnBlob(row, 0)); });
    return out;
}

std::vector<CodexSession> IndexStore::codexSessions() {
    std::vector<CodexSession> out;
    query("SELECT data FROM codex_sessions", {}, [&](sqlite3_stmt* row) {
        if (auto session = CodexSession::fromJsonText(columnBlob(row, 0))) out.push_back(std::move(*session));
    });
    return out;
}

std::map<std::string, Instant> IndexStore::volumesSeen() {
    std::map<std::string, Instant> out;
    query("SELECT id, t FROM volume_seen", {},
          [&](sqlite3_stmt* row) { out[columnText(row, 0)] = columnInstant(row, 1); });
    return out;
}

std::vector<Snapshot> IndexStore::planReadings() {
    std::vector<Snapshot> out;
    query("SELECT t, w, wr, f FROM plan_readings ORDER BY t", {}, [&](sqlite3_stmt* row) {
        out.push_back(Snapshot{columnInstant(row, 0), sqlite3_column_double(row, 1), columnInstant(row, 2),
                               sqlite3_column_double(row, 3)});
    });
    return out;
}

std::vector<HistorySession> IndexStore::historySessions() {
    std::vector<HistorySession> out;
    query("SELECT data FROM history_sessions", {}, [&](sqlite3_stmt* row) {
        if (auto session = HistorySession::fromJsonText(columnBlob(row, 0))) out.push_back(std::move(*session));
    });
    return out;
}

// MARK: Writes

bool IndexStore::saveUsage(const std::map<std::string, FileOffset>& files, const Buckets& buckets,
                           const std::map<std::string, std::string>& names,
                           const std::vector<std::string>& forgetFiles, int64_t oldest) {
    return transaction([&](Writer& w) {
        for (const auto& [path, entry] : files)
            w.run("INSERT OR REPLACE INTO file_offsets (kind, path, offset, ids) VALUES ('usage', ?, ?, ?)",
                  {path, static_cast<int64_t>(entry.offset), Text::join(entry.ids, '\n')});
        for (const auto& path : forgetFiles)
            w.run("DELETE FROM file_offsets WHERE kind = 'usage' AND path = ?", {path});
        for (const auto& [key, counts] : buckets)
            w.run("INSERT OR REPLACE INTO usage_buckets VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  bucketValues(key, counts));
        for (const auto& [folder, name] : names)
            w.run("INSERT OR REPLACE INTO project_names VALUES (?, ?)", {folder, name});
        w.run("DELETE FROM usage_buckets WHERE t < ?", {oldest});
    });
}

bool IndexStore::saveCodex(const std::vector<CodexSession>& sessions, const std::vector<std::string>& forget,
                           const Buckets& buckets, int64_t oldest) {
    auto encoded = encodeAll(sessions);
    return transaction([&](Writer& w) {
        for (size_t i = 0; i < sessions.size(); ++i)
            w.run("INSERT OR REPLACE INTO codex_sessions (id, data) VALUES (?, ?)",
                  {sessions[i].id, Blob{encoded[i]}});
        for (const auto& id : forget) w.run("DELETE FROM codex_sessions WHERE id = ?", {id});
        for (const auto& [key, counts] : buckets)
            w.run("INSERT OR REPLACE INTO codex_buckets VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  bucketValues(key, counts));
        w.run("DELETE FROM codex_buckets WHERE t < ?", {oldest});
    });
}

bool IndexStore::saveToolEvents(const std::string& origin, const std::vector<ToolEvent>& events,
                                const std::map<std::string, uint64_t>& offsets) {
    auto encoded = encodeAll(events);
    return transaction([&](Writer& w) {
        w.run("DELETE FROM tool_events WHERE origin = ?", {origin});
        for (size_t i = 0; i < events.size(); ++i)
            w.run("INSERT OR REPLACE INTO tool_events VALUES (?, ?, ?, ?, ?)",
                  {origin, events[i].id, events[i].sessionId, events[i].start.seconds, Blob{encoded[i]}});
        w.run("DELETE FROM file_offsets WHERE kind = ?", {origin});
        for (const auto& [path, offset] : offsets)
            w.run("INSERT INTO file_offsets (kind, path, offset) VALUES (?, ?, ?)",
                  {origin, path, static_cast<int64_t>(offset)});
    });
}

bool IndexStore::addReading(const std::string& kind, Instant t, const std::string& data, Instant keepFrom) {
    return transaction([&](Writer& w) {
        w.run("INSERT OR REPLACE INTO history VALUES (?, ?, ?)", {kind, t.seconds, Blob{data}});
        w.run("DELETE FROM history WHERE kind = ? AND t < ?", {kind, keepFrom.seconds});
    });
}

bool IndexStore::saveVolumesSeen(const std::vector<std::string>& inUse, Instant at,
                                 const std::set<std::string>& keep) {
    // Read first, outside the transaction: the lock is not recursive.
    auto before = volumesSeen();
    return transaction([&](Writer& w) {
        for (const auto& id : inUse) w.run("INSERT OR REPLACE INTO volume_seen (id, t) VALUES (?, ?)", {id, at.seconds});
        for (const auto& [id, seen] : before)
            if (!keep.contains(id)) w.run("DELETE FROM volume_seen WHERE id = ?", {id});
    });
}

bool IndexStore::savePlanReadings(const std::vector<Snapshot>& readings) {
    return transaction([&](Writer& w) {
        w.run("DELETE FROM plan_readings");
        for (const auto& reading : readings)
            w.run("INSERT OR REPLACE INTO plan_readings VALUES (?, ?, ?, ?)",
                  {reading.t.seconds, reading.w, reading.wr.seconds, reading.f});
    });
}

bool IndexStore::saveHistorySessions(const std::vector<HistorySession>& sessions,
                                     const std::vector<std::string>& forget) {
    auto encoded = encodeAll(sessions);
    return transaction([&](Writer& w) {
        for (size_t i = 0; i < sessions.size(); ++i)
            w.run("INSERT OR REPLACE INTO history_sessions (id, data) VALUES (?, ?)",
                  {sessions[i].id, Blob{encoded[i]}});
        for (const auto& id : forget) w.run("DELETE FROM history_sessions WHERE id = ?", {id});
    });
}
