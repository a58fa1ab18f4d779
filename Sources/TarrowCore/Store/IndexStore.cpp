#include "Store/IndexStore.h"

#include "Platform/Files.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Created before the current version existed; rebuilt (emptied) when a file has an older
// version other than 1 (0 for a new or foreign file).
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

namespace {

constexpr const char* newerNotice =
    "The index was written by a newer Tarrow; this version runs without it and leaves it as it is.";

// The free name beside `path` for a damaged file: <path>.damaged-<yyyy-MM-dd>, the local date
// of the file's last change, with -2, -3 … when that is taken.
std::string asideName(const std::string& path) {
    std::string date = "unknown-date";
    if (auto info = Files::linkInfo(path)) {
        std::time_t seconds = static_cast<std::time_t>(info->modified);
        std::tm local{};
        char text[16];
        if (::localtime_r(&seconds, &local) && std::strftime(text, sizeof text, "%Y-%m-%d", &local) > 0) date = text;
    }
    std::string base = path + ".damaged-" + date;
    std::string name = base;
    for (int n = 2; Files::linkInfo(name) || Files::linkInfo(name + "-wal"); ++n) name = base + "-" + std::to_string(n);
    return name;
}

// Moves a damaged file and its write-ahead log aside, never deleting anything; the new
// name, or none when the file could not be moved.
std::optional<std::string> moveAside(const std::string& path) {
    std::string aside = asideName(path);
    if (::rename(path.c_str(), aside.c_str()) != 0) return std::nullopt;
    for (const char* suffix : {"-wal", "-shm"}) ::rename((path + suffix).c_str(), (aside + suffix).c_str());
    return aside;
}

} // namespace

std::shared_ptr<IndexStore> IndexStore::connect(const std::string& path, std::chrono::milliseconds busyTimeout) {
    std::shared_ptr<IndexStore> store(new IndexStore());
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
    return store;
}

IndexStore::Opening IndexStore::openReporting(const std::string& path, std::chrono::milliseconds busyTimeout) {
    // The store holds the same command texts as the hook logs: private to the user.
    std::string folder = Files::parent(path);
    if (!Files::isDirectory(folder)) Files::makeDirectories(folder, 0700);

    Opening opening;
    opening.store = connect(path, busyTimeout);
    if (!opening.store) return {};
    int32_t found = 0;
    switch (opening.store->health(found)) {
    case Health::sound: break;
    case Health::newer:
        // Going back to an older version must not cost the newer one its data.
        return {nullptr, newerNotice};
    case Health::unknown:
        // Busy or unreadable is not damaged: a file that cannot be checked is left alone.
        return {};
    case Health::damaged: {
        opening.store.reset(); // closed before it is moved
        auto aside = moveAside(path);
        if (!aside) return {nullptr, "The index is damaged and couldn’t be moved aside, so Tarrow runs without it."};
        opening.notice = "The index was damaged; it was kept as " + *aside + " and a new one was started.";
        opening.store = connect(path, busyTimeout);
        if (!opening.store || opening.store->health(found) != Health::sound) return {nullptr, opening.notice};
        break;
    }
    }
    opening.store->exec("PRAGMA journal_mode = WAL");
    opening.store->exec("PRAGMA synchronous = NORMAL");
    migrate(*opening.store, found);
    opening.store->exec(secondSchema);
    return opening;
}

IndexStore::~IndexStore() {
    if (db_ != nullptr) sqlite3_close(db_);
}

void IndexStore::close() {
    std::lock_guard guard(lock_);
    // Every statement is finalized inside the call that prepared it, so nothing holds the
    // connection open.
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
}

void IndexStore::migrate(IndexStore& store, int32_t found) {
    // Only older versions come here: a newer file is never opened.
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

int IndexStore::firstValue(const char* sql, std::string& value) {
    std::lock_guard guard(lock_);
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    bool first = true;
    if (result == SQLITE_OK) {
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            if (!first) continue;
            first = false;
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            value = text ? text : "";
        }
        if (result == SQLITE_DONE) result = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return result;
}

IndexStore::Health IndexStore::health(int32_t& version) {
    auto isDamage = [](int result) {
        int primary = result & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    };
    // quick_check reads every page: a file cut short or with broken pages answers with
    // something other than "ok", or fails as corrupt or not a database.
    std::string verdict;
    int result = firstValue("PRAGMA quick_check", verdict);
    if (isDamage(result) || (result == SQLITE_OK && verdict != "ok")) return Health::damaged;
    if (result != SQLITE_OK) return Health::unknown;
    std::string text;
    result = firstValue("PRAGMA user_version", text);
    if (isDamage(result)) return Health::damaged;
    if (result != SQLITE_OK) return Health::unknown;
    version = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    return version > schemaVersion ? Health::newer : Health::sound;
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

void IndexStore::query(const char* sql, const std::vector<Value>& values, const std::function<void(const Row&)>& row) {
    std::lock_guard guard(lock_);
    if (db_ == nullptr) return;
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

void IndexStore::snapshot(const std::function<void()>& body) {
    std::lock_guard guard(lock_);
    // Without a transaction (no connection, or BEGIN refused) the reads still run, each alone.
    const bool begun = db_ != nullptr && sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    body();
    if (begun && db_ != nullptr && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool IndexStore::transaction(const std::function<void(Writer&)>& body) {
    std::lock_guard guard(lock_);
    if (db_ == nullptr) return false;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool failed;
    {
        Writer writer(db_);
        body(writer);
        failed = writer.failed_;
    } // every statement finalized before COMMIT
    if (!failed && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

int64_t IndexStore::Row::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double IndexStore::Row::real(int column) const { return sqlite3_column_double(statement_, column); }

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
