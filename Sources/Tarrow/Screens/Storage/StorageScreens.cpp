/*
 * Builds the storage screens and sheets and ties them to the one `StorageModel`. Control runs in a
 * circle: a view's actions call the model, the model's signals run a refresh, and the refresh
 * builds a fresh view model from the model and applies it to the view. Some views also keep state
 * of their own, such as open rows or choices, which the refresh reads back from them. The lambdas
 * hold the model by reference, so it must outlive the views made here.
 */
#include "Screens/Storage/StorageScreens.h"

#include "Screens/Storage/Checks/CheckSheet.h"
#include "Screens/Storage/Cleanup/CleanupSheet.h"
#include "Screens/Storage/Cleanup/HistoryView.h"
#include "Screens/Storage/Files/FilesView.h"
#include "Screens/Storage/Files/FilterBar.h"
#include "Screens/Storage/Overview/OverviewView.h"
#include "Screens/Storage/Projects/ProjectsView.h"
#include "Screens/Storage/Overview/ScanningView.h"
#include "Screens/Storage/Overview/StorageListView.h"

#include "Kit/ModelFollower.h"

#include "Storage/StorageModel.h"

namespace {

// Reads five values, and `followHeader` follows one signal for each. A value added here needs its
// signal there, or the header will not follow its changes.
StorageHeaderParts headerParts(const StorageModel& storage) {
    return StorageHeaderParts::build({storage.isScanning(), storage.scan().has_value(), storage.progress(),
                                      storage.codexEnabled(), storage.assistantFilter()});
}

void pickAssistant(StorageModel& storage, AssistantFilter filter) { storage.setAssistantFilter(filter); }

// The model's one checker: checks run one after another off the GUI thread, on the files of
// the scan of the moment.
CheckRunner checks(StorageModel& storage) {
    return [&storage](QObject* receiver, const ZovazozErar::Item& item,
                      std::function<void(ZovazozErar::CheckReport)> done) {
        storage.checkItem(receiver, item, std::move(done));
    };
}

// The model takes the selection as a whole, so one tick means copying the set, changing it and
// writing it back. Ticking an id twice, or unticking one that is not there, leaves the set as it
// was.
void selectItem(StorageModel& storage, const std::string& id, bool on) {
    std::set<std::string> selected = storage.selectedItems();
    if (on) selected.insert(id);
    else selected.erase(id);
    storage.setSelectedItems(std::move(selected));
}

// What an item row's controls do, on any screen.
ItemRowView::Actions itemRowActions(StorageModel& storage, const StorageDesktop& desktop) {
    // The desktop's function is copied into the actions, so `desktop` itself need not outlive this
    // call, while `storage` must.
    ItemRowView::Actions actions;
    actions.tick = [&storage](const std::string& id, bool on) { selectItem(storage, id, on); };
    actions.check = [&storage](const std::string& id) { storage.check(std::vector<std::string>{id}); };
    actions.showFiles = [&storage](const std::vector<std::string>& paths) { storage.showFiles(paths); };
    actions.reveal = desktop.showFolder;
    actions.checkItem = [&storage, run = checks(storage)](QObject* receiver, const std::string& id,
                                                          std::function<void(ZovazozErar::CheckReport)> done) {
        // The id is looked up at the moment of the call, so the check gets the item as the current
        // scan has it. Without a scan, or when the id is no longer in it, no check starts and
        // `done` is not called.
        if (!storage.scan()) return;
        for (const ZovazozErar::Item& item : storage.scan()->items)
            if (item.id == id) return run(receiver, item, std::move(done));
    };
    return actions;
}

SelectionBar::Actions selectionBarActions(StorageModel& storage) {
    SelectionBar::Actions actions;
    // Takes away just the ids handed in, so ticks made elsewhere survive: with a, b and c
    // selected, clearing a and c leaves b.
    actions.clear = [&storage](const std::set<std::string>& ids) {
        std::set<std::string> selected = storage.selectedItems();
        for (const std::string& id : ids) selected.erase(id);
        storage.setSelectedItems(std::move(selected));
    };
    // A clean-up request has two parts, items and file paths; an item list leaves the second
    // empty, and the files screen leaves the first empty.
    actions.cleanUp = [&storage](const std::set<std::string>& items) { storage.requestCleanup(items, {}); };
    return actions;
}

// Keeps a screen's header on the running scan and the assistant filter.
template <class View>
void followHeader(StorageModel& storage, View* view) {
    // Works for any view with an `applyHeader`. It is separate from a screen's main refresh, so
    // scan progress redraws the header without rebuilding the content.
    follow(storage, view,
           {&StorageModel::isScanningChanged, &StorageModel::progressChanged, &StorageModel::scanChanged,
            &StorageModel::codexEnabledChanged, &StorageModel::assistantFilterChanged},
           [&storage, view] { view->applyHeader(headerParts(storage)); });
}

// The values are matched to the fields by position, so their order here has to be that of
// `FileFilters`. A new filter needs a line here, one in `setFileFilters` and its signal in the
// lists of the filter bar and the files screen.
FileFilters fileFilters(const StorageModel& storage) {
    return {storage.kindFilter(), storage.statusFilter(), storage.olderThanDays(), storage.projectFilter(),
            storage.sourceFilter()};
}

// Writes the filters in the bar's order; the model signals only the fields that changed.
void setFileFilters(StorageModel& storage, const FileFilters& filters) {
    storage.setKindFilter(filters.kind);
    storage.setStatusFilter(filters.status);
    storage.setOlderThanDays(filters.olderThanDays);
    storage.setProjectFilter(filters.project);
    storage.setSourceFilter(filters.source);
}

// The distinct values of one field of the shown files, sorted.
template <class Field>
std::vector<std::string> distinct(const std::optional<ZovazozErar::Scan>& scan, Field field) {
    // The set both sorts and drops repeats, and files without a value are passed over: "b", none,
    // "a", "b" gives "a", "b". Without a scan the list is empty.
    std::set<std::string> values;
    if (scan)
        for (const ZovazozErar::FileEntry& file : scan->files)
            if (const std::optional<std::string> value = field(file)) values.insert(*value);
    return {values.begin(), values.end()};
}

} // namespace

