#include "Storage/CleanupHistory.h"

#include "Platform/Trash.h"
#include "Support/JsonNesting.h"
#include "ZovazozErar/Paths.h"
#include "ZovazozErar/Remover.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <set>

using ZovazozErar::CleanupRecord;

namespace CleanupHistory {

namespace {

// 100 records that each name thousands of trashed paths stay well below this.
constexpr size_t fileLimit = 256 * 1024 * 1024;

// The one date form the file holds: "2026-12-14T15:04:05Z".
bool isWholeSecondUtc(const nlohmann::json& record) {
    auto date = record.find("date");
    if (date == record.end() || !date->is_string()) return false;
    const auto& text = date->get_ref<const std::string&>();
    return text.size() == 20 && text.back() == 'Z';
}

// The lock every copy of the app takes before it reads the file to change it.
std::string lockFile(const std::string& path) { return Files::parent(path) + "/cleanup-history.lock"; }

std::string journalOf(const std::string& path, const std::string& id) {
    return Files::parent(path) + "/cleanup-" + id + ".journal";
}

// The file's readable records, its unreadable text appended to the aside file first; none
// when that text could not be kept, and then the file is not to be written. `keptAside` tells
// whether there was any, so the file is to be written without it.
std::optional<std::vector<CleanupRecord>> readKeepingAside(const std::string& path, bool& keptAside) {
    Contents contents = read(path);
    keptAside = contents.unreadable > 0;
    if (!keptAside) return std::move(contents.records);
    std::string aside = Files::read(asideFile(path), fileLimit).value_or("");
    aside.append(contents.text).append("\n");
    if (Files::writeAtomically(asideFile(path), aside, 0600)) return std::nullopt;
    return std::move(contents.records);
}

std::vector<CleanupRecord::Moved> journalEntries(const std::string& journal) {
    std::vector<CleanupRecord::Moved> out;
    const std::string text = Files::read(journal, fileLimit).value_or("");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) break; // a line cut short by the kill
        auto line = nlohmann::json::parse(text.begin() + static_cast<std::ptrdiff_t>(start),
                                          text.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
        if (auto entry = CleanupRecord::Moved::fromJson(line)) out.push_back(std::move(*entry));
        start = end + 1;
    }
    return out;
}

// A record whose clean-up was cut short, finished from its journal and from what the Trash
// holds of its planned paths since it began (the entry being moved when it stopped may have
// reached the Trash without reaching the journal). Only what the Trash still holds stays.
CleanupRecord finished(const std::string& path, CleanupRecord record) {
    std::vector<CleanupRecord::Moved> moved = journalEntries(journalOf(path, record.id));
    std::set<std::string> wanted(record.planned.begin(), record.planned.end());
    std::set<std::string> trashes{Trash::homeTrash()};
    for (const auto& entry : moved) {
        wanted.erase(entry.original);
        trashes.insert(Files::parent(Files::parent(entry.inTrash)));
    }
    // An info file written just before the kill names an item that never reached the Trash.
    const auto planned = [&record](const std::string& original) {
        return std::any_of(record.planned.begin(), record.planned.end(), [&](const std::string& path) {
            return ZovazozErar::Paths::isUnder(original, path) ||
                   ZovazozErar::Paths::isUnder(original, Files::join(ZovazozErar::Paths::real(Files::parent(path)),
                                                                     ZovazozErar::Paths::name(path)));
        });
    };
    for (const auto& trash : trashes)
        Trash::dropInfoWithoutItem(trash, planned, static_cast<std::time_t>(record.date.seconds) - 1);
    if (!wanted.empty()) {
        const auto began = static_cast<std::time_t>(record.date.seconds) - 1;
        for (const auto& trash : trashes)
            for (const auto& item : Trash::contents(trash))
                if (item.deleted >= began && wanted.erase(item.original) > 0)
                    moved.push_back({item.original, item.inTrash});
    }
    record.moved.clear();
    record.bytes = 0;
    for (auto& entry : moved) {
        if (!ZovazozErar::Remover::isInTrash(entry)) continue;
        record.bytes += ZovazozErar::Remover::sizeOnDisk(entry.inTrash);
        record.moved.push_back(std::move(entry));
    }
    if (record.moved.empty()) {
        record.items = 0;
        record.titles.clear();
    }
    record.running = false;
    record.planned.clear();
    return record;
}

} // namespace

