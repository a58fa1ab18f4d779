// The clean-up side of the storage model: requests, the removal on its own executor, the
// result record and message, undo, and the history file.

#include "Storage/StorageModel.h"

#include "Storage/CleanupHistory.h"

#include "ZovazozErar/Format.h"
#include "ZovazozErar/LiveSessions.h"
#include "ZovazozErar/Paths.h"

#include "Platform/Files.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

using namespace ZovazozErar;

namespace {

// Why a clean-up left something where it was, as the message says it.
std::string reasonText(Remover::Held why) {
    switch (why) {
    case Remover::Held::inUse: return "in use now";
    case Remover::Held::changed: return "changed since you looked";
    case Remover::Held::protectedPath: return "protected";
    }
    return {};
}

// What a clean-up that removed nothing held back, and why: the one entry by name, or the
// count for each reason, e.g. "web: in use now" or "2 items in use now · 1 item changed since
// you looked".
std::string heldBack(const RemovalPlan& plan, const Remover::Result& result) {
    std::vector<std::pair<std::string, std::vector<std::string>>> entries; // title, paths
    for (const auto& item : plan.items) entries.emplace_back(item.title, item.paths);
    for (const auto& file : plan.files) entries.emplace_back(file.name, std::vector{file.path});
    std::map<Remover::Held, int64_t> counts;
    std::string only;
    Remover::Held onlyWhy = Remover::Held::inUse;
    for (const auto& [title, paths] : entries) {
        for (size_t i = 0; i < result.held.size(); ++i) {
            const std::string& held = result.held[i];
            if (std::none_of(paths.begin(), paths.end(),
                             [&](const std::string& path) { return Paths::isUnder(path, held); }))
                continue;
            ++counts[result.heldWhy[i]];
            only = title;
            onlyWhy = result.heldWhy[i];
            break;
        }
    }
    if (entries.size() == 1 && !only.empty()) return only + ": " + reasonText(onlyWhy);
    std::string out;
    for (const auto& [why, count] : counts) {
        if (!out.empty()) out += " · ";
        out += Format::count(count, "item") + " " + reasonText(why);
    }
    return out;
}

// The record of a clean-up about to start: everything the plan names, nothing removed yet.
CleanupRecord startingRecord(const RemovalPlan& plan, RemovalAction action, Instant now) {
    CleanupRecord record{.id = CleanupRecord::newId(),
                         .date = Instant{std::floor(now.seconds)},
                         .action = action,
                         .items = plan.count(),
                         .skipped = plan.skipped,
                         .running = true,
                         .planned = plan.paths};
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
    return record;
}

} // namespace

void StorageModel::requestCleanup(std::set<std::string> items, std::set<std::string> files) {
    setCleanup(CleanupRequest{CleanupRecord::newId(), std::move(items), std::move(files)});
}

std::optional<RemovalPlan> StorageModel::plan(const CleanupRequest& request) const {
    if (!scan_) return std::nullopt;
    return RemovalPlan::make(*scan_, request.itemIDs, request.filePaths, !request.filePaths.empty());
}

std::vector<PlanMemory> StorageModel::memories(const RemovalPlan& plan) const {
    return memoriesOf(plan, memoryFolders_);
}

StorageModel::MemoryFolders StorageModel::readMemoryFolders(const std::vector<Item>& items) {
    MemoryFolders out;
    for (const Item& item : items) {
        if (item.category != Category::memoryOnlyProjects) continue;
        for (const std::string& path : item.paths) {
            std::vector<std::string> names = Files::listFolder(path + "/memory").value_or(std::vector<std::string>{});
            std::erase(names, ".DS_Store");
            // The index lists the memories; counting it too would say one more than the project row.
            std::erase(names, memoryIndex);
            std::sort(names.begin(), names.end());
            out[path] = std::move(names);
        }
    }
    return out;
}

std::vector<PlanMemory> StorageModel::memoriesOf(const RemovalPlan& plan, const MemoryFolders& folders) {
    std::vector<PlanMemory> out;
    for (const Item& item : plan.items) {
        if (item.category != Category::memoryOnlyProjects) continue;
        for (const std::string& path : item.paths) {
            auto found = folders.find(path);
            if (found == folders.end()) continue;
            for (const std::string& name : found->second) out.push_back({item.title, name});
        }
    }
    return out;
}

