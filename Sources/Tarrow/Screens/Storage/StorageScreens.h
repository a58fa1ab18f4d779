#pragma once
// The storage screens on the storage model: each follows the model's values it shows and hands
// what the user does back to it; time, checks, Trash counts and video frames come from it too.
// The desktop is reached through `StorageDesktop`.

#include "Kit/OneShotTimer.h"

#include <functional>
#include <string>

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

// What the storage screens ask of the desktop.
struct StorageDesktop {
    std::function<void(const std::string& path)> showFolder; // in the file manager
    std::function<void(const std::string& path)> openFile;   // in its default application
};

OverviewView* overviewScreen(StorageModel& storage, QWidget* parent = nullptr);
StorageListView* storageListScreen(StorageModel& storage, const StorageDesktop& desktop, QWidget* parent = nullptr);
FilesView* filesScreen(StorageModel& storage, const StorageDesktop& desktop, QWidget* parent = nullptr);
ScanningView* scanningScreen(StorageModel& storage, QWidget* parent = nullptr);
// `timers`: the not-in-use countdowns' once-a-second redraw.
ProjectsView* projectsScreen(StorageModel& storage, const StorageDesktop& desktop, QWidget* parent = nullptr,
                             const OneShotTimers& timers = eventLoopTimer);
HistoryView* historyScreen(StorageModel& storage, QWidget* parent = nullptr);
// The sheets of the storage model's check and clean-up requests.
CheckSheet* checkSheet(StorageModel& storage, QWidget* parent = nullptr);
CleanupSheet* cleanupSheet(StorageModel& storage, QWidget* parent = nullptr);
// The Files screen's filter bar on the storage model's five file filters.
FilterBar* fileFilterBar(StorageModel& storage, QWidget* parent = nullptr);
