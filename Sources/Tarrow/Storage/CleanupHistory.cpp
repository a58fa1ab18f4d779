#include "Storage/CleanupHistory.h"

#include "Platform/Trash.h"
#include "Support/JsonNesting.h"
#include "ZovazozErar/Paths.h"
#include "ZovazozErar/Remover.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>

using ZovazozErar::CleanupRecord;
using ZovazozErar::RemovalAction;

namespace CleanupHistory {

namespace {

// 100 records that each name thousands of trashed paths stay well below this.
constexpr size_t fileLimit = 256 * 1024 * 1024;

// The one date form the file holds: "2026-12-14T15:04:05Z".
bool isWholeSecondUtc(const simdjson::dom::element& record) {
    std::string_view text;
    return record["date"].get_string().get(text) == simdjson::SUCCESS && text.size() == 20 && text.back() == 'Z';
}

// The history file as this process last read or wrote it whole. While the file holds the
// very same text its records are not decoded again, and a record that did not change is
// written out as it was: a long history costs its length once, not at every clean-up.
struct Known {
    std::string path;
    std::string text;
    std::vector<std::pair<size_t, size_t>> spans; // each record's JSON in `text`: offset, length
    Records records;
};
std::mutex knownLock;
std::optional<Known> known;

void remember(const std::string& path, std::string text, std::vector<std::pair<size_t, size_t>> spans,
              Records records) {
    std::lock_guard guard(knownLock);
    if (records->size() == spans.size()) known = Known{path, std::move(text), std::move(spans), std::move(records)};
    else known.reset();
}

// Where each element of the JSON array `text` lies in it, as written; none when it is no array
// (an element left empty, a comma before the closing bracket, anything but blanks after it).
std::optional<std::vector<std::pair<size_t, size_t>>> elements(std::string_view text) {
    constexpr std::string_view blank = " \t\r\n";
    size_t at = text.find_first_not_of(blank);
    if (at == std::string_view::npos || text[at] != '[') return std::nullopt;
    std::vector<std::pair<size_t, size_t>> out;
    int depth = 0;
    size_t start = at + 1;
    for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if (c == ']' || (c == ',' && depth == 0)) {
            const bool empty = text.substr(start, i - start).find_first_not_of(blank) == std::string_view::npos;
            if (c == ']') {
                if (empty && !out.empty()) return std::nullopt;
                if (!empty) out.emplace_back(start, i - start);
                if (text.find_first_not_of(blank, i + 1) != std::string_view::npos) return std::nullopt;
                return out;
            }
            if (empty) return std::nullopt;
            out.emplace_back(start, i - start);
            start = i + 1;
        }
    }
    return std::nullopt;
}

// The lock every copy of the app takes before it reads the file to change it.
std::string lockFile(const std::string& path) { return Files::parent(path) + "/cleanup-history.lock"; }

constexpr std::string_view journalPrefix = "cleanup-", journalSuffix = ".journal";

std::string journalOf(const std::string& path, const std::string& id) {
    return Files::join(Files::parent(path), std::string(journalPrefix) + id + std::string(journalSuffix));
}

// The errno text of the last failure.
std::string lastError() { return std::strerror(errno); }

// Why the file that is there cannot be read; none when it can or is missing.
std::optional<std::string> unreadable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? std::nullopt : std::optional(lastError());
    if (!S_ISREG(st.st_mode)) return std::string(std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL));
    if (static_cast<uint64_t>(st.st_size) > fileLimit) return std::string("it is over 256 MB");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lastError();
    ::close(fd);
    return std::nullopt;
}

// The records of the file's text `text`, and what does not read.
Contents decoded(const std::string& path, std::string text) {
    if (text.empty()) return {};
    {
        std::lock_guard guard(knownLock);
        if (known && known->path == path && known->text == text) return {.records = known->records};
    }
    Contents out;
    // Each record is parsed on its own, in place in the text: simdjson's buffers then grow to
    // one record, not to the whole history, and are kept for the next reading on this thread.
    // Any record that is not JSON makes the whole file unreadable, as a parse of it whole would.
    thread_local simdjson::dom::parser parser;
    auto spans = JsonNesting::deeperThan(text) ? std::nullopt : elements(text);
    std::vector<CleanupRecord> records;
    if (spans) {
        records.reserve(spans->size());
        for (const auto& [offset, length] : *spans) {
            const bool padded = text.capacity() - offset >= length + simdjson::SIMDJSON_PADDING;
            simdjson::dom::element object;
            if (parser.parse(text.data() + offset, length, !padded).get(object) != simdjson::SUCCESS) {
                spans.reset();
                break;
            }
            auto record = CleanupRecord::fromParsed(object);
            if (record && isWholeSecondUtc(object)) records.push_back(std::move(*record));
            else ++out.unreadable;
        }
    }
    if (!spans) {
        out.unreadable = 1;
        out.text = std::move(text);
        return out;
    }
    out.records = std::make_shared<const std::vector<CleanupRecord>>(std::move(records));
    if (out.unreadable == 0) remember(path, std::move(text), std::move(*spans), out.records);
    else out.text = std::move(text);
    return out;
}