FilterBar* fileFilterBar(StorageModel& storage, QWidget* parent) {
    FilterBar::Actions actions;
    actions.choose = [&storage](const FileFilters& filters) { setFileFilters(storage, filters); };
    // Resetting is writing a default `FileFilters` through the same path as a choice.
    actions.reset = [&storage] { setFileFilters(storage, {}); };
    auto* bar = new FilterBar(std::move(actions), parent);
    follow(storage, bar,
           {&StorageModel::scanChanged, &StorageModel::assistantFilterChanged, &StorageModel::kindFilterChanged,
            &StorageModel::statusFilterChanged, &StorageModel::olderThanDaysChanged,
            &StorageModel::projectFilterChanged, &StorageModel::sourceFilterChanged},
           [&storage, bar] {
               // The choices come from the scan narrowed by the assistant filter, not by the file
               // filters, so picking one project does not take the others off the list.
               const std::optional<ZovazozErar::Scan> shown = storage.shownScan();
               const auto projects = distinct(shown, [](const ZovazozErar::FileEntry& file) { return file.project; });
               // `source` is wrapped in an optional because `distinct` expects one from its field
               // function; `project` already is one.
               const auto sources = distinct(
                   shown, [](const ZovazozErar::FileEntry& file) { return std::optional<std::string>(file.source); });
               const FileFilters filters = fileFilters(storage);
               bar->apply(FilterBarViewModel::build(filters, projects, sources), filters);
           });
    return bar;
}

