#include "Store/IndexStore.h"

#include "Platform/Files.h"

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

} // namespace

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

void IndexStore::query(const char* sql, const std::vector<Value>& values,
                       const std::function<void(const Row&)>& row) {
    std::lock_guard guard(lock_);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return;
    }
    bind(statement, values);
    while (sqlite3_step(statement) == SQLITE_ROW) row(Row(statement));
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

int64_t IndexStore::Row::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double IndexStore::Row::real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::string IndexStore::Row::text(int column) const {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (text == nullptr) return {};
    return std::string(text, std::strlen(text));
}

std::string IndexStore::Row::blob(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    int size = sqlite3_column_bytes(statement_, column);
    if (bytes == nullptr || size <= 0) return {};
    return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
}