// The file's readable records, its unreadable text appended to the aside file first; none
// when the file could not be read or that text could not be kept, and then the file is not to
// be written. `keptAside` tells whether there was any, so the file is to be written without it.
std::optional<Records> readKeepingAside(const std::string& path, bool& keptAside,
                                        std::optional<std::string>* error = nullptr) {
    Contents contents = read(path);
    if (contents.error) {
        if (error) *error = contents.error;
        return std::nullopt;
    }
    keptAside = contents.unreadable > 0;
    if (!keptAside) return std::move(contents.records);
    std::string aside = Files::read(asideFile(path), fileLimit).value_or("");
    aside.append(contents.text).append("\n");
    if (Files::writeAtomically(asideFile(path), aside, 0600)) return std::nullopt;
    return std::move(contents.records);
}

// What a journal holds: the record it starts with (none in a journal from before it had one),
// each entry the Trash took, each planned path that went, and each that was about to be deleted
// for good.
struct Journal {
    std::optional<CleanupRecord> record;
    std::vector<CleanupRecord::Moved> moved;
    std::map<std::string, int64_t> gone;  // path, bytes it took
    std::map<std::string, int64_t> going; // path, bytes it took
};

bool hasKey(const nlohmann::json& line, const char* key) { return line.is_object() && line.contains(key); }

// A journal line's path under `key` (percent-encoded) and the "bytes" beside it; none when the
// path does not decode.
std::optional<std::pair<std::string, int64_t>> pathLine(const nlohmann::json& line, const char* key) {
    const nlohmann::json& encoded = line[key];
    auto path = encoded.is_string() ? Files::percentDecoded(encoded.get<std::string>()) : std::nullopt;
    if (!path) return std::nullopt;
    auto bytes = line.find("bytes");
    return std::pair{*path, bytes != line.end() && bytes->is_number_integer() ? bytes->get<int64_t>() : 0};
}

Journal readJournal(const std::string& journal) {
    Journal out;
    const std::string text = Files::read(journal, fileLimit).value_or("");
    size_t start = 0;
    for (bool first = true; start < text.size(); first = false) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) break; // a line cut short by the kill
        auto line = nlohmann::json::parse(text.begin() + static_cast<std::ptrdiff_t>(start),
                                          text.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
        start = end + 1;
        if (first && line.contains("id")) {
            out.record = CleanupRecord::fromJson(line);
        } else if (hasKey(line, "gone")) {
            if (auto gone = pathLine(line, "gone")) out.gone.insert_or_assign(gone->first, gone->second);
        } else if (hasKey(line, "going")) {
            if (auto going = pathLine(line, "going")) out.going.insert_or_assign(going->first, going->second);
        } else if (auto entry = CleanupRecord::Moved::fromJson(line)) {
            out.moved.push_back(std::move(*entry));
        }
    }
    return out;
}

bool within(const std::string& path, const std::string& planned) {
    return path == planned || ZovazozErar::Paths::isUnder(path, planned);
}