OverviewView* overviewScreen(StorageModel& storage, QWidget* parent) {
    OverviewView::Actions actions;
    // Called without ids, unlike the check of an item row, which names its one item.
    actions.goThrough = [&storage] { storage.check(); };
    actions.cleanUp = [&storage](const std::set<std::string>& items) { storage.requestCleanup(items, {}); };
    actions.chooseInProjects = [&storage] { storage.setSection(StorageSection::projects); };
    actions.chooseInStorage = [&storage] { storage.setSection(StorageSection::storage); };
    actions.pickAssistant = [&storage](AssistantFilter filter) { pickAssistant(storage, filter); };
    auto* view = new OverviewView(std::move(actions), parent);
    followHeader(storage, view);
    follow(storage, view,
           {&StorageModel::scanChanged, &StorageModel::assistantFilterChanged, &StorageModel::codexEnabledChanged,
            &StorageModel::limitGBChanged, &StorageModel::freeGBChanged},
           [&storage, view] {
               const std::optional<ZovazozErar::Scan> shown = storage.shownScan();
               // Without a shown scan there is nothing to build from, so the view keeps what it
               // drew last.
               if (!shown) return;
               const ZovazozErar::Warning warning = storage.warning();
               view->apply(OverviewViewModel::build({*shown, storage.agentsOwn(), warning, {}}, storage.now()));
           });
    return view;
}

StorageListView* storageListScreen(StorageModel& storage, const StorageDesktop& desktop, QWidget* parent) {
    StorageListView::Actions actions;
    actions.row = itemRowActions(storage, desktop);
    actions.bar = selectionBarActions(storage);
    actions.pickAssistant = [&storage](AssistantFilter filter) { pickAssistant(storage, filter); };
    auto* view = new StorageListView(std::move(actions), parent);
    followHeader(storage, view);
    // The selection is followed here as well as the scan, because the ticks and the bar are drawn
    // from it.
    follow(storage, view,
           {&StorageModel::scanChanged, &StorageModel::assistantFilterChanged, &StorageModel::codexEnabledChanged,
            &StorageModel::selectedItemsChanged},
           [&storage, view] {
               const std::optional<ZovazozErar::Scan> shown = storage.shownScan();
               if (!shown) return;
               // Takes both scans: the narrowed one and the model's whole one.
               view->apply(StorageListViewModel::build(
                   {*shown, storage.scan(), storage.agents(), storage.selectedItems(), {}}));
           });
    return view;
}

FilesView* filesScreen(StorageModel& storage, const StorageDesktop& desktop, QWidget* parent) {
    FilesView::Actions actions;
    actions.open = desktop.openFile;
    actions.reveal = desktop.showFolder;
    actions.pickAssistant = [&storage](AssistantFilter filter) { pickAssistant(storage, filter); };
    actions.chooseMode = [&storage](FileViewMode mode) { storage.setFileViewMode(mode); };
    actions.select = [&storage](std::set<std::string> selected) { storage.setSelectedFiles(std::move(selected)); };
    // The mirror image of an item clean-up: no items, just the paths.
    actions.moveToTrash = [&storage](std::set<std::string> paths) { storage.requestCleanup({}, std::move(paths)); };
    auto* view = new FilesView(storage.previews(), fileFilterBar(storage), std::move(actions), parent);
    followHeader(storage, view);
    // Runs on the model's signals and on the view's own state changes alike. It reads the state
    // back from the view each time, so a redraw caused by a new scan does not lose it.
    auto refresh = [&storage, view] {
        const std::optional<ZovazozErar::Scan> shown = storage.shownScan();
        FilesViewModel::Inputs in;
        // The files are copied into shared, constant storage, so they can outlive the local scan.
        // Unlike the other lists, this screen is also applied without a scan, with `files` left
        // unset.
        if (shown) in.files = std::make_shared<const std::vector<ZovazozErar::FileEntry>>(shown->files);
        in.agents = storage.agents();
        in.filters = fileFilters(storage);
        in.mode = storage.fileViewMode();
        in.selected = storage.selectedFiles();
        in.state = view->state();
        view->apply(FilesViewModel::build(in, storage.now()));
    };
    view->onStateChanged = refresh;
    follow(storage, view,
           {&StorageModel::scanChanged, &StorageModel::assistantFilterChanged, &StorageModel::codexEnabledChanged,
            &StorageModel::kindFilterChanged, &StorageModel::statusFilterChanged, &StorageModel::olderThanDaysChanged,
            &StorageModel::projectFilterChanged, &StorageModel::sourceFilterChanged, &StorageModel::fileViewModeChanged,
            &StorageModel::selectedFilesChanged},
           refresh);
    return view;
}

