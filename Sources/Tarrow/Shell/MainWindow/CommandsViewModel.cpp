/*
 * Turns the app's state flags into the texts, colours and enabled states that the toolbar and
 * menus show. Each function builds a fresh value from its arguments and keeps nothing, so a
 * changed state shows once the caller builds again. Where the demo matters to the indicator and
 * the pause button, it is tested before the paused state.
 */
#include "Shell/MainWindow/CommandsViewModel.h"

#include "Model/DemoRefusal.h"
#include "Model/Updater.h"

#include <cmath>
#include <limits>

using Theme::Token;

LiveIndicatorViewModel LiveIndicatorViewModel::build(bool paused, double refreshSeconds, bool demo) {
    // A paused demo still reads as the demo, because this test comes first.
    if (demo) return {Token::gray, Theme::Paint(Token::working, 0), QStringLiteral("Demo \u00B7 made-up data")};
    if (paused) return {Token::gray, Theme::Paint(Token::working, 0), QStringLiteral("Paused")};
    // The interval cut to whole seconds; a value no integer holds reads as 0.
    const double whole = std::trunc(refreshSeconds);
    // The range is checked before the cast, since converting a double that long long cannot hold
    // is undefined. 2.9 reads as 2 and 0.5 as 0; infinity, not-a-number and anything from 1e15 up
    // also give 0.
    const long long seconds = std::isfinite(whole) && std::fabs(whole) < 1e15 ? static_cast<long long>(whole) : 0;
    return {Token::working, Theme::Paint(Token::working, 0.3), QStringLiteral("Live \u00B7 every %1 s").arg(seconds)};
}

ToolbarButtonViewModel ToolbarButtonViewModel::pause(bool paused, bool demo) {
    if (demo)
        return {.text = QStringLiteral("Pause"),
                .symbol = QStringLiteral("pause"),
                .help = QStringLiteral("The demo\u2019s made-up data never updates"),
                .enabled = false};
    if (paused)
        return {QStringLiteral("Resume"), QStringLiteral("play"), QStringLiteral("Resume live updates (Ctrl+Shift+P)")};
    return {QStringLiteral("Pause"), QStringLiteral("pause"), QStringLiteral("Pause live updates (Ctrl+Shift+P)")};
}

ToolbarButtonViewModel ToolbarButtonViewModel::refresh(bool storageScanning) {
    // The last value is `spinning`: text and symbol stay empty because the busy indicator takes
    // their place. `enabled` keeps its default, true.
    if (storageScanning) return {QString(), QString(), QStringLiteral("Rescanning storage\u2026"), true};
    return {QStringLiteral("Refresh"), QStringLiteral("arrow-clockwise"), QStringLiteral("Refresh now (Ctrl+R)")};
}

MenuViewModel MenuViewModel::build(const Inputs& in) {
    using Id = MenuCommand::Id;
    using Menu = MenuCommand::Menu;
    MenuViewModel vm;
    // The reason shown as the update command's title when this build does not check; the demo has
    // its own.
    const std::string_view noChecks = in.demo ? DemoRefusal::noUpdateChecks : Updater::noChecks;
    // The values stand for id, menu, title, shortcut, separatorBefore and enabled, the last two
    // false and true when left out. An empty key sequence means no shortcut.
    vm.commands = {
        {Id::open, Menu::file, QStringLiteral("Open Tarrow?"), QKeySequence(Qt::CTRL | Qt::Key_O)},
        {Id::refresh, Menu::file, QStringLiteral("Refresh Now"), QKeySequence(Qt::CTRL | Qt::Key_R), true},
        {Id::pause, Menu::file,
         in.paused ? QStringLiteral("Resume Live Updates") : QStringLiteral("Pause Live Updates"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), false, !in.demo},
        {Id::sidePanel, Menu::file,
         in.sidePanelShown ? QStringLiteral("Hide Side Panel") : QStringLiteral("Show Side Panel"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
        {Id::settings, Menu::file, QStringLiteral("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma), true},
        {Id::uninstall, Menu::file, QStringLiteral("Uninstall Tarrow?\u2026"), QKeySequence()},
        {Id::quit, Menu::file, QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), true},
        {Id::about, Menu::help, QStringLiteral("About Tarrow?"), QKeySequence()},
        {Id::checkForUpdates, Menu::help,
         in.checksForUpdates ? QStringLiteral("Check for Updates\u2026")
                             : QString::fromUtf8(noChecks.data(), qsizetype(noChecks.size())),
         QKeySequence(), false, in.checksForUpdates},
    };
    // The panel goes right behind `open`, which must therefore stay first in the list. `refresh`
    // moves down one place and keeps its separator, so both commands stand above the line.
    if (in.trayMissing)
        vm.commands.insert(vm.commands.begin() + 1,
                           {Id::panel, Menu::file, QStringLiteral("Show Status Panel"), QKeySequence()});
    return vm;
}