// The Trash items trashed from one of `planned` (or from inside one, the leftovers of an empty
// project folder) that are there and claimed by no record or journal, the latest per original
// place. A planned path is matched as written and with its folder's links resolved, as the
// Trash's info names it.
std::vector<CleanupRecord::Moved> trashedFrom(const std::vector<std::string>& planned,
                                              const std::set<std::string>& trashes,
                                              const std::set<std::string>& claimed) {
    std::vector<std::pair<std::string, std::string>> places; // as written, as resolved
    for (const auto& path : planned)
        places.emplace_back(path,
                            Files::join(ZovazozErar::Paths::real(Files::parent(path)), ZovazozErar::Paths::name(path)));
    std::map<std::string, Trash::Trashed> newest; // by original as planned
    for (const auto& trash : trashes) {
        for (auto& item : Trash::contents(trash)) {
            if (claimed.contains(item.inTrash)) continue;
            for (const auto& [written, resolved] : places) {
                std::string original;
                if (within(item.original, written)) original = item.original;
                else if (within(item.original, resolved)) original = written + item.original.substr(resolved.size());
                else continue;
                auto [at, added] = newest.try_emplace(original, item);
                if (!added && item.trashed > at->second.trashed) at->second = item;
                break;
            }
        }
    }
    std::vector<CleanupRecord::Moved> out;
    for (const auto& [original, item] : newest) out.push_back({original, item.inTrash});
    return out;
}

// A record whose clean-up was cut short, finished from its journal: what it says went, and
// the one entry the kill may have caught between the Trash taking it and the journal hearing
// of it, looked for in the Trash among the planned paths the journal does not account for.
// Only while no other copy cleans (`open`), so no Trash item of a clean-up still going on is
// taken. Its items, titles and bytes are those of what went; of the moved entries only what the
// Trash still holds stays, for undo.
CleanupRecord finished(CleanupRecord record, const Journal& journal, const std::set<std::string>& claimed) {
    // A path deleted for good just before the kill may not have reached the journal as gone:
    // one it names as going that is missing now went.
    std::map<std::string, int64_t> gone = journal.gone;
    for (const auto& [path, bytes] : journal.going) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) gone.try_emplace(path, bytes);
    }
    std::vector<std::string> planned = record.planned;
    for (const auto& part : record.parts) planned.insert(planned.end(), part.paths.begin(), part.paths.end());
    std::vector<CleanupRecord::Moved> moved = journal.moved;
    if (record.action == RemovalAction::trash) {
        std::set<std::string> trashes{Trash::homeTrash()}, journalled;
        for (const auto& entry : moved) {
            journalled.insert(entry.inTrash);
            trashes.insert(Files::parent(Files::parent(entry.inTrash)));
        }
        std::vector<std::string> unaccounted;
        std::copy_if(planned.begin(), planned.end(), std::back_inserter(unaccounted),
                     [&](const std::string& path) { return !gone.contains(path); });
        // The entry the kill caught may have gone to a trash no journalled entry names: that of
        // a mount of its own (a temp root on a tmpfs, or bind mounted), its first entry there.
        std::set<std::string> parents;
        for (const auto& path : unaccounted)
            if (parents.insert(Files::parent(path)).second)
                if (std::optional<std::string> trash = Trash::folderFor(path)) trashes.insert(*trash);
        // An info file written just before the kill names an item that never reached the Trash:
        // one naming a planned path is ours, whatever zone its date was written in. One the
        // kill caught before anything was written in it names nothing: it is ours when named
        // after a planned path.
        const auto ours = [&planned](const std::string& original) {
            return std::any_of(planned.begin(), planned.end(), [&](const std::string& path) {
                return within(original, path) ||
                       within(original, Files::join(ZovazozErar::Paths::real(Files::parent(path)),
                                                    ZovazozErar::Paths::name(path)));
            });
        };
        std::vector<std::string> names;
        for (const auto& path : planned) names.push_back(ZovazozErar::Paths::name(path));
        for (const auto& trash : trashes) Trash::dropInfoWithoutItem(trash, ours, names);
        std::set<std::string> taken = claimed;
        taken.insert(journalled.begin(), journalled.end());
        std::set<std::string> originals;
        for (const auto& entry : moved) originals.insert(entry.original);
        for (auto& entry : trashedFrom(unaccounted, trashes, taken))
            if (!originals.contains(entry.original)) moved.push_back(std::move(entry));
    }

    record.bytes = 0;
    const auto went = [&](const std::string& path) {
        return gone.contains(path) ||
               std::any_of(moved.begin(), moved.end(), [&](const auto& entry) { return within(entry.original, path); });
    };
    for (const auto& path : planned) {
        if (auto found = gone.find(path); found != gone.end()) {
            record.bytes += found->second;
            continue;
        }
        for (const auto& entry : moved)
            if (within(entry.original, path) && ZovazozErar::Remover::isInTrash(entry))
                record.bytes += ZovazozErar::Remover::sizeOnDisk(entry.inTrash);
    }
    if (!record.parts.empty()) {
        record.items = 0;
        record.titles.clear();
        int64_t codexItems = 0;
        for (const auto& part : record.parts) {
            if (std::none_of(part.paths.begin(), part.paths.end(), went)) continue;
            ++record.items;
            record.titles.push_back(part.title);
            if (part.codex) ++codexItems;
        }
        record.codexItems = codexItems;
    } else if (moved.empty() && gone.empty()) { // a record from before parts were kept
        record.items = 0;
        record.titles.clear();
    }
    record.moved.clear();
    for (auto& entry : moved)
        if (ZovazozErar::Remover::isInTrash(entry)) record.moved.push_back(std::move(entry));
    record.running = false;
    record.planned.clear();
    record.parts.clear();
    return record;
}

