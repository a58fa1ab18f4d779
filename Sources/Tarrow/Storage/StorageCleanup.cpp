// The clean-up side of the storage model: requests, the removal on its own executor, the
// result record and message, undo, and the history file.

#include "Storage/StorageModel.h"

#include "Storage/CleanupHistory.h"
#include "Storage/CleanupKept.h"

#include "ZovazozErar/Format.h"
#include "ZovazozErar/LiveSessions.h"
#include "ZovazozErar/Paths.h"
#include "ZovazozErar/ProjectFolder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

using namespace ZovazozErar;

namespace {

// The record of a finished clean-up tells what really went: the entries with a path this
// clean-up removed (not one already missing) or emptied, and the space their removed paths took
// on disk. Its skipped entries are those the plan left out and those held back, each counted
// once however many of its paths were held.
CleanupRecord finishedRecord(const RemovalPlan& plan, RemovalAction action, const Remover::Result& result,
                             const std::string& id, Instant now) {
    const std::set<std::string> alreadyGone(result.alreadyGone.begin(), result.alreadyGone.end());
    const auto went = [&](const std::string& path) {
        const auto inside = [&](const std::string& gone) {
            return !alreadyGone.contains(gone) && Paths::isUnder(path, gone);
        };
        return std::any_of(result.removed.begin(), result.removed.end(), inside) ||
               std::any_of(result.emptied.begin(), result.emptied.end(), inside);
    };
    CleanupRecord record{.id = id,
                         .date = Instant{std::floor(now.seconds)},
                         .action = action,
                         .bytes = result.bytes,
                         .failed = static_cast<int64_t>(result.failed.size()),
                         .skipped = plan.skipped,
                         .moved = result.moved,
                         .roots = plan.roots};
    for (const auto& [why, count] : CleanupKept::heldEntries(plan, result)) record.skipped += count;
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
    return record;
}

} // namespace

void StorageModel::requestCleanup(std::set<std::string> items, std::set<std::string> files) {
    setCleanup(CleanupRequest{CleanupRecord::newId(), std::move(items), std::move(files)});
}

std::optional<RemovalPlan> StorageModel::plan(const CleanupRequest& request) const {
    if (!scan_) return std::nullopt;
    RemovalPlan out = RemovalPlan::make(*scan_, request.itemIDs, request.filePaths, !request.filePaths.empty());
    // The memories the sheet lists go with the plan: a memory not among them stops its folder.
    for (const Item& item : out.items) {
        if (item.category != Category::memoryOnlyProjects) continue;
        for (const std::string& path : item.paths)
            if (auto found = memoryFolders_.find(path); found != memoryFolders_.end())
                out.memories[path] = found->second;
    }
    return out;
}

std::vector<PlanMemory> StorageModel::memories(const RemovalPlan& plan) const {
    return memoriesOf(plan, plan.memories);
}

StorageModel::MemoryFolders StorageModel::readMemoryFolders(const std::vector<Item>& items) {
    MemoryFolders out;
    for (const Item& item : items) {
        if (item.category != Category::memoryOnlyProjects) continue;
        for (const std::string& path : item.paths) out[path] = ProjectFolder::memories(path);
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

// What a clean-up's worker hands back: why it did not start, or what it removed, its
// record and the history as saved with it.
struct StorageModel::CleanupOutcome {
    std::optional<std::string> refused;
    Remover::Result result;
    CleanupRecord record;
    CleanupHistory::Records history;
    bool saved = false;
};

struct StorageModel::UndoOutcome {
    int putBack = 0;
    std::optional<CleanupHistory::Records> history; // when the record was marked put back
};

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
            "list again.",
            MessageKind::failure);
        return;
    }
    setIsCleaning(true);

    const bool allowOpenFiles = !request.filePaths.empty();
    const CleanupRecord running = CleanupHistory::startingRecord(*planned, action, services_.now());
    const bool codex = codexEnabled_;
    const std::set<std::string> setAside = notInUse();
    const std::set<std::string> codexOpen = codexOpen_;
    const Services services = services_;
    const std::string historyFile = historyFile_;
    cleanups_.run(
        this,
        [=, plan = *planned, history = history_] {
            // The journal is kept before anything is removed, so a clean-up cut short still has
            // its record; without it nothing is removed.
            CleanupHistory::Running journal(historyFile, running);
            if (journal.error()) return CleanupOutcome{.refused = journal.error()};
            Locations locations = services.locations(codex);
            bool appRuns = services.isDesktopAppRunning && services.isDesktopAppRunning();
            CleanupOutcome out;
            out.result = Remover::removeNow(
                plan, action, locations, appRuns, setAside, codexOpen, allowOpenFiles,
                [&](const CleanupRecord::Moved& entry) { journal.add(entry); },
                [&](const std::string& path, int64_t bytes) { journal.removed(path, bytes); },
                [&](const std::string& path, int64_t bytes) { journal.going(path, bytes); });
            out.record = finishedRecord(plan, action, out.result, running.id, services.now());
            std::vector<CleanupRecord> records = *history;
            records.insert(records.begin(), out.record);
            auto merged = CleanupHistory::merge(historyFile, std::move(records), CleanupHistory::maxRecords);
            out.history = std::move(merged.records);
            out.saved = merged.saved;
            // Unsaved, the journal stays: the next start that can read the history finishes it.
            if (out.saved) journal.done();
            return out;
        },
        [request, plan = *planned, action](StorageModel& model, CleanupOutcome outcome) {
            model.finishCleanup(request, plan, action, std::move(outcome));
        });
}