std::string file(const std::string& supportDir) { return supportDir + "/cleanup-history.json"; }

std::string asideFile(const std::string& path) { return Files::parent(path) + "/cleanup-history-unreadable.txt"; }

Contents read(const std::string& path) {
    auto text = Files::read(path, fileLimit);
    if (!text || text->empty()) return {};
    Contents out{.text = *text};
    auto parsed = JsonNesting::deeperThan(*text) ? nlohmann::json() : nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) {
        out.unreadable = 1;
        return out;
    }
    out.records.reserve(parsed.size());
    for (const auto& object : parsed) {
        auto record = CleanupRecord::fromJson(object);
        if (record && isWholeSecondUtc(object)) out.records.push_back(std::move(*record));
        else ++out.unreadable;
    }
    return out;
}

std::vector<CleanupRecord> load(const std::string& path) { return read(path).records; }

bool save(const std::string& path, const std::vector<CleanupRecord>& records) {
    std::string text = "[";
    for (size_t i = 0; i < records.size(); ++i) {
        if (i) text += ',';
        text += records[i].json();
    }
    text += ']';
    // The folder is made at the first clean-up, not when the history is looked for.
    if (!Files::makeDirectories(Files::parent(path))) return false;
    return !Files::writeAtomically(path, text);
}

std::vector<CleanupRecord> open(const std::string& path) {
    auto lock = Files::LockedFile::open(lockFile(path));
    bool keptAside = false;
    auto records = readKeepingAside(path, keptAside);
    if (!records) return load(path);
    std::vector<std::pair<std::string, Files::LockedFile>> journals;
    for (auto& record : *records) {
        if (!record.running) continue;
        const std::string journal = journalOf(path, record.id);
        auto held = Files::LockedFile::open(journal, false);
        if (!held) continue; // another copy is carrying it out now
        record = finished(path, std::move(record));
        journals.emplace_back(journal, std::move(*held));
    }
    if ((keptAside || !journals.empty()) && save(path, *records))
        for (const auto& [journal, held] : journals) ::unlink(journal.c_str());
    return std::move(*records);
}

std::vector<CleanupRecord> merge(const std::string& path, const std::vector<CleanupRecord>& records, size_t cap) {
    auto lock = Files::LockedFile::open(lockFile(path));
    std::vector<CleanupRecord> merged = records;
    bool keptAside = false;
    auto onDisk = readKeepingAside(path, keptAside);
    if (!onDisk) return merged; // unreadable text that could not be kept aside: the file stays as it is
    for (auto& disk : *onDisk) {
        auto same = std::find_if(merged.begin(), merged.end(), [&](const auto& each) { return each.id == disk.id; });
        if (same == merged.end()) {
            auto older = std::find_if(merged.begin(), merged.end(),
                                      [&](const auto& each) { return each.date.seconds < disk.date.seconds; });
            merged.insert(older, std::move(disk));
            continue;
        }
        const bool restored = same->restored || disk.restored;
        if (same->running && !disk.running) *same = std::move(disk);
        same->restored = restored;
    }
    if (merged.size() > cap) merged.resize(cap);
    save(path, merged);
    return merged;
}

Running::Running(const std::string& path, const CleanupRecord& record)
    : journal_(journalOf(path, record.id)), lock_(Files::LockedFile::open(journal_)) {
    merge(path, {record}, maxRecords);
}

void Running::add(const CleanupRecord::Moved& entry) {
    if (!lock_) return;
    StoredJson::Writer out;
    entry.write(out);
    lock_->append(out.take() + "\n");
}

void Running::done() {
    ::unlink(journal_.c_str());
    lock_.reset();
}

} // namespace CleanupHistory
