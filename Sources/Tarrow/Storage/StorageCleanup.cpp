// The clean-up side of the storage model: requests, the removal on its own executor, the
// result record and message, undo, and the history file.

#include "Storage/StorageModel.h"

#include "Storage/CleanupHistory.h"

#include "ZovazozErar/Format.h"
#include "ZovazozErar/LiveSessions.h"

#include <algorithm>
#include <cmath>

using namespace ZovazozErar;

void StorageModel::requestCleanup(std::set<std::string> items, std::set<std::string> files) {
    setCleanup(CleanupRequest{CleanupRecord::newId(), std::move(items), std::move(files)});
}

std::optional<RemovalPlan> StorageModel::plan(const CleanupRequest& request) const {
    if (!scan_) return std::nullopt;
    return RemovalPlan::make(*scan_, request.itemIDs, request.filePaths, !request.filePaths.empty());
}

void StorageModel::perform(const CleanupRequest& request, RemovalAction action) {
    auto planned = plan(request);
    if (!planned || isCleaning_) return;
    setIsCleaning(true);

    const bool codex = codexEnabled_;
    const std::set<std::string> setAside = notInUse();
    const std::set<std::string> codexOpen = codexOpen_;
    const Services services = services_;
    cleanups_.run(
        this,
        [=, plan = *planned] {
            Locations locations = services.locations(codex);
            bool appRuns = services.isDesktopAppRunning && services.isDesktopAppRunning();
            LiveSessions live = LiveSessions::load(locations.configDir, appRuns, setAside);
            live.codexIDs = codexOpen;
            return Remover::remove(plan, action, live, locations.configDir, locations.codexHome,
                                   !request.filePaths.empty());
        },
        [request, plan = *planned, action](StorageModel& model, Remover::Result result) {
            model.finishCleanup(request, plan, action, result);
        });
}

void StorageModel::finishCleanup(const CleanupRequest& request, const RemovalPlan& plan, RemovalAction action,
                                 const Remover::Result& result) {
    const double share =
        plan.paths.empty() ? 0.0 : static_cast<double>(result.removed.size()) / static_cast<double>(plan.paths.size());
    CleanupRecord record{.id = CleanupRecord::newId(),
                         .date = Instant{std::floor(services_.now().seconds)},
                         .action = action,
                         .items = plan.count(),
                         .bytes = static_cast<int64_t>(static_cast<double>(plan.bytes) * share),
                         .failed = static_cast<int64_t>(result.failed.size()),
                         .skipped = plan.skipped + static_cast<int64_t>(result.held.size()),
                         .moved = result.moved};
    int64_t codexItems = 0;
    for (const auto& item : plan.items) {
        record.titles.push_back(item.title);
        if (item.group == Group::codex) ++codexItems;
    }
    for (const auto& file : plan.files) {
        record.titles.push_back(file.name);
        if (file.isCodex) ++codexItems;
    }
    record.codexItems = codexItems;

    history_.insert(history_.begin(), record);
    if (history_.size() > CleanupHistory::maxRecords) history_.resize(CleanupHistory::maxRecords);
    emit historyChanged();
    saveHistory();

    std::set<std::string> items = selectedItems_;
    for (const auto& id : request.itemIDs) items.erase(id);
    setSelectedItems(std::move(items));
    std::set<std::string> files = selectedFiles_;
    for (const auto& path : request.filePaths) files.erase(path);
    setSelectedFiles(std::move(files));

    setIsCleaning(false);
    setCleanup(std::nullopt);

    const std::string count = Format::count(record.items, "item");
    const std::string size = Format::bytes(record.bytes);
    const bool trashed = action == RemovalAction::trash;
    const std::string head = trashed ? "Moved " + count + " to the Trash" : "Permanently deleted " + count;
    std::string message = head + " · " + size;
    if (record.failed > 0) message += " · " + std::to_string(record.failed) + " couldn’t be removed";
    setLastMessage(message);
    post(head, trashed ? size + ". Undo from History, or put them back from the Trash." : size);
    scanNow();
}

void StorageModel::undo(const CleanupRecord& record) {
    // Back only inside the folders a clean-up may touch: the standard ones and, once a scan
    // has run, its project folders too.
    std::vector<std::string> roots = services_.locations(codexEnabled_).roots();
    if (scan_) roots.insert(roots.end(), scan_->roots.begin(), scan_->roots.end());
    const int count = Remover::restore(record.moved, roots);
    auto found =
        std::find_if(history_.begin(), history_.end(), [&](const CleanupRecord& kept) { return kept.id == record.id; });
    if (found != history_.end()) {
        found->restored = true;
        emit historyChanged();
        saveHistory();
    }
    setLastMessage("Put back " + Format::count(count, "item"));
    scanNow();
}

std::vector<CleanupRecord> StorageModel::shownHistory() const {
    std::vector<CleanupRecord> out;
    for (const auto& record : history_) {
        const int64_t codexItems = record.codexItems.value_or(0);
        bool shown = assistantFilter_ == AssistantFilter::all ||
                     (assistantFilter_ == AssistantFilter::claude && codexItems < record.items) ||
                     (assistantFilter_ == AssistantFilter::codex && codexItems > 0);
        if (shown) out.push_back(record);
    }
    return out;
}

void StorageModel::saveHistory() { CleanupHistory::save(historyFile_, history_); }
