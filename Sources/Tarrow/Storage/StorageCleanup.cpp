// The clean-up side of the storage model: requests, the removal on its own executor, the
// result record and message, undo, and the history file.

#include "Storage/StorageModel.h"

#include "Storage/CleanupHistory.h"

#include "ZovazozErar/Format.h"
#include "ZovazozErar/LiveSessions.h"
#include "ZovazozErar/Paths.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace ZovazozErar;

void StorageModel::requestCleanup(std::set<std::string> items, std::set<std::string> files) {
    setCleanup(CleanupRequest{CleanupRecord::newId(), std::move(items), std::move(files)});
}

std::optional<RemovalPlan> StorageModel::plan(const CleanupRequest& request) const {
    if (!scan_) return std::nullopt;
    return RemovalPlan::make(*scan_, request.itemIDs, request.filePaths, !request.filePaths.empty());
}

void StorageModel::perform(const CleanupRequest& request, RemovalAction action, const std::string& acknowledged) {
    auto planned = plan(request);
    if (!planned || isCleaning_) return;
    if (planned->fingerprint() != acknowledged) {
        setLastMessage(
            "Nothing was removed: what this clean-up would remove changed since you looked. Check the "
            "list again.");
        return;
    }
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
    // The record tells what really went: the entries with a path removed, and the space their
    // removed paths took on disk.
    const auto went = [&result](const std::string& path) {
        return std::any_of(result.removed.begin(), result.removed.end(),
                           [&](const std::string& removed) { return Paths::isUnder(path, removed); });
    };
    CleanupRecord record{.id = CleanupRecord::newId(),
                         .date = Instant{std::floor(services_.now().seconds)},
                         .action = action,
                         .bytes = result.bytes,
                         .failed = static_cast<int64_t>(result.failed.size()),
                         .skipped = plan.skipped + static_cast<int64_t>(result.held.size()),
                         .moved = result.moved};
    int64_t codexItems = 0;
    for (const auto& item : plan.items) {
        if (!std::any_of(item.paths.begin(), item.paths.end(), went)) continue;
        ++record.items;
        record.titles.push_back(item.title);
        if (item.group == Group::codex) ++codexItems;
    }
    for (const auto& file : plan.files) {
        if (!went(file.path)) continue;
        ++record.items;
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
    if (isCleaning_) {
        setLastMessage("Wait for the clean-up to finish, then undo it.");
        return;
    }
    setIsCleaning(true);
    const bool codex = codexEnabled_;
    const Services services = services_;
    const std::vector<std::string> scanRoots = scan_ ? scan_->roots : std::vector<std::string>{};
    cleanups_.run(
        this,
        [=, moved = record.moved] {
            // Back only inside the folders a clean-up may touch: the standard ones and, once a
            // scan has run, its project folders too.
            std::vector<std::string> roots = services.locations(codex).roots();
            roots.insert(roots.end(), scanRoots.begin(), scanRoots.end());
            const int putBack = Remover::restore(moved, roots);
            return std::pair(putBack, Remover::stillInTrash(moved));
        },
        [id = record.id](StorageModel& model, std::pair<int, int> outcome) {
            model.finishUndo(id, outcome.first, outcome.second);
        });
}

void StorageModel::finishUndo(const std::string& id, int putBack, int stillInTrash) {
    setIsCleaning(false);
    // Put back only when something came back and nothing is left behind: while copies remain
    // in the Trash the history keeps offering them.
    auto found =
        std::find_if(history_.begin(), history_.end(), [&](const CleanupRecord& kept) { return kept.id == id; });
    if (found != history_.end() && !found->restored && putBack > 0 && stillInTrash == 0) {
        found->restored = true;
        emit historyChanged();
        saveHistory();
    }
    setLastMessage("Put back " + Format::count(putBack, "item"));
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