void StorageModel::finishCleanup(const CleanupRequest& request, const RemovalPlan& plan, RemovalAction action,
                                 CleanupOutcome outcome) {
    setIsCleaning(false);
    setCleanup(std::nullopt);
    if (outcome.refused) {
        setLastMessage("Nothing was removed: the clean-up history can’t be kept, " + *outcome.refused + ".",
                       MessageKind::failure);
        return;
    }
    const Remover::Result& result = outcome.result;
    const CleanupRecord& record = outcome.record;
    setHistory(std::move(outcome.history));

    std::set<std::string> items = selectedItems_;
    for (const auto& id : request.itemIDs) items.erase(id);
    setSelectedItems(std::move(items));
    std::set<std::string> files = selectedFiles_;
    for (const auto& path : request.filePaths) files.erase(path);
    setSelectedFiles(std::move(files));

    const std::string count = Format::count(record.items, "item");
    const std::string size = Format::bytes(record.bytes);
    const bool trashed = action == RemovalAction::trash;
    const std::string head = trashed ? "Moved " + count + " to the Trash" : "Permanently deleted " + count;
    const std::string couldNot = std::to_string(record.failed) + " couldn’t be removed";
    const std::string kept = CleanupKept::beside(plan, result);
    std::string message = head + " · " + size;
    if (record.failed > 0) message += " · " + couldNot;
    message += kept;
    if (result.removed.empty() && result.failed.empty() && result.emptied.empty() && !result.held.empty()) {
        // Everything stayed: say what and why rather than "Moved 0 items".
        const std::string why = CleanupKept::nothingRemoved(plan, result);
        setLastMessage("Nothing was removed · " + why, MessageKind::failure);
        post("Nothing was removed", why);
    } else if (record.items == 0 && record.failed > 0) {
        // Nothing went, and something could not: say so rather than "Moved 0 items".
        const std::string none = trashed ? "Nothing moved to the Trash" : "Nothing was deleted";
        setLastMessage(none + " · " + couldNot + kept, MessageKind::failure);
        post(none, couldNot + kept);
    } else if (!outcome.saved) {
        // No record to undo from: only the Trash knows where things came from.
        const std::string unsaved = "the history couldn’t be saved";
        setLastMessage(message + ", but " + unsaved + (trashed ? ": put them back from the Trash" : ""),
                       MessageKind::failure);
        post(head,
             trashed ? size + ". But " + unsaved + ": put them back from the Trash." : size + ". But " + unsaved + ".");
    } else {
        // What was held back stayed by design; what couldn't be removed is a failure.
        setLastMessage(message, record.failed > 0 ? MessageKind::failure : MessageKind::result);
        post(head, trashed ? size + ". Undo from History, or put them back from the Trash." : size);
    }
    scanNow();
}

