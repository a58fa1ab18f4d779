#pragma once
// Everything the main window shows, built from what the models hold: the sidebar's rows and
// cards, the toolbar, the menus, the screen of the detail column and the toast's message.

#include "Shell/MainWindow/CommandsViewModel.h"
#include "Shell/MainWindow/NavigationViewModel.h"
#include "Shell/MainWindow/SheetsViewModel.h"
#include "Shell/MainWindow/SidebarCardsViewModel.h"

#include <QString>

#include <optional>

struct MainWindowViewModel {
    struct Inputs {
        NavigationViewModel::Inputs navigation;
        bool hasStorageScan = false;
        bool hookInstalled = false;
        std::optional<QString> updateVersion; // the version the updater offers
        bool checksForUpdates = true;         // false: a build without a feed
        MemoryCardViewModel::Inputs memory;
        bool paused = false;
        double refreshSeconds = 2;
        bool storageScanning = false;
        bool sidePanelShown = false;
        bool trayMissing = false;
        bool demo = false;
        std::optional<Sheets::ToastMessage> appMessage;
        std::optional<Sheets::ToastMessage> storageMessage;
        std::optional<QString> notice; // the oldest notice the user hasn't dismissed
    };

    NavigationViewModel navigation;
    MonitoringCardViewModel monitoring;
    MemoryCardViewModel memory;
    UpdateCardViewModel update;
    LiveIndicatorViewModel live;
    ToolbarButtonViewModel pause;
    ToolbarButtonViewModel refresh;
    MenuViewModel menus;
    Navigation::Screen screen = Navigation::Screen::activity;
    std::optional<QString> toast;
    bool toastIsNotice = false; // a failure or a notice: a warning mark, shown until the user closes it

    static MainWindowViewModel build(const Inputs& in);
};
