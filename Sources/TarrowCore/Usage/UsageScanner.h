#pragma once
// Counts Claude Code's token use from its transcripts into 10-minute slots, for the last 15
// days, incrementally: every transcript is read on from where the last refresh stopped, newest
// files first and within a byte budget per call. A message that shows up again with larger
// counts (Claude Code writes one message over several lines) adds only the increase.
//
// With an index store the state survives restarts: each refresh saves what it changed in one
// transaction, and a new scanner goes on from the saved offsets. Several scanners (app
// instances) may share a store: a scanner saves only while the store still holds the state it
// counted on from; when another one saved first, it drops its save and, on its next refresh,
// loads the stored state and counts on from there, so no line is counted twice or lost.
//
//   UsageScanner scanner(store, Instant::now());
//   auto done = scanner.refresh(ClaudePaths::standard(), Instant::now());
//   auto counted = scanner.counted();

#include "Support/ClaudePaths.h"
#include "Support/Instant.h"
#include "Usage/LocalCalendar.h"
#include "Usage/TokenBucket.h"
#include "Usage/UsageSummary.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IndexStore;
class UsageLineCounter;
namespace Files {
class ReadOnlyFile;
}
namespace TranscriptListing {
struct Transcript;
}

class UsageScanner {
public:
    using Key = UsageKey;
    using Buckets = std::unordered_map<UsageKey, TokenCounts, UsageKey::Hash>;

    static constexpr int keepDays = 15;
    static constexpr double windowSeconds = keepDays * 86400.0;
    // What the usage loop reads per call; the rest follows in later calls.
    static constexpr uint64_t standardBudget = 300'000'000;
    // The most bytes taken from a file between two looks at the budget; a line longer than this
    // is passed over.
    static constexpr size_t pieceBytes = 64'000'000;
    // What one read from a file asks for: small enough that the bytes are still in the
    // processor's cache when the lines are searched, large enough that calls cost little.
    static constexpr size_t readBytes = 1 << 20;
    // The stored counting format; stored state of any other format is counted again.
    static constexpr int64_t countingVersion = 2;

    // The last contribution of one message.
    struct Seen {
        // Joins the fields of a seen line.
        static constexpr char sep = '\x1f';

        std::string id;
        std::optional<UsageKey> key; // none when the message was not counted
        std::array<int64_t, 4> v{};  // the largest [input, output, cacheWrite, cacheRead] seen

        // The stored text form: id, t, sid, cwd, model, entry and "i,o,w,r" joined by `sep`, or
        // the id alone without a key. "\" , `sep` and line feeds inside a field are escaped, so
        // a field holding them cannot split the entry or the list of entries.
        std::string text() const;
        // Reads a stored line; never fails. A line that does not hold a whole entry gives its
        // first field as the id, with no key and zero counts.
        static Seen fromText(std::string_view line);

        bool operator==(const Seen&) const = default;
    };

    // What has been read of one transcript.
    struct FileState {
        static constexpr size_t rememberedIds = 20;

        uint64_t offset = 0;    // bytes read from the start: 0, after a line feed or a skipped piece
        std::vector<Seen> seen; // oldest first, at most `rememberedIds`

        // Appends, dropping the oldest entry when the list is full.
        void remember(Seen entry);
        bool operator==(const FileState&) const = default;
    };

    // What one refresh did.
    struct Refresh {
        size_t files = 0;        // transcripts in the window
        uint64_t bytesRead = 0;  // bytes of whole lines taken
        bool moreToRead = false; // the budget ended the call with bytes still unread
    };

    // The counts a summary is made of, copied under the lock.
    struct Counted {
        Buckets buckets;
        // Counts of an earlier format, shown until the re-count of every transcript ends.
        Buckets earlier;
        std::map<std::string, std::string> projects; // folder → project name
        int64_t skipped = 0;                         // pieces of over-long lines the last refresh skipped
        bool hasRead = false;                        // a refresh has finished
    };

