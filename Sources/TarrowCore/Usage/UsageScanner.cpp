#include "Usage/UsageScanner.h"

#include "Claude/FileOffsetTables.h"
#include "Platform/Files.h"
#include "Platform/Parallel.h"
#include "Store/IndexStore.h"
#include "Usage/ProjectNames.h"
#include "Usage/TranscriptListing.h"
#include "Usage/UsageLineCounter.h"
#include "Usage/UsageTables.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <unordered_set>

namespace {

using namespace std::string_view_literals;

constexpr std::string_view versionRow = ":usage-version"sv;
// Counts the saves of every scanner on the store: a save is made only from the count it
// started from.
constexpr std::string_view savesRow = ":usage-saves"sv;

std::string_view lastComponentWithoutExtension(std::string_view path) {
    if (size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
    if (size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
    return path;
}

// Stored seen lines: fields escaped so that neither the field separator nor a line feed
// (which separates the stored entries) can occur inside one.
void appendEscaped(std::string& out, std::string_view field) {
    for (char c : field) {
        if (c == '\\') out += "\\\\";
        else if (c == UsageScanner::Seen::sep) out += "\\u";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
}

std::string unescaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == '\\' && i + 1 < field.size()) {
            char next = field[i + 1];
            if (next == '\\' || next == 'u' || next == 'n') {
                out += next == '\\' ? '\\' : next == 'u' ? UsageScanner::Seen::sep : '\n';
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// A decimal integer with an optional sign.
std::optional<int64_t> decimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    int64_t value;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The earliest slot of either, the largest number when both are empty.
int64_t earliestSlot(const UsageScanner::Buckets& a, const UsageScanner::Buckets& b) {
    int64_t earliest = std::numeric_limits<int64_t>::max();
    for (const UsageScanner::Buckets* buckets : {&a, &b})
        for (const auto& [key, counts] : *buckets) earliest = std::min(earliest, key.t);
    return earliest;
}

} // namespace

// MARK: Seen lines and file state

std::string UsageScanner::Seen::text() const {
    std::string out;
    appendEscaped(out, id);
    if (!key) return out;
    for (const std::string* field :
         {static_cast<const std::string*>(nullptr), &key->sid, &key->cwd, &key->model, &key->entry}) {
        out += sep;
        if (field == nullptr) out += std::to_string(key->t);
        else appendEscaped(out, *field);
    }
    out += sep;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(v[i]);
    }
    return out;
}

UsageScanner::Seen UsageScanner::Seen::fromText(std::string_view line) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        size_t end = line.find(sep, start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    Seen entry;
    entry.id = unescaped(fields[0]);
    if (fields.size() != 7) return entry;
    auto t = decimal(fields[1]);
    if (!t) return entry;
    std::vector<int64_t> counts;
    std::string_view numbers = fields[6];
    for (size_t start = 0; start <= numbers.size();) {
        size_t end = std::min(numbers.find(',', start), numbers.size());
        if (auto number = decimal(numbers.substr(start, end - start))) counts.push_back(*number);
        start = end + 1;
    }
    if (counts.size() != 4) return entry;
    entry.key = UsageKey{*t, unescaped(fields[2]), unescaped(fields[3]), unescaped(fields[4]), unescaped(fields[5])};
    std::copy(counts.begin(), counts.end(), entry.v.begin());
    return entry;
}

void UsageScanner::FileState::remember(Seen entry) {
    if (seen.size() >= rememberedIds) seen.erase(seen.begin(), seen.begin() + (seen.size() - rememberedIds + 1));
    seen.push_back(std::move(entry));
}

// MARK: One call

// The tools of one reading thread: its JSON reader, one buffer that reads go into, with room
// for the JSON reader's look-ahead after them, and the counts of the files it read. The buffer
// holds one read and the start of a line the read cut, so it grows past `readBytes` only for a
// longer line. The counts join the scanner's once the thread is done: one merge per thread, not
// one per file, and no map made and dropped for every file.
struct UsageScanner::Reader {
    simdjson::ondemand::parser parser;
    std::unique_ptr<char[]> buffer;
    size_t capacity = 0;
    Buckets counted;

    // Room for `bytes`, keeping the first `kept` bytes held.
    char* room(size_t bytes, size_t kept) {
        if (capacity < bytes + simdjson::SIMDJSON_PADDING) {
            capacity = std::max(bytes + simdjson::SIMDJSON_PADDING, 2 * capacity);
            auto larger = std::make_unique_for_overwrite<char[]>(capacity);
            if (kept > 0) std::memcpy(larger.get(), buffer.get(), kept);
            buffer = std::move(larger);
        }
        return buffer.get();
    }
};

// What counting one piece of a file did.
struct UsageScanner::PieceRead {
    uint64_t taken = 0; // bytes of whole lines
    size_t read = 0;    // bytes read
};

// What reading one file gave.
struct UsageScanner::FileRead {
    FileState state; // its counts went into the reader's
    std::set<std::string> folders;
    uint64_t taken = 0; // bytes of whole lines
    int64_t skipped = 0;
};

// What one refresh gathers while it reads.
struct UsageScanner::Call {
    double cutoff = 0;
    uint64_t budget = 0;
    uint64_t readTotal = 0;
    int64_t skipped = 0;
    bool moreToRead = false;
    std::set<std::string> foldersMet;
    std::set<std::string> changedFiles; // their state is the scanner's, not copied
    std::unordered_set<UsageKey, UsageKey::Hash> changedKeys;
    std::map<std::string, std::string> newNames;
};

UsageScanner::UsageScanner(std::shared_ptr<IndexStore> store, Instant now, Load when) : store_(std::move(store)) {
    if (!store_) return;
    if (when == Load::now) load(now);
    else reloadNeeded_ = true;
}

UsageScanner::Refresh UsageScanner::refresh(const ClaudePaths& paths, Instant now, uint64_t budget) {
    if (reloadNeeded_) load(now);
    Call call;
    call.cutoff = now.seconds - windowSeconds;
    call.budget = budget;
    auto listed = TranscriptListing::list(paths.projectsDir(), call.cutoff, Parallel::availableCores(),
                                          [this](std::vector<Listed>& files) {
                                              for (Listed& file : files) file.unread = unreadBytes(file);
                                          });
    const size_t serialFrom = readUnbudgeted(call, listed);
    readInTurn(call, listed, serialFrom);
    nameProjects(call);

    Buckets changed;
    bool versionEnded = false;
    {
        std::lock_guard guard(lock_);
        const int64_t oldest = static_cast<int64_t>(std::trunc(call.cutoff));
        if (earliestSlot_ < oldest) {
            std::erase_if(buckets_, [&](const auto& item) { return item.first.t < oldest; });
            std::erase_if(earlier_, [&](const auto& item) { return item.first.t < oldest; });
            earliestSlot_ = earliestSlot(buckets_, earlier_);
        }
        skipped_ = call.skipped;
        hasRead_ = true;
        if (call.readTotal < budget && needsVersion_) {
            for (auto& [key, counts] : earlier_) buckets_.try_emplace(key, counts);
            earlier_.clear();
            needsVersion_ = false;
            versionEnded = true;
        }
        for (const UsageKey& key : call.changedKeys)
            if (auto found = buckets_.find(key); found != buckets_.end()) changed.emplace(key, found->second);
    }
    save(call, changed, versionEnded);
    return Refresh{listed.size(), call.readTotal, call.moreToRead};
}

size_t UsageScanner::readUnbudgeted(Call& call, const std::vector<Listed>& listed) {
    // The leading files whose unread bytes, added up, stay within the budget are read whole
    // whatever the others give: the budget cannot stop any of them. Files are independent, so
    // these are read on every core at once (when there is enough to read), with the same result
    // as one after another; the largest first, so that no long file is left to one thread at
    // the end.
    std::vector<const Listed*> unread;
    uint64_t total = 0;
    size_t end = 0;
    for (; end < listed.size(); ++end) {
        const Listed& file = listed[end];
        if (file.unread > call.budget - total) break;
        total += file.unread;
        if (file.unread > 0) unread.push_back(&file);
    }
    std::stable_sort(unread.begin(), unread.end(),
                     [](const Listed* a, const Listed* b) { return a->unread > b->unread; });
    std::atomic<size_t> next = 0;
    auto work = [&] {
        Reader reader;
        for (size_t i = next++; i < unread.size(); i = next++) {
            const Listed& file = *unread[i];
            auto read = readFile(reader, file, takeState(file), call.cutoff, 0, std::numeric_limits<uint64_t>::max());
            if (read) keep(call, file.path, std::move(*read));
        }
        keepCounts(call, reader.counted);
    };
    const size_t count = total < parallelFrom ? 1 : std::min(Parallel::availableCores(), unread.size());
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < count; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    return end;
}

void UsageScanner::readInTurn(Call& call, const std::vector<Listed>& listed, size_t from) {
    Reader reader;
    for (size_t i = from; i < listed.size(); ++i) {
        const Listed& file = listed[i];
        if (file.unread == 0) continue;
        if (call.readTotal >= call.budget) {
            call.moreToRead = true;
            continue;
        }
        auto read = readFile(reader, file, takeState(file), call.cutoff, call.readTotal, call.budget);
        if (!read) continue;
        if (read->state.offset < file.size && call.readTotal + read->taken >= call.budget) call.moreToRead = true;
        keep(call, file.path, std::move(*read));
    }
    keepCounts(call, reader.counted);
}

uint64_t UsageScanner::unreadBytes(const Listed& file) const {
    auto found = files_.find(file.path);
    if (found == files_.end() || file.size < found->second.offset) return file.size; // new, or cut
    return file.size - found->second.offset;
}

UsageScanner::FileState UsageScanner::takeState(const Listed& file) const {
    std::lock_guard guard(lock_);
    auto found = files_.find(file.path);
    if (found == files_.end() || file.size < found->second.offset) return FileState{}; // new, or cut
    return found->second;
}

std::optional<UsageScanner::FileRead> UsageScanner::readFile(Reader& reader, const Listed& file, FileState state,
                                                             double cutoff, uint64_t readBefore, uint64_t budget) {
    auto opened = Files::ReadOnlyFile::open(file.path);
    if (!opened) return std::nullopt;
    FileRead read;
    read.state = std::move(state);
    UsageLineCounter counter(reader.parser, read.state, cutoff, lastComponentWithoutExtension(file.path),
                             reader.counted, read.folders);
    while (read.state.offset < file.size && readBefore + read.taken < budget) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(file.size - read.state.offset, pieceBytes));
        const PieceRead piece = countPiece(reader, *opened, read.state.offset, want, counter);
        if (piece.taken == 0) {
            if (piece.read != pieceBytes) break; // an unfinished last line, read once it is ended
            // A piece inside one over-long line: passed over, not counted as read.
            read.state.offset += pieceBytes;
            ++read.skipped;
            continue;
        }
        read.taken += piece.taken;
        read.state.offset += piece.taken;
    }
    return read;
}

UsageScanner::PieceRead UsageScanner::countPiece(Reader& reader, const Files::ReadOnlyFile& file, uint64_t offset,
                                                 size_t size, UsageLineCounter& counter) {
    PieceRead piece;
    size_t held = 0; // the start of a line that the last read cut, at the buffer's start
    while (piece.read < size) {
        const size_t want = std::min(readBytes, size - piece.read);
        char* buffer = reader.room(held + want, held);
        const size_t got = file.read(static_cast<int64_t>(offset + piece.read), buffer + held, want).value_or(0);
        piece.read += got;
        held += got;
        if (const void* lastFeed = ::memrchr(buffer + held - got, '\n', got)) {
            const size_t lines = static_cast<size_t>(static_cast<const char*>(lastFeed) - buffer) + 1;
            counter.countLines(std::string_view(buffer, lines));
            piece.taken += lines;
            held -= lines;
            std::memmove(buffer, buffer + lines, held);
        }
        if (got < want) break; // the end of the file, or a read error
    }
    return piece;
}

void UsageScanner::keep(Call& call, const std::string& path, FileRead read) {
    std::lock_guard guard(lock_);
    files_[path] = std::move(read.state);
    call.changedFiles.insert(path);
    call.foldersMet.merge(read.folders);
    call.readTotal += read.taken;
    call.skipped += read.skipped;
}

void UsageScanner::keepCounts(Call& call, const Buckets& counted) {
    std::lock_guard guard(lock_);
    for (const auto& [key, counts] : counted) {
        TokenCounts& sum = buckets_.try_emplace(key, TokenCounts{}).first->second;
        for (size_t i = 0; i < sum.size(); ++i) sum[i] = addTokens(sum[i], counts[i]);
        call.changedKeys.insert(key);
        earliestSlot_ = std::min(earliestSlot_, key.t);
    }
}

void UsageScanner::nameProjects(Call& call) {
    for (const std::string& folder : call.foldersMet) {
        {
            std::lock_guard guard(lock_);
            if (cwdProject_.contains(folder)) continue;
        }
        std::string name = ProjectNames::name(folder, ProjectNames::gitRoot(folder));
        call.newNames[folder] = name;
        std::lock_guard guard(lock_);
        cwdProject_[folder] = std::move(name);
    }
}

// MARK: Persistence

void UsageScanner::load(Instant now) {
    const int64_t oldest = static_cast<int64_t>(std::trunc(now.seconds - windowSeconds));
    std::map<std::string, FileOffsetTables::FileOffset> rows;
    Buckets stored;
    std::map<std::string, std::string> names;
    // Offsets and counts from one moment: another scanner's save between them would give counts
    // that already hold the lines after the offsets.
    store_->snapshot([&] {
        rows = FileOffsetTables::offsets(*store_, "usage");
        stored = UsageTables::usageBuckets(*store_, oldest);
        names = UsageTables::projectNames(*store_);
    });
    auto saves = rows.extract(std::string(savesRow));
    storedSaves_ = saves ? saves.mapped().offset : 0;
    reloadNeeded_ = false;

    std::lock_guard guard(lock_);
    files_.clear();
    buckets_.clear();
    earlier_.clear();
    needsVersion_ = false;
    auto version = rows.find(std::string(versionRow));
    if (version != rows.end() && version->second.offset == static_cast<uint64_t>(countingVersion)) {
        for (auto& [path, row] : rows) {
            if (path == versionRow) continue;
            FileState state{row.offset, {}};
            for (const std::string& line : row.ids) state.seen.push_back(Seen::fromText(line));
            files_.emplace(path, std::move(state));
        }
        buckets_ = std::move(stored);
    } else {
        // Counted under another format: every transcript is read again, and the old counts
        // stay in view until that is done.
        earlier_ = std::move(stored);
        needsVersion_ = true;
    }
    earliestSlot_ = earliestSlot(buckets_, earlier_);
    cwdProject_ = std::move(names);
}

void UsageScanner::save(const Call& call, const Buckets& changed, bool versionEnded) {
    if (!store_) return;
    if (call.changedFiles.empty() && call.newNames.empty() && !versionEnded) return;
    std::map<std::string, FileOffsetTables::FileOffset> files;
    {
        std::lock_guard guard(lock_);
        for (const std::string& path : call.changedFiles) {
            const FileState& state = files_.at(path);
            FileOffsetTables::FileOffset& row = files[path];
            row.offset = state.offset;
            for (const Seen& entry : state.seen) row.ids.push_back(entry.text());
        }
    }
    if (versionEnded)
        files[std::string(versionRow)] = FileOffsetTables::FileOffset{static_cast<uint64_t>(countingVersion), {}};
    files[std::string(savesRow)] = FileOffsetTables::FileOffset{storedSaves_ + 1, {}};
    bool overtaken = false;
    bool saved = store_->transaction([&](IndexStore::Writer& w) {
        // Another scanner saved since this one's state matched the store: this one counted on
        // from offsets that may no longer be the stored ones, and its counts may lack the other's.
        auto stored = FileOffsetTables::offset(*store_, "usage", std::string(savesRow));
        overtaken = (stored ? stored->offset : 0) != storedSaves_;
        if (overtaken) return;
        UsageTables::writeUsage(w, files, changed, call.newNames, {}, static_cast<int64_t>(std::trunc(call.cutoff)));
    });
    if (overtaken) reloadNeeded_ = true;
    else if (saved) ++storedSaves_;
}

// MARK: Reading the state

UsageScanner::Counted UsageScanner::counted() const {
    std::lock_guard guard(lock_);
    return Counted{buckets_, earlier_, cwdProject_, skipped_, hasRead_};
}

Aggregate UsageScanner::summarize(Instant now, std::optional<Instant> weekSince, std::optional<Instant> sessionSince,
                                  const LocalCalendar& calendar) const {
    // Made under the lock from the counts themselves: copying every bucket out first costs more
    // than the summary.
    std::lock_guard guard(lock_);
    auto summary = [&](const Buckets& buckets) {
        return UsageSummary::summarize(buckets, cwdProject_, skipped_, !hasRead_, now, weekSince, sessionSince,
                                       calendar);
    };
    return earlier_.empty() ? summary(buckets_) : summary(UsageSummary::withEarlier(buckets_, earlier_));
}

bool UsageScanner::hasRead() const {
    std::lock_guard guard(lock_);
    return hasRead_;
}

std::map<std::string, std::string> UsageScanner::projectsByFolder() const {
    std::lock_guard guard(lock_);
    return cwdProject_;
}

std::optional<UsageScanner::FileState> UsageScanner::fileState(const std::string& path) const {
    std::lock_guard guard(lock_);
    auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return found->second;
}

// MARK: Project names

std::vector<std::string> UsageScanner::projectCandidates(std::string_view folder) {
    return ProjectNames::candidates(folder);
}

std::string UsageScanner::projectName(std::string_view folder, const std::optional<std::string>& gitRoot) {
    return ProjectNames::name(folder, gitRoot);
}