// Journals in the history's folder, by record id.
std::map<std::string, std::string> journals(const std::string& path) {
    std::map<std::string, std::string> out;
    for (const auto& name : Files::listFolder(Files::parent(path)).value_or(std::vector<std::string>{})) {
        if (!name.starts_with(journalPrefix) || !name.ends_with(journalSuffix)) continue;
        out[name.substr(journalPrefix.size(), name.size() - journalPrefix.size() - journalSuffix.size())] =
            Files::join(Files::parent(path), name);
    }
    return out;
}

std::string line(const std::string& json) { return json + "\n"; }

} // namespace

CleanupRecord startingRecord(const ZovazozErar::RemovalPlan& plan, RemovalAction action, Instant now) {
    CleanupRecord record{.id = CleanupRecord::newId(),
                         .date = Instant{std::floor(now.seconds)},
                         .action = action,
                         .items = plan.count(),
                         .skipped = plan.skipped,
                         .roots = plan.roots,
                         .running = true};
    int64_t codexItems = 0;
    for (const auto& item : plan.items) {
        const bool codex = item.group == ZovazozErar::Group::codex;
        record.titles.push_back(item.title);
        record.parts.push_back({item.title, item.paths, codex});
        codexItems += codex;
    }
    for (const auto& file : plan.files) {
        record.titles.push_back(file.name);
        record.parts.push_back({file.name, {file.path}, file.isCodex});
        codexItems += file.isCodex;
    }
    record.codexItems = codexItems;
    return record;
}

std::string file(const std::string& supportDir) { return supportDir + "/cleanup-history.json"; }

std::string asideFile(const std::string& path) { return Files::parent(path) + "/cleanup-history-unreadable.txt"; }

Contents read(const std::string& path) {
    auto text = Files::read(path, fileLimit);
    if (!text) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
        return {.error = unreadable(path).value_or("it can’t be read")};
    }
    return decoded(path, std::move(*text));
}

std::vector<CleanupRecord> load(const std::string& path) { return *read(path).records; }

namespace {

// `save`, keeping the very records given as the ones last written.
bool saveShared(const std::string& path, const Records& shared) {
    const std::vector<CleanupRecord>& records = *shared;
    std::string text;
    std::vector<std::pair<size_t, size_t>> spans;
    spans.reserve(records.size());
    {
        std::lock_guard guard(knownLock);
        std::map<std::string_view, size_t> before; // a known record's place, by id
        if (known && known->path == path)
            for (size_t i = 0; i < known->records->size(); ++i) before.emplace((*known->records)[i].id, i);
        // Each record's text, then the file's text made at its full size at once: a long
        // history is copied once, not at every doubling.
        std::vector<std::string> encoded(records.size());
        std::vector<std::string_view> pieces;
        pieces.reserve(records.size());
        size_t size = 2 + records.size();
        for (size_t i = 0; i < records.size(); ++i) {
            auto same = before.find(records[i].id);
            if (same != before.end() && (known->records == shared || (*known->records)[same->second] == records[i])) {
                const auto [offset, length] = known->spans[same->second];
                pieces.push_back(std::string_view(known->text).substr(offset, length));
            } else {
                encoded[i] = records[i].json();
                pieces.push_back(encoded[i]);
            }
            size += pieces.back().size();
        }
        text.reserve(size);
        text += '[';
        for (const auto piece : pieces) {
            if (spans.size()) text += ',';
            spans.emplace_back(text.size(), piece.size());
            text += piece;
        }
    }
    text += ']';
    // The folder is made at the first clean-up, not when the history is looked for.
    if (!Files::makeDirectories(Files::parent(path))) return false;
    if (Files::writeAtomically(path, text)) return false;
    remember(path, std::move(text), std::move(spans), shared);
    return true;
}

} // namespace