void StorageModel::perform(const CleanupRequest& request, RemovalAction action, const std::string& acknowledged) {
    if (refusedInDemo("Nothing was removed")) {
        setCleanup(std::nullopt);
        return;
    }
    auto planned = plan(request);
    if (!planned || isCleaning_) return;
    if (planned->fingerprint() != acknowledged) {
        setLastMessage(
            "Nothing was removed: what this clean-up would remove changed since you looked. Check the "
            "list again.");
        return;
    }
    setIsCleaning(true);

    // The record is kept before anything is removed, so a clean-up cut short still has one.
    const bool allowOpenFiles = !request.filePaths.empty();
    const CleanupRecord running = startingRecord(*planned, action, services_.now());
    const bool codex = codexEnabled_;
    const std::set<std::string> setAside = notInUse();
    const std::set<std::string> codexOpen = codexOpen_;
    const Services services = services_;
    const std::string historyFile = historyFile_;
    cleanups_.run(
        this,
        [=, plan = *planned] {
            Locations locations = services.locations(codex);
            bool appRuns = services.isDesktopAppRunning && services.isDesktopAppRunning();
            auto journal = std::make_shared<CleanupHistory::Running>(historyFile, running);
            Remover::Result result =
                Remover::removeNow(plan, action, locations, appRuns, setAside, codexOpen, allowOpenFiles,
                                   [&](const CleanupRecord::Moved& entry) { journal->add(entry); });
            return std::pair(std::move(result), journal);
        },
        [request, plan = *planned, action, id = running.id](
            StorageModel& model, std::pair<Remover::Result, std::shared_ptr<CleanupHistory::Running>> outcome) {
            model.finishCleanup(request, plan, action, outcome.first, id);
            outcome.second->done();
        });
}

void StorageModel::finishCleanup(const CleanupRequest& request, const RemovalPlan& plan, RemovalAction action,
                                 const Remover::Result& result, const std::string& id) {
    // The record tells what really went: the entries with a path removed, and the space their
    // removed paths took on disk.
    const auto went = [&result](const std::string& path) {
        return std::any_of(result.removed.begin(), result.removed.end(),
                           [&](const std::string& removed) { return Paths::isUnder(path, removed); });
    };
    CleanupRecord record{.id = id,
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
    saveHistory(CleanupHistory::maxRecords);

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
    if (result.removed.empty() && result.failed.empty() && !result.held.empty()) {
        // Everything stayed: say what and why rather than "Moved 0 items".
        const std::string why = heldBack(plan, result);
        setLastMessage("Nothing was removed · " + why);
        post("Nothing was removed", why);
    } else {
        setLastMessage(message);
        post(head, trashed ? size + ". Undo from History, or put them back from the Trash." : size);
    }
    scanNow();
}

void StorageModel::undo(const CleanupRecord& record) {
    if (refusedInDemo("Nothing was put back")) return;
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
        saveHistory(std::max(CleanupHistory::maxRecords, history_.size()));
    }
    setLastMessage("Put back " + Format::count(putBack, "item"));
    readTrash();
    scanNow();
}

int StorageModel::inTrash(const std::string& recordID) const {
    auto found = inTrash_.find(recordID);
    return found == inTrash_.end() ? 0 : found->second;
}

void StorageModel::readTrash() {
    std::vector<std::pair<std::string, std::vector<CleanupRecord::Moved>>> trashed;
    for (const CleanupRecord& record : history_)
        if (record.action == RemovalAction::trash) trashed.emplace_back(record.id, record.moved);
    // One lstat a moved path: up to the whole history's, so never on the GUI thread.
    cleanups_.run(
        this,
        [trashed = std::move(trashed)] {
            std::map<std::string, int> counts;
            for (const auto& [id, moved] : trashed) counts[id] = Remover::stillInTrash(moved);
            return counts;
        },
        [](StorageModel& model, std::map<std::string, int> counts) { model.setInTrash(std::move(counts)); });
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

void StorageModel::saveHistory(size_t cap) {
    // Merged with the file under its lock: another copy of the app may have saved meanwhile.
    history_ = CleanupHistory::merge(historyFile_, history_, cap);
    emit historyChanged();
    readTrash();
}
