// The storage model's check requests, not-in-use marks and the Files screen's shortcuts.

#include "Storage/StorageModel.h"

#include "ZovazozErar/Paths.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

using namespace ZovazozErar;

// Without ids, the request covers the scan's items at review level, largest first; items of equal
// size keep the scan's order. Given ids are used as they come. An empty list, or no scan to choose
// from, makes no request.
void StorageModel::check(std::optional<std::vector<std::string>> ids) {
    std::vector<std::string> list;
    if (ids) {
        list = std::move(*ids);
    } else if (scan_) {
        std::vector<const Item*> review;
        for (const auto& item : scan_->items)
            if (item.level == Level::review) review.push_back(&item);
        std::stable_sort(review.begin(), review.end(),
                         [](const Item* a, const Item* b) { return a->bytes > b->bytes; });
        for (const Item* item : review) list.push_back(item->id);
    }
    if (list.empty()) return;
    setChecking(CheckRequest{CleanupRecord::newId(), std::move(list)});
}

void StorageModel::checkItem(QObject* receiver, const Item& item, std::function<void(CheckReport)> done) {
    // The scan's files are taken when the check starts: a check that waited through a rescan
    // sees the new one.
    const CheckRunner run = checks_.runner([this] { return scan_ ? scan_->files : std::vector<FileEntry>{}; });
    run(receiver, item, std::move(done));
}

// Marks each open session of the project until one shared end time, replacing any earlier mark,
// then rescans. A timer left from an earlier marking does no harm: expireNotInUse drops only marks
// that have ended by then.
void StorageModel::markNotInUse(const Project& project) {
    const Instant until{services_.now().seconds + notInUseSeconds};
    std::map<std::string, Instant> marks = notInUseUntil_;
    for (const auto& id : project.openSessions) marks[id] = until;
    setNotInUseUntil(std::move(marks));
    scanNow();
    // Bound to the model: it never fires once the model is gone.
    QTimer::singleShot(std::chrono::milliseconds(static_cast<int64_t>(expiryCheckSeconds * 1000)), this,
                       &StorageModel::expireNotInUse);
}

void StorageModel::checkAgain(const Project& project) {
    std::map<std::string, Instant> marks = notInUseUntil_;
    for (const auto& id : project.openSessions) marks.erase(id);
    setNotInUseUntil(std::move(marks));
    scanNow();
}

// Gives a time only while every open session has a live mark, and then the earliest end, since
// from that moment the project is no longer fully marked. With marks ending at 100 and 160, the
// answer at 90 is 100; at 100 it is none, because a mark must end strictly later than now.
std::optional<Instant> StorageModel::notInUseUntil(const Project& project) const {
    if (project.openSessions.empty()) return std::nullopt;
    const Instant now = services_.now();
    std::optional<Instant> earliest;
    for (const auto& id : project.openSessions) {
        auto mark = notInUseUntil_.find(id);
        if (mark == notInUseUntil_.end() || !(mark->second > now)) return std::nullopt;
        if (!earliest || mark->second < *earliest) earliest = mark->second;
    }
    return earliest;
}

void StorageModel::expireNotInUse() {
    const Instant now = services_.now();
    std::map<std::string, Instant> kept;
    for (const auto& [id, until] : notInUseUntil_)
        if (until > now) kept.emplace(id, until);
    // `kept` is drawn from the current marks, so equal sizes mean nothing expired and no rescan is
    // needed.
    if (kept.size() == notInUseUntil_.size()) return;
    setNotInUseUntil(std::move(kept));
    scanNow();
}

// Each scanned file comes out at most once, in scan order, even when several of the paths cover
// it.
std::vector<FileEntry> StorageModel::files(const std::vector<std::string>& paths) const {
    std::vector<FileEntry> out;
    if (!scan_ || paths.empty()) return out;
    for (const auto& file : scan_->files) {
        if (std::any_of(paths.begin(), paths.end(),
                        [&](const std::string& path) { return Paths::isUnder(file.path, path); }))
            out.push_back(file);
    }
    return out;
}

void StorageModel::showFiles(const std::vector<std::string>& paths) {
    std::set<std::string> projects, sources;
    for (const auto& file : files(paths)) {
        if (file.project) projects.insert(*file.project);
        sources.insert(file.source);
    }
    // Filters left from earlier use could hide the wanted files, so all are reset. Project and
    // source are narrowed only when the files name exactly one: projects a and b leave that filter
    // off.
    setKindFilter(KindFilter::all);
    setStatusFilter(StatusFilter::any);
    setOlderThanDays(0);
    setProjectFilter(projects.size() == 1 ? std::optional(*projects.begin()) : std::nullopt);
    setSourceFilter(sources.size() == 1 ? std::optional(*sources.begin()) : std::nullopt);
    setSection(StorageSection::files);
}

void StorageModel::showFilesOfProject(const std::string& project) {
    setKindFilter(KindFilter::all);
    setStatusFilter(StatusFilter::any);
    setOlderThanDays(0);
    setProjectFilter(project);
    setSourceFilter(std::nullopt);
    setSection(StorageSection::files);
}
