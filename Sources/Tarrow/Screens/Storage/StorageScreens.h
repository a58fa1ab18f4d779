#pragma once
// The storage screens on the models: each follows the storage model's values it shows and
// hands what the user does back to it. Time comes from the app model's clock, and the file
// manager is reached through it.

class AppModel;
class CheckSheet;
class CleanupSheet;
class HistoryView;
class FilesView;
class FilterBar;
class OverviewView;
class ProjectsView;
class ScanningView;
class StorageListView;
class StorageModel;
class QWidget;

OverviewView* overviewScreen(AppModel& app, StorageModel& storage, QWidget* parent = nullptr);
StorageListView* storageListScreen(AppModel& app, StorageModel& storage, QWidget* parent = nullptr);
FilesView* filesScreen(AppModel& app, StorageModel& storage, QWidget* parent = nullptr);
ScanningView* scanningScreen(StorageModel& storage, QWidget* parent = nullptr);
ProjectsView* projectsScreen(AppModel& app, StorageModel& storage, QWidget* parent = nullptr);
HistoryView* historyScreen(AppModel& app, StorageModel& storage, QWidget* parent = nullptr);
// The sheets of the storage model's check and clean-up requests.
CheckSheet* checkSheet(StorageModel& storage, QWidget* parent = nullptr);
CleanupSheet* cleanupSheet(StorageModel& storage, QWidget* parent = nullptr);
// The Files screen's filter bar on the storage model's five file filters.
FilterBar* fileFilterBar(StorageModel& storage, QWidget* parent = nullptr);