void StorageModel::undo(const CleanupRecord& record) {
    if (refusedInDemo("Nothing was put back")) return;
    if (isCleaning_) {
        setLastMessage("Wait for the clean-up to finish, then undo it.", MessageKind::failure);
        return;
    }
    setIsCleaning(true);
    const bool codex = codexEnabled_;
    const Services services = services_;
    const std::string historyFile = historyFile_;
    const std::vector<std::string> scanRoots = scan_ ? scan_->roots : std::vector<std::string>{};
    cleanups_.run(
        this,
        [=, history = history_] {
            // Back only inside the folders a clean-up may touch: the standard ones, those the
            // clean-up itself was confined to (a project's, kept when the project is forgotten)
            // and, once a scan has run, its project folders too.
            std::vector<std::string> roots = services.locations(codex).roots();
            roots.insert(roots.end(), record.roots.begin(), record.roots.end());
            roots.insert(roots.end(), scanRoots.begin(), scanRoots.end());
            UndoOutcome out{.putBack = Remover::restore(record.moved, roots)};
            // Put back only when something came back and nothing is left behind: while copies
            // remain in the Trash the history keeps offering them.
            auto found = std::find_if(history->begin(), history->end(),
                                      [&](const CleanupRecord& kept) { return kept.id == record.id; });
            if (found == history->end() || found->restored || out.putBack == 0 ||
                Remover::stillInTrash(record.moved) > 0)
                return out;
            std::vector<CleanupRecord> marked = *history;
            marked[static_cast<size_t>(found - history->begin())].restored = true;
            const size_t cap = std::max(CleanupHistory::maxRecords, marked.size());
            out.history = CleanupHistory::merge(historyFile, std::move(marked), cap).records;
            return out;
        },
        [](StorageModel& model, UndoOutcome outcome) { model.finishUndo(std::move(outcome)); });
}

void StorageModel::finishUndo(UndoOutcome outcome) {
    setIsCleaning(false);
    if (outcome.history) setHistory(std::move(*outcome.history));
    else readTrash();
    setLastMessage("Put back " + Format::count(outcome.putBack, "item"),
                   outcome.putBack > 0 ? MessageKind::result : MessageKind::failure);
    scanNow();
}

void StorageModel::readHistory() {
    // Opening takes the file's lock and may finish or rewrite it; the demo only reads it.
    struct Read {
        CleanupHistory::Opened opened;
        std::map<std::string, int> inTrash;
    };
    historyReads_.run(
        this,
        [file = historyFile_, readOnly = services_.changesNothing] {
            Read out{readOnly ? CleanupHistory::Opened{CleanupHistory::read(file).records, std::nullopt}
                              : CleanupHistory::open(file)};
            out.inTrash = CleanupHistory::stillInTrash(*out.opened.records);
            return out;
        },
        [](StorageModel& model, Read read) {
            if (read.opened.error)
                model.setLastMessage("The clean-up history couldn’t be read (" + *read.opened.error +
                                         "). It is left as it is, and nothing is removed until it can be read.",
                                     MessageKind::failure);
            // A clean-up that finished meanwhile merged this reading into the history it set.
            if (model.historyRead_) return;
            model.historyRead_ = true;
            model.history_ = std::move(read.opened.records);
            emit model.historyChanged();
            model.setInTrash(std::move(read.inTrash));
        });
}

void StorageModel::setHistory(CleanupHistory::Records records) {
    historyRead_ = true;
    history_ = std::move(records);
    emit historyChanged();
    readTrash();
}

std::optional<int> StorageModel::inTrash(const std::string& recordID) const {
    auto found = inTrash_.find(recordID);
    return found == inTrash_.end() ? std::nullopt : std::optional(found->second);
}

void StorageModel::readTrash() {
    // One listing of each trash folder, matched to every record; never on the GUI thread, and
    // never ahead of a clean-up. The count of a history replaced meanwhile is dropped: the one
    // that replaced it comes with its own (a scan ending before the history is read must not
    // leave every record "Checking…").
    historyReads_.run(
        this, [history = history_] { return CleanupHistory::stillInTrash(*history); },
        [history = history_](StorageModel& model, std::map<std::string, int> counts) {
            if (model.history_ == history) model.setInTrash(std::move(counts));
        });
}

std::vector<CleanupRecord> StorageModel::shownHistory() const {
    std::vector<CleanupRecord> out;
    for (const auto& record : *history_) {
        if (record.didNothing()) continue;
        const int64_t codexItems = record.codexItems.value_or(0);
        bool shown = assistantFilter_ == AssistantFilter::all ||
                     (assistantFilter_ == AssistantFilter::claude && codexItems < record.items) ||
                     (assistantFilter_ == AssistantFilter::codex && codexItems > 0);
        if (shown) out.push_back(record);
    }
    return out;
}