bool save(const std::string& path, const std::vector<CleanupRecord>& records) {
    return saveShared(path, std::make_shared<const std::vector<CleanupRecord>>(records));
}

Opened open(const std::string& path) {
    if (!Files::exists(Files::parent(path))) return {}; // no clean-up yet on this account
    {
        // Most starts find nothing to finish (no journal, or only those of clean-ups going on
        // now): the lock is held only while the file is read, so that a clean-up saving
        // meanwhile never waits for a long history to be decoded.
        std::optional<std::string> text;
        bool cutShort = false;
        {
            auto lock = Files::LockedFile::open(lockFile(path));
            text = Files::read(path, fileLimit);
            for (const auto& [id, journal] : journals(path))
                cutShort = cutShort || Files::LockedFile::open(journal, false).has_value();
        }
        if (text && !cutShort) {
            Contents contents = decoded(path, std::move(*text));
            if (contents.unreadable == 0 && std::none_of(contents.records->begin(), contents.records->end(),
                                                         [](const auto& record) { return record.running; }))
                return {.records = std::move(contents.records)};
        }
    }
    auto lock = Files::LockedFile::open(lockFile(path));
    bool keptAside = false;
    std::optional<std::string> error;
    auto readable = readKeepingAside(path, keptAside, &error);
    if (!readable) return {.records = error ? noRecords() : read(path).records, .error = error};
    // A copy to finish records in: a start finds something to finish only after a clean-up was
    // cut short.
    auto records = std::make_shared<std::vector<CleanupRecord>>(**readable);

    // Clean-ups cut short: records left running in the file by an earlier version, and
    // journals whose record never reached it.
    std::map<std::string, std::string> cutShort = journals(path);
    for (const auto& record : *records)
        if (record.running) cutShort.try_emplace(record.id, journalOf(path, record.id));
    // Every journal is looked at before any is finished: one another copy holds is a clean-up
    // going on now, whose Trash items may not have reached its journal yet. While one does, the
    // journals cut short wait for a later start, so none of them takes what another copy moved.
    std::map<std::string, Files::LockedFile> free;
    bool anotherCleans = false;
    for (const auto& [id, journal] : cutShort) {
        if (auto lockHeld = Files::LockedFile::open(journal, false)) free.emplace(id, std::move(*lockHeld));
        else anotherCleans = anotherCleans || Files::exists(journal);
    }
    std::set<std::string> claimed;
    for (const auto& record : *records)
        for (const auto& entry : record.moved) claimed.insert(entry.inTrash);
    std::map<std::string, Journal> read;
    for (const auto& [id, journal] : cutShort) {
        read[id] = readJournal(journal);
        for (const auto& entry : read[id].moved) claimed.insert(entry.inTrash);
    }
    std::vector<std::pair<std::string, Files::LockedFile>> held;
    bool changed = keptAside;
    for (auto& [id, lockHeld] : free) {
        const std::string& journal = cutShort.at(id);
        auto inFile = std::find_if(records->begin(), records->end(), [&](const auto& each) { return each.id == id; });
        if (inFile != records->end() && !inFile->running) { // finished; only the journal was left
            held.emplace_back(journal, std::move(lockHeld));
            continue;
        }
        if (anotherCleans) continue;
        const std::optional<CleanupRecord> base = inFile != records->end() ? std::optional(*inFile) : read[id].record;
        if (!base) continue; // nothing tells what it was; left as it is
        CleanupRecord done = finished(*base, read[id], claimed);
        for (const auto& entry : done.moved) claimed.insert(entry.inTrash);
        if (done.items == 0) {
            // Cut short before anything went: there is no clean-up to tell of.
            if (inFile != records->end()) records->erase(inFile);
        } else if (inFile != records->end()) {
            *inFile = std::move(done);
        } else {
            auto older = std::find_if(records->begin(), records->end(),
                                      [&](const auto& each) { return each.date.seconds < done.date.seconds; });
            records->insert(older, std::move(done));
        }
        held.emplace_back(journal, std::move(lockHeld));
        changed = true;
    }
    if (changed && saveShared(path, records))
        for (const auto& [journal, lockHeld] : held) ::unlink(journal.c_str());
    return {.records = std::move(records)};
}

