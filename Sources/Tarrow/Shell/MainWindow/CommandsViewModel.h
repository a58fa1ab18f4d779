#pragma once
// What the main window's toolbar and menus show for the model's state: the live indicator,
// the pause and refresh buttons, and the menu items whose titles follow a setting. The keys
// are bound by the menu items only; the toolbar's help texts name them.

#include "Kit/Theme.h"

#include <QKeySequence>
#include <QString>

#include <vector>

struct LiveIndicatorViewModel {
    Theme::Paint dot = Theme::Token::gray;
    Theme::Paint ring = Theme::Token::working; // drawn around the dot
    QString text;

    // `demo`: the made-up picture, which nothing updates.
    static LiveIndicatorViewModel build(bool paused, double refreshSeconds, bool demo = false);
};

struct ToolbarButtonViewModel {
    QString text;
    QString symbol; // icon name in Resources/icons
    QString help;
    bool spinning = false; // a small busy indicator in place of text and symbol
    bool enabled = true;

    // In the demo there are no live updates to pause.
    static ToolbarButtonViewModel pause(bool paused, bool demo = false);
    static ToolbarButtonViewModel refresh(bool storageScanning);
};

// The commands of the menu bar, in menu order.
struct MenuCommand {
    enum class Id { open, panel, refresh, pause, sidePanel, settings, uninstall, quit, about, checkForUpdates };
    enum class Menu { file, help };

    Id id = Id::refresh;
    Menu menu = Menu::file;
    QString title;
    QKeySequence shortcut;
    bool separatorBefore = false;
    bool enabled = true;
};

struct MenuViewModel {
    struct Inputs {
        bool paused = false;
        bool sidePanelShown = false;
        bool trayMissing = false; // the tray panel is then reached from the menu
        // False in a build that doesn't check for updates: its update command says so, disabled.
        bool checksForUpdates = true;
        bool demo = false; // nothing to pause
    };

    std::vector<MenuCommand> commands;

    static MenuViewModel build(const Inputs& inputs);
};