ScanningView* scanningScreen(StorageModel& storage, QWidget* parent) {
    auto* view = new ScanningView([&storage] { storage.scanIfStale(600); }, parent);
    // Draws from the progress and the Codex setting alone, so it works before there is a scan.
    follow(storage, view, {&StorageModel::codexEnabledChanged, &StorageModel::progressChanged},
           [&storage, view] { view->apply(ScanningViewModel::build(storage.codexEnabled(), storage.progress())); });
    return view;
}

ProjectsView* projectsScreen(StorageModel& storage, const StorageDesktop& desktop, QWidget* parent,
                             const OneShotTimers& timers) {
    ProjectsView::Actions actions;
    actions.markNotInUse = [&storage](const ZovazozErar::Project& project) { storage.markNotInUse(project); };
    actions.checkAgain = [&storage](const ZovazozErar::Project& project) { storage.checkAgain(project); };
    actions.showAll = [&storage](const ZovazozErar::Project& project) { storage.showFilesOfProject(project.name); };
    actions.neverTouch = [&storage](const ZovazozErar::Project& project, bool on) {
        storage.setNeverTouch(project, on);
    };
    actions.items = itemRowActions(storage, desktop);
    actions.remove = [&storage](const std::set<std::string>& items) { storage.requestCleanup(items, {}); };
    actions.bar = selectionBarActions(storage);
    actions.pickAssistant = [&storage](AssistantFilter filter) { pickAssistant(storage, filter); };
    auto* view = new ProjectsView(std::move(actions), parent);
    followHeader(storage, view);
    // While a project's open sessions are set aside, its countdown moves once a second. The
    // timer lives as long as the refresh's copies, which go with the view.
    std::shared_ptr<OneShotTimer> tick = timers();
    const auto refresh = [&storage, view, tick] {
        const std::optional<ZovazozErar::Scan> shown = storage.shownScan();
        if (!shown) return;
        // Holds just the projects whose sessions are set aside now, keyed by folder as `buildRows`
        // looks them up.
        std::map<std::string, Instant> marks;
        for (const ZovazozErar::Project& project : shown->projects)
            if (const std::optional<Instant> until = storage.notInUseUntil(project))
                marks.emplace(project.folder, *until);
        // Asked before `marks` is moved into the inputs below; afterwards its content can no
        // longer be relied on, and the countdown might stop.
        const bool counting = !marks.empty();
        // The inputs hold references, so `shown` has to live until `build` returns. The empty last
        // field is the locale.
        view->apply(ProjectsViewModel::build({*shown,
                                              storage.scan(),
                                              storage.agents(),
                                              storage.selectedItems(),
                                              view->openProjects(),
                                              std::move(marks),
                                              storage.excluded(),
                                              {}},
                                             storage.now()));
        // With no countdown left, a pending tick is cancelled and the redraws stop until a signal
        // or the view asks again.
        if (!counting) return tick->cancel();
        // The timer fires once, so the redraw it causes has to start it anew: draw, wait a second,
        // draw. It captures the view and not the refresh, because the refresh owns the timer and
        // the two would otherwise keep each other alive.
        tick->start(std::chrono::seconds(1), [view] { view->onStateChanged(); });
    };
    // Also the way the timer gets back to the refresh, so it has to be set by the time the first
    // tick fires.
    view->onStateChanged = refresh;
    follow(storage, view,
           {&StorageModel::scanChanged, &StorageModel::assistantFilterChanged, &StorageModel::codexEnabledChanged,
            &StorageModel::selectedItemsChanged, &StorageModel::notInUseUntilChanged, &StorageModel::excludedChanged},
           refresh);
    return view;
}

CheckSheet* checkSheet(StorageModel& storage, QWidget* parent) {
    CheckSheet::Actions actions;
    actions.check = checks(storage);
    // Choosing to remove an item in the sheet is the same tick as in the lists, so both share one
    // selection.
    actions.select = [&storage](const std::string& id, bool remove) { selectItem(storage, id, remove); };
    actions.showFiles = [&storage](const std::vector<std::string>& paths) { storage.showFiles(paths); };
    actions.cleanUp = [&storage](const std::set<std::string>& items) { storage.requestCleanup(items, {}); };
    auto* sheet = new CheckSheet(std::move(actions), &storage, eventLoopTimer, parent);
    // Copied once, when the sheet is made: a new scan refreshes these items, but a later change of
    // `checking` does not swap them for others. With no check under way the list is empty.
    const std::vector<std::string> ids = storage.checking() ? storage.checking()->itemIDs : std::vector<std::string>{};
    follow(storage, sheet, {&StorageModel::scanChanged},
           [&storage, sheet, ids] { sheet->setItems(CheckSheetViewModel::items(ids, storage.scan())); });
    return sheet;
}

