#include "Screens/Storage/StorageScreens.h"

#include "Screens/Storage/FilesView.h"
#include "Screens/Storage/FilterBar.h"
#include "Screens/Storage/OverviewView.h"
#include "Screens/Storage/ScanningView.h"
#include "Screens/Storage/StorageListView.h"

#include "Kit/ModelFollower.h"
#include "Kit/ThumbnailCache.h"

#include "Model/AppModel.h"
#include "Storage/StorageModel.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

StorageHeaderParts headerParts(const StorageModel& storage) {
    return StorageHeaderParts::build({storage.isScanning(), storage.scan().has_value(), storage.progress(),
                                      storage.codexEnabled(), storage.assistantFilter()});
}

void pickAssistant(StorageModel& storage, AssistantFilter filter) { storage.setAssistantFilter(filter); }

// Keeps a screen's header on the running scan and the assistant filter.
template <class View>
void followHeader(StorageModel& storage, View* view) {
    follow(storage, view,
           {&StorageModel::isScanningChanged, &StorageModel::progressChanged, &StorageModel::scanChanged,
            &StorageModel::codexEnabledChanged, &StorageModel::assistantFilterChanged},
           [&storage, view] { view->applyHeader(headerParts(storage)); });
}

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
    actions.reset = [&storage] { setFileFilters(storage, {}); };
    auto* bar = new FilterBar(std::move(actions), parent);
    follow(storage, bar,
           {&StorageModel::scanChanged, &StorageModel::assistantFilterChanged, &StorageModel::kindFilterChanged,
            &StorageModel::statusFilterChanged, &StorageModel::olderThanDaysChanged,
            &StorageModel::projectFilterChanged, &StorageModel::sourceFilterChanged},
           [&storage, bar] {
               const std::optional<ZovazozErar::Scan> shown = storage.shownScan();
               const auto projects = distinct(shown, [](const ZovazozErar::FileEntry& file) { return file.project; });
               const auto sources = distinct(shown, [](const ZovazozErar::FileEntry& file) {
                   return std::optional<std::string>(file.source);
               });
               const FileFilters filters = fileFilters(storage);
               bar->apply(FilterBarViewModel::build(filters, projects, sources), filters);
           });
    return bar;
}

OverviewView* overviewScreen(AppModel& app, StorageModel& storage, QWidget* parent) {
    OverviewView::Actions actions;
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
           [&app, &storage, view] {
               const std::optional<ZovazozErar::Scan> shown = storage.shownScan();
               if (!shown) return;
               const ZovazozErar::Warning warning = storage.warning();
               view->apply(OverviewViewModel::build({*shown, storage.agentsOwn(), warning, {}}, app.now()));
           });
    return view;
}

StorageListView* storageListScreen(AppModel& app, StorageModel& storage, QWidget* parent) {
    StorageListView::Actions actions;
    actions.row.tick = [&storage](const std::string& id, bool on) {
        std::set<std::string> selected = storage.selectedItems();
        if (on) selected.insert(id);
        else selected.erase(id);
        storage.setSelectedItems(std::move(selected));
    };
    actions.row.check = [&storage](const std::string& id) { storage.check(std::vector<std::string>{id}); };
    actions.row.showFiles = [&storage](const std::vector<std::string>& paths) { storage.showFiles(paths); };
    actions.row.reveal = [&app](const std::string& path) { app.showFolder(path); };
    actions.bar.clear = [&storage](const std::set<std::string>& ids) {
        std::set<std::string> selected = storage.selectedItems();
        for (const std::string& id : ids) selected.erase(id);
        storage.setSelectedItems(std::move(selected));
    };
    actions.bar.cleanUp = [&storage](const std::set<std::string>& items) { storage.requestCleanup(items, {}); };
    actions.pickAssistant = [&storage](AssistantFilter filter) { pickAssistant(storage, filter); };
    auto* view = new StorageListView(std::move(actions), parent);
    followHeader(storage, view);
    follow(storage, view,
           {&StorageModel::scanChanged, &StorageModel::assistantFilterChanged, &StorageModel::codexEnabledChanged,
            &StorageModel::selectedItemsChanged},
           [&storage, view] {
               const std::optional<ZovazozErar::Scan> shown = storage.shownScan();
               if (!shown) return;
               view->apply(
                   StorageListViewModel::build({*shown, storage.scan(), storage.agents(), storage.selectedItems(), {}}));
           });
    return view;
}

FilesView* filesScreen(AppModel& app, StorageModel& storage, QWidget* parent) {
    FilesView::Actions actions;
    actions.now = [&app] { return app.now(); };
    actions.open = [](const std::string& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    };
    actions.reveal = [&app](const std::string& path) { app.showFolder(path); };
    actions.pickAssistant = [&storage](AssistantFilter filter) { pickAssistant(storage, filter); };
    auto* view = new FilesView(storage, ThumbnailCache::shared(), fileFilterBar(storage), std::move(actions), parent);
    followHeader(storage, view);
    follow(storage, view,
           {&StorageModel::scanChanged, &StorageModel::assistantFilterChanged, &StorageModel::codexEnabledChanged,
            &StorageModel::kindFilterChanged, &StorageModel::statusFilterChanged, &StorageModel::olderThanDaysChanged,
            &StorageModel::projectFilterChanged, &StorageModel::sourceFilterChanged, &StorageModel::fileViewModeChanged,
            &StorageModel::selectedFilesChanged},
           [view] { view->refresh(); });
    return view;
}

ScanningView* scanningScreen(StorageModel& storage, QWidget* parent) {
    auto* view = new ScanningView([&storage] { storage.scanIfStale(600); }, parent);
    follow(storage, view, {&StorageModel::codexEnabledChanged, &StorageModel::progressChanged},
           [&storage, view] { view->apply(ScanningViewModel::build(storage.codexEnabled(), storage.progress())); });
    return view;
}
