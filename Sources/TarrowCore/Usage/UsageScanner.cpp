#include "Usage/UsageScanner.h"

#include "Claude/FileOffsetTables.h"
#include "Claude/Transcript.h"
#include "Claude/TranscriptScan.h"
#include "Platform/Files.h"
#include "Store/IndexStore.h"
#include "Usage/UsageTables.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <thread>
#include <unordered_set>

namespace {

using namespace std::string_view_literals;
using simdjson::ondemand::json_type;
using TranscriptScan::forEachMember;

constexpr size_t shortestLine = 41;
constexpr std::string_view usageNeedle = "\"usage\""sv;
constexpr std::string_view assistantNeedle = "\"assistant\""sv;
constexpr std::string_view transcriptSuffix = ".jsonl"sv;
constexpr std::string_view versionRow = ":usage-version"sv;
// Listing pays off on a thread of its own from this many project folders per thread.
constexpr size_t foldersPerThread = 16;

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The fields of one transcript line that the count needs. The views point into the parser's
// buffers and the line, valid until the next line is parsed.
struct Line {
    std::optional<std::string_view> type, requestId, uuid, timestamp, sessionId, cwd, entrypoint;
    bool hasMessage = false;
    std::optional<std::string_view> messageId, model;
    bool hasUsage = false;
    std::array<int64_t, 4> counts{}; // input, output, cache write, cache read; absent = 0
};

// A whole number: an integer, or a number with no fraction in the signed 64-bit range
// (10.0 and 1e3 are whole, a Boolean is not a number).
bool readWhole(simdjson::ondemand::value value, int64_t& out) {
    simdjson::ondemand::number_type kind;
    if (value.get_number_type().get(kind)) return false;
    if (kind == simdjson::ondemand::number_type::signed_integer) return !value.get_int64().get(out);
    double number;
    if (kind == simdjson::ondemand::number_type::unsigned_integer || value.get_double().get(number)) return false;
    if (number != std::trunc(number) || number < -9.2233720368547758e18 || number >= 9.2233720368547758e18)
        return false;
    out = static_cast<int64_t>(number);
    return true;
}

// A text member: null leaves it absent, any other type makes the line unreadable.
bool readText(simdjson::ondemand::value value, json_type type, std::optional<std::string_view>& out) {
    if (type == json_type::null) {
        out.reset();
        return true;
    }
    std::string_view text;
    if (type != json_type::string || value.get_string().get(text)) return false;
    out = text;
    return true;
}

bool readUsage(simdjson::ondemand::object usage, Line& line) {
    line.counts = {};
    return forEachMember(usage, [&](std::string_view key, simdjson::ondemand::value value, json_type type) {
        int slot = key == "input_tokens"                  ? 0
                   : key == "output_tokens"               ? 1
                   : key == "cache_creation_input_tokens" ? 2
                   : key == "cache_read_input_tokens"     ? 3
                                                          : -1;
        if (slot < 0) return true;
        if (type == json_type::null) {
            line.counts[slot] = 0;
            return true;
        }
        return type == json_type::number && readWhole(value, line.counts[slot]);
    });
}

bool readMessage(simdjson::ondemand::object message, Line& line) {
    line.messageId.reset();
    line.model.reset();
    line.hasUsage = false;
    return forEachMember(message, [&](std::string_view key, simdjson::ondemand::value value, json_type type) {
        if (key == "id") return readText(value, type, line.messageId);
        if (key == "model") return readText(value, type, line.model);
        if (key != "usage") return true;
        line.hasUsage = false;
        if (type == json_type::null) return true;
        simdjson::ondemand::object usage;
        if (type != json_type::object || value.get_object().get(usage) || !readUsage(usage, line)) return false;
        line.hasUsage = true;
        return true;
    });
}

// Reads one line (followed in memory by at least SIMDJSON_PADDING readable bytes). False when
// it is not one JSON object or a member used has the wrong type.
bool parseLine(simdjson::ondemand::parser& parser, std::string_view text, size_t capacity, Line& line) {
    line = Line{};
    simdjson::ondemand::document doc;
    simdjson::ondemand::object top;
    if (parser.iterate(simdjson::padded_string_view(text.data(), text.size(), capacity)).get(doc) ||
        doc.get_object().get(top))
        return false;
    bool parsed = forEachMember(top, [&](std::string_view key, simdjson::ondemand::value value, json_type type) {
        if (key == "message") {
            line.hasMessage = false;
            if (type == json_type::null) return true;
            simdjson::ondemand::object message;
            if (type != json_type::object || value.get_object().get(message) || !readMessage(message, line))
                return false;
            line.hasMessage = true;
            return true;
        }
        std::optional<std::string_view>* field = key == "type"         ? &line.type
                                                 : key == "requestId"  ? &line.requestId
                                                 : key == "uuid"       ? &line.uuid
                                                 : key == "timestamp"  ? &line.timestamp
                                                 : key == "sessionId"  ? &line.sessionId
                                                 : key == "cwd"        ? &line.cwd
                                                 : key == "entrypoint" ? &line.entrypoint
                                                                       : nullptr;
        return field == nullptr || readText(value, type, *field);
    });
    // Anything after the object means the line is not one JSON value.
    return parsed && doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

std::string_view lastComponentWithoutExtension(std::string_view path) {
    if (size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
    if (size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
    return path;
}

// The parent folder the way path texts are cut: "/a/b" → "/a", "/a" → "/", "a" → "".
std::string_view parentFolder(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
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

struct UsageScanner::Listed {
    std::string path;
    uint64_t size = 0;
    double modified = 0;
    uint64_t unread = 0; // all of it when new or cut
};

// The tools of one reading thread: its JSON reader, and one buffer that pieces are read into,
// with room for the JSON reader's look-ahead after them.
struct UsageScanner::Reader {
    simdjson::ondemand::parser parser;
    std::unique_ptr<char[]> buffer;
    size_t capacity = 0;

    char* room(size_t bytes) {
        if (capacity < bytes + simdjson::SIMDJSON_PADDING) {
            capacity = bytes + simdjson::SIMDJSON_PADDING;
            buffer = std::make_unique_for_overwrite<char[]>(capacity);
        }
        return buffer.get();
    }
};

// What reading one file gave.
struct UsageScanner::FileRead {
    FileState state;
    Buckets contributions;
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
    std::map<std::string, FileState> changedFiles;
    std::unordered_set<UsageKey, UsageKey::Hash> changedKeys;
    std::map<std::string, std::string> newNames;
};

namespace {

// Every transcript below `projects` changed after `cutoff`, newest first (equal dates in the
// order of listing). Each folder is held open while its entries are looked at, so one look at a
// transcript costs no walk along its path. Project folders are independent: with many of them,
// up to `threads` threads look at them at once, and their lists are joined in the order of
// listing, as one thread would make them. `measure` sets what is unread of each project's files.
template <typename Listed, typename Measure>
std::vector<Listed> listTranscripts(const std::string& projects, double cutoff, size_t threads, Measure measure) {
    auto root = Files::OpenFolder::open(projects);
    if (!root) return {};
    std::vector<Files::OpenFolder::Entry> folders = root->entries();
    std::erase_if(folders, [](const Files::OpenFolder::Entry& entry) { return !entry.mayBeFolder; });

    std::vector<std::vector<Listed>> found(folders.size());
    auto listProject = [&](size_t index) {
        auto folder = root->folder(folders[index].name);
        if (!folder) return;
        std::vector<Listed>& out = found[index];
        // Keeps a transcript of the window; false when it is certainly no folder.
        auto consider = [&](const Files::OpenFolder& in, const std::string& name, const std::string& path) {
            auto info = in.info(name);
            if (!info) return false;
            if (info->isRegular && info->size >= 0 && info->modified > cutoff)
                out.push_back(Listed{path, static_cast<uint64_t>(info->size), info->modified});
            return info->isDirectory;
        };
        const std::string folderPath = projects + "/" + folders[index].name;
        for (const Files::OpenFolder::Entry& entry : folder->entries()) {
            const std::string path = folderPath + "/" + entry.name;
            // A transcript is no folder: its "subagents" cannot be listed, so that is not tried.
            if (endsWith(entry.name, transcriptSuffix) ? !consider(*folder, entry.name, path) : !entry.mayBeFolder)
                continue;
            auto agents = folder->folder(entry.name + "/subagents");
            if (!agents) continue;
            for (const Files::OpenFolder::Entry& name : agents->entries())
                if (endsWith(name.name, transcriptSuffix))
                    consider(*agents, name.name, path + "/subagents/" + name.name);
        }
        measure(out);
    };
    std::atomic<size_t> next = 0;
    auto work = [&] {
        for (size_t index = next++; index < folders.size(); index = next++) listProject(index);
    };
    const size_t count = std::min<size_t>(
        {threads, folders.size() / foldersPerThread, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < count; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();

    std::vector<Listed> out;
    for (std::vector<Listed>& list : found) std::move(list.begin(), list.end(), std::back_inserter(out));
    std::stable_sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) { return a.modified > b.modified; });
    return out;
}

// Counts the whole lines of `text` (which the call's buffer holds, padding after it) into
// `contributions`. Lines without both quoted words are passed over at the speed of a memory
// scan: the text is searched for the rarer word and only the lines holding it are looked at.
class LineCounter {
public:
    LineCounter(simdjson::ondemand::parser& parser, UsageScanner::FileState& state, double cutoff,
                std::string_view fileName, UsageScanner::Buckets& contributions, std::set<std::string>& folders)
        : parser_(parser),
          state_(state),
          cutoff_(cutoff),
          fileName_(fileName),
          contributions_(contributions),
          folders_(folders) {}

    // `text` lies in a buffer with at least SIMDJSON_PADDING readable bytes after it.
    void countLines(std::string_view text) {
        TranscriptScan::forEachLineContaining(text, usageNeedle, [&](std::string_view line, size_t bytesAfter) {
            if (line.size() >= shortestLine && line.find(assistantNeedle) != std::string_view::npos)
                count(line, line.size() + bytesAfter + simdjson::SIMDJSON_PADDING);
        });
    }

private:
    void add(const UsageKey& key, const TokenCounts& counts) {
        TokenCounts& sum = contributions_[key];
        for (size_t i = 0; i < sum.size(); ++i) sum[i] = addTokens(sum[i], counts[i]);
    }

    void count(std::string_view text, size_t capacity) {
        if (!parseLine(parser_, text, capacity, line_)) return;
        if (line_.type != "assistant"sv || !line_.hasMessage || !line_.hasUsage) return;
        std::string_view model = line_.model.value_or("unknown"sv);
        if (model == "<synthetic>"sv) return;
        std::optional<std::string_view> id = line_.messageId   ? line_.messageId
                                             : line_.requestId ? line_.requestId
                                                               : line_.uuid;
        if (!id) return;
        const std::array<int64_t, 4>& v = line_.counts;

        auto known = std::find_if(state_.seen.begin(), state_.seen.end(),
                                  [&](const UsageScanner::Seen& entry) { return entry.id == *id; });
        if (known != state_.seen.end()) {
            // The same message again, usually with its output grown: only the increase counts,
            // in the slot where the message was first counted.
            if (!known->key) return;
            TokenCounts increase{};
            bool grew = false;
            for (size_t i = 0; i < v.size(); ++i) {
                if (v[i] > known->v[i] && __builtin_sub_overflow(v[i], known->v[i], &increase[i]))
                    increase[i] = std::numeric_limits<int64_t>::max();
                grew = grew || increase[i] > 0;
                known->v[i] = std::max(known->v[i], v[i]);
            }
            if (grew) add(*known->key, increase);
            return;
        }

        std::optional<Instant> time = line_.timestamp ? Transcript::date(*line_.timestamp) : std::nullopt;
        if (!time || !(time->seconds > cutoff_)) {
            state_.remember(UsageScanner::Seen{std::string(*id), std::nullopt, v});
            return;
        }
        std::string_view cwd = line_.cwd.value_or(""sv);
        if (!cwd.empty()) folders_.emplace(cwd);
        UsageKey key{UsageKey::slot(*time), std::string(line_.sessionId.value_or(fileName_)), std::string(cwd),
                     std::string(model), std::string(line_.entrypoint.value_or("unknown"sv))};
        add(key, {v[0], v[1], v[2], v[3], 1});
        state_.remember(UsageScanner::Seen{std::string(*id), std::move(key), v});
    }

    simdjson::ondemand::parser& parser_;
    UsageScanner::FileState& state_;
    double cutoff_;
    std::string_view fileName_;
    UsageScanner::Buckets& contributions_;
    std::set<std::string>& folders_;
    Line line_;
};

} // namespace

UsageScanner::UsageScanner(std::shared_ptr<IndexStore> store, Instant now) : store_(std::move(store)) {
    if (store_) load(now);
}

UsageScanner::Refresh UsageScanner::refresh(const ClaudePaths& paths, Instant now, uint64_t budget) {
    Call call;
    call.cutoff = now.seconds - windowSeconds;
    call.budget = budget;
    auto listed =
        listTranscripts<Listed>(paths.projectsDir(), call.cutoff, readingThreads, [this](std::vector<Listed>& files) {
            std::lock_guard guard(lock_);
            for (Listed& file : files) file.unread = unreadBytesLocked(file);
        });
    const size_t serialFrom = readUnbudgeted(call, listed);
    readInTurn(call, listed, serialFrom);
    nameProjects(call);

    Buckets changed;
    bool versionEnded = false;
    {
        std::lock_guard guard(lock_);
        const int64_t oldest = static_cast<int64_t>(std::trunc(call.cutoff));
        std::erase_if(buckets_, [&](const auto& item) { return item.first.t < oldest; });
        std::erase_if(earlier_, [&](const auto& item) { return item.first.t < oldest; });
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
    // these are read on a few threads at once (when there is enough to read), with the same
    // result as one after another.
    std::vector<const Listed*> small, large;
    uint64_t unread = 0;
    size_t end = 0;
    for (; end < listed.size(); ++end) {
        const Listed& file = listed[end];
        if (file.unread > call.budget - unread) break;
        unread += file.unread;
        if (file.unread > 0) (file.unread > largestShared ? large : small).push_back(&file);
    }
    auto readAll = [&](Reader& reader, const Listed& file) {
        auto read = readFile(reader, file, takeState(file), call.cutoff, 0, std::numeric_limits<uint64_t>::max());
        if (read) keep(call, file.path, std::move(*read));
    };
    {
        Reader reader; // large files one at a time, so that only one large buffer is held
        for (const Listed* file : large) readAll(reader, *file);
        if (unread < parallelFrom) {
            for (const Listed* file : small) readAll(reader, *file);
            return end;
        }
    }
    std::atomic<size_t> next = 0;
    std::vector<std::thread> threads;
    const size_t count =
        std::min<size_t>({readingThreads, small.size(), std::max(1u, std::thread::hardware_concurrency())});
    for (size_t t = 0; t < count; ++t) {
        threads.emplace_back([&] {
            Reader reader;
            for (size_t i = next++; i < small.size(); i = next++) readAll(reader, *small[i]);
        });
    }
    for (std::thread& thread : threads) thread.join();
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
}

uint64_t UsageScanner::unreadBytesLocked(const Listed& file) const {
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
    LineCounter counter(reader.parser, read.state, cutoff, lastComponentWithoutExtension(file.path), read.contributions,
                        read.folders);
    while (read.state.offset < file.size && readBefore + read.taken < budget) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(file.size - read.state.offset, pieceBytes));
        char* buffer = reader.room(want);
        const size_t got = opened->read(static_cast<int64_t>(read.state.offset), buffer, want).value_or(0);
        const void* lastFeed = ::memrchr(buffer, '\n', got);
        if (lastFeed == nullptr) {
            if (got != pieceBytes) break; // an unfinished last line, read once it is ended
            // A piece inside one over-long line: passed over, not counted as read.
            read.state.offset += pieceBytes;
            ++read.skipped;
            continue;
        }
        const size_t taken = static_cast<size_t>(static_cast<const char*>(lastFeed) - buffer) + 1;
        read.taken += taken;
        counter.countLines(std::string_view(buffer, taken));
        read.state.offset += taken;
    }
    return read;
}

void UsageScanner::keep(Call& call, const std::string& path, FileRead read) {
    std::lock_guard guard(lock_);
    files_[path] = read.state;
    for (const auto& [key, counts] : read.contributions) {
        TokenCounts& sum = buckets_.try_emplace(key, TokenCounts{}).first->second;
        for (size_t i = 0; i < sum.size(); ++i) sum[i] = addTokens(sum[i], counts[i]);
        call.changedKeys.insert(key);
    }
    call.changedFiles[path] = std::move(read.state);
    call.foldersMet.merge(read.folders);
    call.readTotal += read.taken;
    call.skipped += read.skipped;
}

void UsageScanner::nameProjects(Call& call) {
    for (const std::string& folder : call.foldersMet) {
        {
            std::lock_guard guard(lock_);
            if (cwdProject_.contains(folder)) continue;
        }
        std::optional<std::string> gitRoot;
        for (const std::string& candidate : projectCandidates(folder)) {
            if (Files::exists(candidate + "/.git")) {
                gitRoot = candidate;
                break;
            }
        }
        std::string name = projectName(folder, gitRoot);
        call.newNames[folder] = name;
        std::lock_guard guard(lock_);
        cwdProject_[folder] = std::move(name);
    }
}

// MARK: Persistence

void UsageScanner::load(Instant now) {
    const int64_t oldest = static_cast<int64_t>(std::trunc(now.seconds - windowSeconds));
    auto rows = FileOffsetTables::offsets(*store_, "usage");
    auto stored = UsageTables::usageBuckets(*store_, oldest);
    auto names = UsageTables::projectNames(*store_);

    std::lock_guard guard(lock_);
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
    cwdProject_ = std::move(names);
}

void UsageScanner::save(const Call& call, const Buckets& changed, bool versionEnded) {
    if (!store_) return;
    if (call.changedFiles.empty() && call.newNames.empty() && !versionEnded) return;
    std::map<std::string, FileOffsetTables::FileOffset> files;
    for (const auto& [path, state] : call.changedFiles) {
        FileOffsetTables::FileOffset& row = files[path];
        row.offset = state.offset;
        for (const Seen& entry : state.seen) row.ids.push_back(entry.text());
    }
    if (versionEnded)
        files[std::string(versionRow)] = FileOffsetTables::FileOffset{static_cast<uint64_t>(countingVersion), {}};
    UsageTables::saveUsage(*store_, files, changed, call.newNames, {}, static_cast<int64_t>(std::trunc(call.cutoff)));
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
    std::string_view p = folder;
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    for (std::string_view marker : {"/.claude/worktrees/"sv, "/.worktrees/"sv, "/worktrees/"sv})
        if (size_t at = p.find(marker); at != std::string_view::npos) p = p.substr(0, at);
    std::vector<std::string> out;
    if (p.empty()) return out;
    out.emplace_back(p);
    while (out.size() < 12) {
        std::string_view parent = parentFolder(out.back());
        if (parent.empty() || parent == "/" || parent == out.back()) break;
        out.emplace_back(parent);
    }
    return out;
}

std::string UsageScanner::projectName(std::string_view folder, const std::optional<std::string>& gitRoot) {
    std::string base;
    if (gitRoot) {
        base = *gitRoot;
    } else {
        auto candidates = projectCandidates(folder);
        base = candidates.empty() ? std::string(folder) : candidates.front();
    }
    if (!base.empty() && base.back() == '/') base.pop_back();
    std::string_view name = base;
    if (size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return name.empty() ? "unknown" : std::string(name);
}