HistoryView* historyScreen(StorageModel& storage, QWidget* parent) {
    HistoryView::Actions actions;
    // The view knows a record by its id, so it is looked up again in the full history. The loop
    // ends at the first match and does not go on over a history that `undo` may change; an unknown
    // id does nothing.
    actions.undo = [&storage](const QString& id) {
        for (const ZovazozErar::CleanupRecord& record : storage.history())
            if (record.id == id.toStdString()) return storage.undo(record);
    };
    actions.pickAssistant = [&storage](AssistantFilter filter) { pickAssistant(storage, filter); };
    auto* view = new HistoryView(std::move(actions), parent);
    followHeader(storage, view);
    // The Trash counts are the model's, read off the GUI thread after a clean-up, an undo and a
    // scan; the ages are redrawn at each of those too.
    follow(storage, view,
           {&StorageModel::historyChanged, &StorageModel::assistantFilterChanged, &StorageModel::codexEnabledChanged,
            &StorageModel::isCleaningChanged, &StorageModel::scanChanged, &StorageModel::inTrashChanged},
           [&storage, view] {
               // Until the history has been read, the view says so instead of passing an unread
               // history off as an empty one.
               if (!storage.isHistoryRead()) return view->apply(HistoryViewModel::reading());
               view->apply(HistoryViewModel::build(
                   storage.shownHistory(), storage.now(),
                   [&storage](const ZovazozErar::CleanupRecord& record) { return storage.inTrash(record.id); }));
           });
    return view;
}

CleanupSheet* cleanupSheet(StorageModel& storage, QWidget* parent) {
    // A copy that stays the same for the sheet's whole life: the plan drawn and the clean-up
    // performed come from the same request, even if the model's own one changes meanwhile. Without
    // a request it is an empty one.
    const CleanupRequest request = storage.cleanup().value_or(CleanupRequest{});
    // The plan of the last draw: the one whose open files "Leave them out" leaves out.
    auto shown = std::make_shared<std::optional<ZovazozErar::RemovalPlan>>();
    CleanupSheet::Actions actions;
    actions.perform = [&storage, request](ZovazozErar::RemovalAction action, const std::string& fingerprint) {
        storage.perform(request, action, fingerprint);
    };
    // Does nothing while there is no plan. Otherwise the reduced request goes to the model, and
    // the copy captured here stays as it was.
    actions.leaveOut = [&storage, request, shown] {
        if (*shown) storage.setCleanup(CleanupSheetViewModel::leaveOut(request, **shown));
    };
    auto* sheet = new CleanupSheet(storage.defaultAction(), std::move(actions), parent);
    // Plans anew on each draw and stores the plan first, so that "Leave them out" works on what
    // the user sees. `in.plan` points into that shared storage, so it is good just until the next
    // draw replaces the plan. Without a plan, the sheet is still built, with its choices and
    // agents.
    auto refresh = [&storage, sheet, request, shown] {
        *shown = storage.plan(request);
        CleanupSheetViewModel::Inputs in;
        if (*shown) {
            in.plan = &**shown;
            in.memories = storage.memories(**shown);
        }
        in.choices = sheet->choices();
        in.agents = storage.agents();
        in.isCleaning = storage.isCleaning();
        sheet->apply(CleanupSheetViewModel::build(in));
    };
    // A changed choice in the sheet takes the same path as a signal, so the plan is renewed then
    // too.
    sheet->onStateChanged = refresh;
    follow(storage, sheet,
           {&StorageModel::scanChanged, &StorageModel::isCleaningChanged, &StorageModel::assistantFilterChanged,
            &StorageModel::codexEnabledChanged},
           refresh);
    return sheet;
}
