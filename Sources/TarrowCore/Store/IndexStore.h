#pragma once
// The SQLite database every incremental reader persists into (index.sqlite in the data
// folder), so a restart does not read every transcript, rollout and hook log again.
//
// The store knows the connection, the schema and its migration, and transactions; the
// reads and writes of each table live beside the records they carry (the *Tables files).
//
// One connection, one lock held for the whole of every operation. Reads never fail
// loudly: a statement that cannot run gives an empty result. Writes run as one
// BEGIN IMMEDIATE transaction each and are all-or-nothing: a statement that fails rolls
// the whole transaction back, so a reader's saved state never mixes two refreshes. Reads
// that belong together run as one read transaction (`snapshot`), so another connection's
// write never lands between them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class IndexStore {
public:
    static constexpr int32_t schemaVersion = 2;

    // What opening gave: the store, or none (its owners then run without persistence),
    // and a sentence for the user when something about the file needs saying.
    struct Opening {
        std::shared_ptr<IndexStore> store;
        std::string notice; // empty when there is nothing to say
    };
    // Opens (creating the folder and the file), checks the file and brings the schema to
    // the current version. The file's rows are never wiped unasked:
    // - a file written by a newer version is left untouched and gives no store;
    // - a damaged file (or one that is not a database) is moved aside beside it, as
    //   index.sqlite.damaged-<date of its last change>, and a new store is started;
    // - a file that cannot be checked (held locked past `busyTimeout`, unreadable) gives no
    //   store and is left as it is.
    // A file another connection holds locked is waited for up to `busyTimeout` on every
    // statement.
    static Opening openReporting(const std::string& path,
                                 std::chrono::milliseconds busyTimeout = std::chrono::seconds(5));
    // The same, without the notice.
    static std::shared_ptr<IndexStore> open(const std::string& path,
                                            std::chrono::milliseconds busyTimeout = std::chrono::seconds(5)) {
        return openReporting(path, busyTimeout).store;
    }

    ~IndexStore();
    IndexStore(const IndexStore&) = delete;
    IndexStore& operator=(const IndexStore&) = delete;

    // Bytes stored as a BLOB (as opposed to text).
    struct Blob {
        std::string bytes;
    };
    // A value bound to a statement parameter.
    using Value = std::variant<int64_t, double, std::string, Blob>;

    // One result row, its columns by index. Text is the bytes as stored: callers that
    // turn it into a record make it valid UTF-8.
    class Row {
    public:
        int64_t integer(int column) const;
        double real(int column) const;
        std::string text(int column) const;
        std::string blob(int column) const;

    private:
        friend class IndexStore;
        explicit Row(sqlite3_stmt* statement) : statement_(statement) {}
        sqlite3_stmt* statement_;
    };

    // The statements of one transaction. `run` returns false on failure; after a failure
    // nothing more runs. A statement text run again is reused, not prepared again; all are
    // finalized when the transaction ends.
    class Writer {
    public:
        bool run(const char* sql, const std::vector<Value>& values = {});
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

    private:
        friend class IndexStore;
        explicit Writer(sqlite3* db) : db_(db) {}
        sqlite3* db_;
        bool failed_ = false;
        std::vector<std::pair<const char*, sqlite3_stmt*>> prepared_;
    };

    // Runs a read; `row` sees each result row. A statement that cannot run gives no rows.
    // Inside a `snapshot` or `transaction` body (on its thread) it reads within that transaction.
    void query(const char* sql, const std::vector<Value>& values, const std::function<void(const Row&)>& row);
    // Runs the reads `body` makes through `query` as one read transaction: they all see the
    // store as one moment left it, whatever other connections commit meanwhile.
    void snapshot(const std::function<void()>& body);
    // Runs `body` between BEGIN IMMEDIATE and COMMIT; rolls back when BEGIN fails, when a
    // statement of the body fails or when COMMIT fails. True when it was committed whole.
    bool transaction(const std::function<void(Writer&)>& body);

    // Ends the connection before the file is deleted: reads give no rows and writes fail
    // from then on. Waits for an operation under way.
    void close();

    // The stored JSON of each record, made before the store's lock is taken.
    template <typename Record>
    static std::vector<std::string> encodeAll(const std::vector<Record>& records) {
        std::vector<std::string> out;
        out.reserve(records.size());
        for (const auto& record : records) out.push_back(record.json());
        return out;
    }

private:
    IndexStore() = default;

    // What the check at opening found.
    enum class Health { sound, damaged, newer, unknown };
    static std::shared_ptr<IndexStore> connect(const std::string& path, std::chrono::milliseconds busyTimeout);
    Health health(int32_t& version);
    // Runs one statement and gives its result code (SQLITE_OK when it ran to the end) and
    // the first column of its first row as text.
    int firstValue(const char* sql, std::string& value);
    int exec(const char* sql);
    static void bind(sqlite3_stmt* statement, const std::vector<Value>& values);
    static void migrate(IndexStore& store, int32_t found);

    sqlite3* db_ = nullptr;
    // Recursive: the body of a transaction or snapshot reads through `query`.
    std::recursive_mutex lock_;
};