Merged merge(const std::string& path, std::vector<CleanupRecord> merged, size_t cap) {
    const auto unsaved = [&merged] {
        return Merged{.records = std::make_shared<const std::vector<CleanupRecord>>(std::move(merged))};
    };
    if (!Files::makeDirectories(Files::parent(path))) return unsaved();
    auto lock = Files::LockedFile::open(lockFile(path));
    if (!lock) return unsaved();
    bool keptAside = false;
    auto onDisk = readKeepingAside(path, keptAside);
    if (!onDisk) return unsaved(); // the file could not be read, or its unreadable text not kept: it stays as it is
    // Only what differs is copied from the disk's records: they are shared with other readers.
    for (const auto& disk : **onDisk) {
        auto same = std::find_if(merged.begin(), merged.end(), [&](const auto& each) { return each.id == disk.id; });
        if (same == merged.end()) {
            auto older = std::find_if(merged.begin(), merged.end(),
                                      [&](const auto& each) { return each.date.seconds < disk.date.seconds; });
            merged.insert(older, disk);
            continue;
        }
        const bool restored = same->restored || disk.restored;
        if (same->running && !disk.running) *same = disk;
        same->restored = restored;
    }
    if (merged.size() > cap) merged.resize(cap);
    Merged out{.records = std::make_shared<const std::vector<CleanupRecord>>(std::move(merged))};
    out.saved = saveShared(path, out.records);
    return out;
}

std::map<std::string, int> stillInTrash(const std::vector<CleanupRecord>& records) {
    // Each trash folder's names, listed once, and looked up without a copy of each entry's name.
    std::map<std::string, std::vector<std::string>, std::less<>> names;
    std::map<std::string, std::unordered_set<std::string_view>, std::less<>> listed;
    std::map<std::string, int> out;
    for (const auto& record : records) {
        if (record.action != RemovalAction::trash) continue;
        int& count = out[record.id];
        for (const auto& entry : record.moved) {
            const size_t slash = entry.inTrash.rfind('/');
            if (slash == std::string::npos) continue;
            const std::string_view files = std::string_view(entry.inTrash).substr(0, slash);
            if (!files.ends_with("/files")) continue;
            const std::string_view trash = files.substr(0, files.size() - 6);
            auto found = listed.find(trash);
            if (found == listed.end()) {
                const auto& list = names.emplace(trash, Trash::listedNames(std::string(trash))).first->second;
                found = listed.emplace(trash, std::unordered_set<std::string_view>(list.begin(), list.end())).first;
            }
            if (found->second.contains(std::string_view(entry.inTrash).substr(slash + 1))) ++count;
        }
    }
    return out;
}

Running::Running(const std::string& path, const CleanupRecord& record) : journal_(journalOf(path, record.id)) {
    // The folder first: on an account's first clean-up it is not there yet.
    if (!Files::makeDirectories(Files::parent(path))) {
        error_ = "its folder can’t be made: " + lastError();
        return;
    }
    if (auto why = unreadable(path)) {
        error_ = "the history file can’t be read: " + *why;
        return;
    }
    // Written and locked under another name, then renamed: a copy starting meanwhile sees
    // the journal only whole and held.
    const std::string making = Files::parent(path) + "/.cleanup-" + record.id + ".making";
    if (auto opened = Files::LockedFile::open(making)) lock_.emplace(std::move(*opened));
    if (!lock_ || !lock_->append(line(record.json())) || ::rename(making.c_str(), journal_.c_str()) != 0) {
        error_ = "its journal can’t be written: " + lastError();
        lock_.reset();
        ::unlink(making.c_str());
    }
}

void Running::add(const CleanupRecord::Moved& entry) {
    if (!lock_) return;
    StoredJson::Writer out;
    entry.write(out);
    lock_->append(line(out.take()));
}

void Running::journalPath(const char* key, const std::string& path, int64_t bytes) {
    if (!lock_) return;
    StoredJson::Writer out;
    out.beginObject().field(key, Files::percentEncoded(path)).field("bytes", static_cast<long long>(bytes));
    out.endObject();
    lock_->append(line(out.take()));
}

void Running::removed(const std::string& path, int64_t bytes) { journalPath("gone", path, bytes); }

void Running::going(const std::string& path, int64_t bytes) { journalPath("going", path, bytes); }

void Running::done() {
    ::unlink(journal_.c_str());
    lock_.reset();
}

} // namespace CleanupHistory