    // When a scanner with a store loads the saved state: as it is made, or at the start of the
    // first refresh, so that making one costs nothing on a thread that must not wait (until then
    // it counts nothing and has not read).
    enum class Load { now, atFirstRefresh };

    // Without a store everything stays in memory. With one, the saved state is loaded.
    explicit UsageScanner(std::shared_ptr<IndexStore> store, Instant now, Load when = Load::now);

    // Reads what was added to the transcripts below `paths.configDir` (only it is used). Runs
    // on one thread at a time: each call reads and writes back every file's state.
    Refresh refresh(const ClaudePaths& paths, Instant now, uint64_t budget = standardBudget);

    Counted counted() const;
    // The summary of what is counted now; counts of an earlier format show the larger of the
    // old and the new count of each key until the re-count ends.
    Aggregate summarize(Instant now, std::optional<Instant> weekSince, std::optional<Instant> sessionSince,
                        const LocalCalendar& calendar) const;
    bool hasRead() const;
    std::map<std::string, std::string> projectsByFolder() const;
    // A copy of the state of one transcript, none when it was never opened.
    std::optional<FileState> fileState(const std::string& path) const;

    // The same as `ProjectNames::candidates` and `ProjectNames::name`.
    static std::vector<std::string> projectCandidates(std::string_view folder);
    static std::string projectName(std::string_view folder, const std::optional<std::string>& gitRoot);

private:
    struct Call;
    using Listed = TranscriptListing::Transcript;
    struct Reader;
    struct FileRead;
    struct PieceRead;

    // Reading on several threads pays off from this many unread bytes.
    static constexpr uint64_t parallelFrom = 8'000'000;

    // Replaces the state with the stored one, read as one moment of the store.
    void load(Instant now);
    // Reads the leading files the budget cannot stop; returns how many files that covered.
    size_t readUnbudgeted(Call& call, const std::vector<Listed>& listed);
    // Reads the files from `from` on, one after another, each while the budget lasts.
    void readInTurn(Call& call, const std::vector<Listed>& listed, size_t from);
    // What is left to read of a file: all of it when new or cut. Needs no lock while the
    // listing runs: only `refresh` and `load` change the file states, and neither does then, so
    // the listing's threads only read them, as other threads may.
    uint64_t unreadBytes(const Listed& file) const;
    FileState takeState(const Listed& file) const;
    static std::optional<FileRead> readFile(Reader& reader, const Listed& file, FileState state, double cutoff,
                                            uint64_t readBefore, uint64_t budget);
    // Counts the whole lines of the piece of `size` bytes from `offset`, read `readBytes` at a
    // time.
    static PieceRead countPiece(Reader& reader, const Files::ReadOnlyFile& file, uint64_t offset, size_t size,
                                UsageLineCounter& counter);
    // Stores what a file gave, but for its counts.
    void keep(Call& call, const std::string& path, FileRead read);
    // Adds the counts of a reader's files.
    void keepCounts(Call& call, const Buckets& counted);
    void nameProjects(Call& call);
    void save(const Call& call, const Buckets& changed, bool versionEnded);

    const std::shared_ptr<IndexStore> store_;

    mutable std::mutex lock_;
    std::unordered_map<std::string, FileState> files_;
    Buckets buckets_;
    Buckets earlier_;
    bool needsVersion_ = false;
    // The earliest slot of `buckets_` and `earlier_`: a refresh walks them to drop the slots that
    // left the window only when one did, not on every call.
    int64_t earliestSlot_ = std::numeric_limits<int64_t>::max();
    std::map<std::string, std::string> cwdProject_;
    int64_t skipped_ = 0;
    bool hasRead_ = false;
    // Touched by `load` and `refresh` only: the store's count of saves when it last held this
    // state, and whether the stored state is to be loaded (not yet, or another scanner has
    // saved since).
    uint64_t storedSaves_ = 0;
    bool reloadNeeded_ = false;
};
