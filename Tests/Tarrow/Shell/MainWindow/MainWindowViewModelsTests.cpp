// The main window's texts and choices: the cards, the live indicator and toolbar, the menu
// titles, the sheet order, the toast, the confirmations and the Codex prompt; and the whole
// window's view model, each part built from its own inputs.

#include "Shell/MainWindow/CodexPromptViewModel.h"
#include "Shell/MainWindow/CommandsViewModel.h"
#include "Shell/MainWindow/MainWindowViewModel.h"
#include "Shell/MainWindow/SheetsViewModel.h"
#include "Shell/MainWindow/SidebarCardsViewModel.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Theme::Token;
// Starting the product with a 64-bit literal keeps every multiplication in 64 bits. One GB is
// 1,073,741,824 bytes, so even 2 * GB would overflow a 32-bit int, and the tests go up to 16 * GB.
constexpr int64_t GB = 1024LL * 1024 * 1024;

// A single flag decides the card's dot and all three of its texts, so both values of the flag are
// checked against all four fields.
TEST(SidebarCards, MonitoringCardFollowsTheHook) {
    const MonitoringCardViewModel on = MonitoringCardViewModel::build(true);
    EXPECT_EQ(on.dot, Theme::Paint(Token::working));
    EXPECT_EQ(on.title, "Full monitoring");
    EXPECT_EQ(on.status, "Hook on");
    EXPECT_EQ(on.explanation, "Every tool call is linked to its session.");
    const MonitoringCardViewModel off = MonitoringCardViewModel::build(false);
    EXPECT_EQ(off.dot, Theme::Paint(Token::waiting));
    EXPECT_EQ(off.title, "Limited monitoring");
    // The expected text ends in the single character U+2026. Three full stops would not compare
    // equal.
    EXPECT_EQ(off.status, QString::fromUtf8("Set up\u2026"));
    EXPECT_EQ(off.explanation, "Linked from chat histories only.");
}

// The three measured parts add up to the total that is passed in beside them: 2 + 4 + 1 = 7 GB.
// The fourth part is what remains of the machine, 16 - 7 = 9 GB. Change one input and the total
// has to change with it, or the card describes a state that does not add up.
TEST(SidebarCards, MemoryCardPartsAndTexts) {
    MemoryCardViewModel::Inputs in;
    in.machineMemory = 16 * GB;
    in.claudeMemory = 2 * GB;
    in.vmMemory = 4 * GB;
    in.containerMemory = 1 * GB;
    in.totalMemory = 7 * GB;
    const MemoryCardViewModel vm = MemoryCardViewModel::build(in);
    EXPECT_EQ(vm.title, "This computer");
    EXPECT_EQ(vm.memory, "16 GB memory");
    EXPECT_EQ(vm.caption, "Claude and what it started: 7 GB");
    // ASSERT ends the test here if the count is wrong, because the indexed reads below would
    // otherwise run past the end of the list.
    ASSERT_EQ(vm.parts.size(), 4u);
    // Each part pairs an amount in bytes, held as a double, with its paint. Whole numbers of this
    // size fit a double exactly, so plain equality needs no tolerance. The order of the parts is
    // also under test: process, VM, container, then the rest.
    EXPECT_EQ(vm.parts[0], std::make_pair(2.0 * GB, Theme::Paint(Token::process)));
    EXPECT_EQ(vm.parts[1], std::make_pair(4.0 * GB, Theme::Paint(Token::vm)));
    EXPECT_EQ(vm.parts[2], std::make_pair(1.0 * GB, Theme::Paint(Token::container)));
    EXPECT_EQ(vm.parts[3].first, 9.0 * GB); // the rest of the computer
}

TEST(SidebarCards, MemoryCardWithNothingMeasured) {
    // Nothing of Claude's: dashes, and the rest fills the bar.
    MemoryCardViewModel::Inputs idle;
    idle.machineMemory = 8 * GB;
    MemoryCardViewModel vm = MemoryCardViewModel::build(idle);
    EXPECT_EQ(vm.caption, QString::fromUtf8("Claude and what it started: \u2013"));
    // The rest stays at index 3 even when the three parts before it have nothing to show, so the
    // meaning of a part can be read from its position.
    EXPECT_EQ(vm.parts[3].first, 8.0 * GB);
    // Unknown machine memory.
    EXPECT_EQ(MemoryCardViewModel::build({}).memory, QString::fromUtf8("\u2013 memory"));
    // Claude's share beyond the installed memory leaves no rest.
    MemoryCardViewModel::Inputs over;
    over.machineMemory = 4 * GB;
    over.claudeMemory = 5 * GB;
    over.totalMemory = 5 * GB;
    // Installed minus used would be 4 - 5 = -1 GB here. The rest is held at zero, since a bar
    // cannot have a part of negative length.
    EXPECT_EQ(MemoryCardViewModel::build(over).parts[3].first, 0.0);
}

// The first argument is whether updates are paused, the second the refresh interval in seconds.
// When paused, the interval no longer appears in the text, and the ring keeps its token while its
// second value drops from 0.3 to 0.
TEST(LiveIndicator, TextsAndColours) {
    const LiveIndicatorViewModel paused = LiveIndicatorViewModel::build(true, 2);
    EXPECT_EQ(paused.text, "Paused");
    EXPECT_EQ(paused.dot, Theme::Paint(Token::gray));
    EXPECT_EQ(paused.ring, Theme::Paint(Token::working, 0));

    struct Case {
        double seconds;
        const char* text;
    };
    // The seconds are cut to a whole number, not rounded: 1.5 gives 1 and 0.25 gives 0.
    // Not-a-number must come out as 0 and has to be caught before the conversion, because turning
    // it into an integer is undefined behaviour in C++.
    const Case cases[] = {{2, "Live \u00B7 every 2 s"},
                          {1.5, "Live \u00B7 every 1 s"},
                          {15, "Live \u00B7 every 15 s"},
                          {0.25, "Live \u00B7 every 0 s"},
                          {std::numeric_limits<double>::quiet_NaN(), "Live \u00B7 every 0 s"}};
    for (const Case& c : cases) {
        const LiveIndicatorViewModel live = LiveIndicatorViewModel::build(false, c.seconds);
        EXPECT_EQ(live.text, QString::fromUtf8(c.text));
        EXPECT_EQ(live.dot, Theme::Paint(Token::working));
        EXPECT_EQ(live.ring, Theme::Paint(Token::working, 0.3));
    }
}

// The argument of pause() is the present state, while the button names what a click will do next:
// false, still running, gives "Pause", and true gives "Resume". For refresh(), true means a scan
// is under way; the text then empties, the button spins and the help says what is going on.
TEST(Toolbar, PauseAndRefreshButtons) {
    const ToolbarButtonViewModel pause = ToolbarButtonViewModel::pause(false);
    EXPECT_EQ(pause.text, "Pause");
    EXPECT_EQ(pause.symbol, "pause");
    EXPECT_EQ(pause.help, "Pause live updates (Ctrl+Shift+P)");
    const ToolbarButtonViewModel resume = ToolbarButtonViewModel::pause(true);
    EXPECT_EQ(resume.text, "Resume");
    EXPECT_EQ(resume.symbol, "play");
    EXPECT_EQ(resume.help, "Resume live updates (Ctrl+Shift+P)");

    const ToolbarButtonViewModel refresh = ToolbarButtonViewModel::refresh(false);
    EXPECT_EQ(refresh.text, "Refresh");
    EXPECT_EQ(refresh.help, "Refresh now (Ctrl+R)");
    EXPECT_FALSE(refresh.spinning);
    const ToolbarButtonViewModel scanning = ToolbarButtonViewModel::refresh(true);
    EXPECT_TRUE(scanning.spinning);
    EXPECT_TRUE(scanning.text.isEmpty());
    EXPECT_EQ(scanning.help, QString::fromUtf8("Rescanning storage\u2026"));
}

TEST(Menus, TitlesFollowTheSettings) {
    auto titles = [](bool paused, bool panel) {
        QStringList out;
        // The loop holds a reference to a data member of the temporary view model, and that keeps
        // the whole temporary alive until the loop ends. If commands became a function returning a
        // reference, that would no longer hold before C++23, and the loop would read a destroyed
        // list.
        for (const MenuCommand& command : MenuViewModel::build({paused, panel}).commands) out << command.title;
        return out;
    };
    // The whole list is compared, so this pins the order of the commands as well as their wording.
    // Adding or moving a command means changing this list and the places that read a command by
    // position.
    EXPECT_EQ(titles(false, false),
              QStringList({"Open Tarrow?", "Refresh Now", "Pause Live Updates", "Show Side Panel",
                           QString::fromUtf8("Settings\u2026"), QString::fromUtf8("Uninstall Tarrow?\u2026"), "Quit",
                           "About Tarrow?", QString::fromUtf8("Check for Updates\u2026")}));
    // mid(2, 2) takes two titles starting at index 2, the pause and side panel commands, whose
    // wording turns with the two flags.
    EXPECT_EQ(titles(true, true).mid(2, 2), QStringList({"Resume Live Updates", "Hide Side Panel"}));
    // A build without an update feed says so where the command was, disabled.
    const MenuCommand update = MenuViewModel::build({false, false, false, false}).commands.back();
    // The command keeps its place at the end of the list and changes only its title and enabled
    // state. Leaving the last two flags out gives an enabled command, so at least one of them
    // defaults to true.
    EXPECT_EQ(update.title, QString::fromUtf8("This build doesn\u2019t check for updates"));
    EXPECT_FALSE(update.enabled);
    EXPECT_TRUE(MenuViewModel::build({}).commands.back().enabled);

    const MenuViewModel vm = MenuViewModel::build({});
    // Commands are looked up by id, so these checks do not depend on the menu order. "missing"
    // sets a command that is not in the menu apart from one that is there without a shortcut,
    // which gives an empty string, as uninstall does below.
    auto shortcut = [&](MenuCommand::Id id) {
        for (const MenuCommand& command : vm.commands)
            if (command.id == id) return command.shortcut.toString();
        return QString("missing");
    };
    EXPECT_EQ(shortcut(MenuCommand::Id::open), "Ctrl+O");
    EXPECT_EQ(shortcut(MenuCommand::Id::refresh), "Ctrl+R");
    EXPECT_EQ(shortcut(MenuCommand::Id::pause), "Ctrl+Shift+P");
    EXPECT_EQ(shortcut(MenuCommand::Id::sidePanel), "Ctrl+Shift+D");
    EXPECT_EQ(shortcut(MenuCommand::Id::settings), "Ctrl+,");
    EXPECT_EQ(shortcut(MenuCommand::Id::quit), "Ctrl+Q");
    EXPECT_EQ(shortcut(MenuCommand::Id::uninstall), "");
}

TEST(Sheets, OneAtATimeInOrder) {
    struct Case {
        SheetInputs in;
        std::optional<Sheet> next;
    };
    // The flags stand in order of precedence, and the first one set wins. From the second row on,
    // each row clears one more flag from the front, so the sheet next in line comes up: with all
    // six set it is setup, with only the last set it is check.
    const Case cases[] = {
        {{}, std::nullopt},
        {{true, true, true, true, true, true}, Sheet::setup},
        {{false, true, true, true, true, true}, Sheet::codexPrompt},
        {{false, false, true, true, true, true}, Sheet::settings},
        {{false, false, false, true, true, true}, Sheet::update},
        {{false, false, false, false, true, true}, Sheet::cleanup},
        {{false, false, false, false, false, true}, Sheet::check},
        // An update waits while the settings are up, and follows them.
        {{false, false, true, true, false, false}, Sheet::settings},
        {{false, false, false, true, false, false}, Sheet::update},
    };
    for (const Case& c : cases) EXPECT_EQ(Sheets::next(c.in), c.next);
}

TEST(Sheets, ToastPrefersTheAppsMessage) {
    using Sheets::ToastMessage;
    // The second member marks a failure; when it is left out, the message is a result.
    const ToastMessage stopped{"Stopped 2"}, moved{"Moved 3 items"}, failed{"Nothing was removed", true};
    EXPECT_EQ(Sheets::toast(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(Sheets::toast(stopped, moved), stopped);
    EXPECT_EQ(Sheets::toast(std::nullopt, moved), moved);
    // Whose message it is decides, not how serious it is: the app's result comes before the
    // storage model's failure.
    EXPECT_EQ(Sheets::toast(stopped, failed), stopped);
    EXPECT_EQ(Sheets::toast(std::nullopt, failed), failed);
}

// A message that tells of a failure shows as a notice (the warning mark, over the detail
// column, until closed), whichever model's it is; only a result keeps the check mark. A notice
// of a file set aside waits behind both.
TEST(MainWindowViewModel, AFailureShowsAsANoticeAndOnlyAResultAsAResult) {
    using Sheets::ToastMessage;
    struct Case {
        const char* name;
        std::optional<ToastMessage> app, storage;
        std::optional<QString> notice;
        std::optional<QString> toast;
        bool asNotice;
    };
    const ToastMessage stopped{"Stopped 2 items."}, couldnt{"1 of 2 couldn’t be stopped.", true};
    const ToastMessage moved{"Moved 3 items"}, nothing{"Nothing was removed · web: in use now", true};
    // A notice is plain text without a failure mark of its own, so whenever it is the one shown,
    // it shows as a notice.
    const QString keptAside = "An older copy is kept in ~/.claude/settings.json.kept.json.";
    // The columns after the name are the app's message, the storage model's message, the notice,
    // the expected text and whether it shows as a notice. The first of the three inputs that is
    // present supplies the text.
    const Case cases[] = {
        {"a result", stopped, std::nullopt, std::nullopt, stopped.text, false},
        {"a failure", couldnt, std::nullopt, std::nullopt, couldnt.text, true},
        {"the storage model's failure", std::nullopt, nothing, std::nullopt, nothing.text, true},
        {"the storage model's result", std::nullopt, moved, keptAside, moved.text, false},
        {"the app's result before the storage failure", stopped, nothing, std::nullopt, stopped.text, false},
        {"the app's failure before the storage result", couldnt, moved, std::nullopt, couldnt.text, true},
        {"a failure before a notice", couldnt, std::nullopt, keptAside, couldnt.text, true},
        {"a notice alone", std::nullopt, std::nullopt, keptAside, keptAside, true},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // All cases run through the same two checks, so the name is added to a failure's output to
        // tell which row it came from.
        SCOPED_TRACE(c.name);
        MainWindowViewModel::Inputs in;
        in.appMessage = c.app;
        in.storageMessage = c.storage;
        in.notice = c.notice;
        const MainWindowViewModel vm = MainWindowViewModel::build(in);
        EXPECT_EQ(vm.toast, c.toast);
        // The flag describes the message that was chosen, not the ones behind it: a result from
        // the app with a storage failure waiting gives false. With no message at all it is false
        // too.
        EXPECT_EQ(vm.toastIsNotice, c.asNotice);
    }
}

// Each of the window's parts takes its own inputs: the state of one never shows in another.
TEST(MainWindowViewModel, EachPartFollowsItsInputs) {
    using Screen = Navigation::Screen;
    struct Case {
        const char* name;
        MainWindowViewModel::Inputs in;
        Screen screen;
        QString live;
        QString pause;
        bool pauseEnabled;
        bool refreshSpinning;
        QString pauseCommand;
        std::optional<QString> toast;
        bool updateCard;
        QString monitoring;
    };
    MainWindowViewModel::Inputs storage;
    storage.navigation.section = AppSection::storage;
    storage.navigation.storageSection = StorageSection::files;
    // Copied from the state above, so Files stays selected. Having a scan decides the screen,
    // while scanning only spins the refresh button: a rescan therefore leaves the Files screen up
    // instead of going back to the waiting screen.
    MainWindowViewModel::Inputs scanned = storage;
    scanned.hasStorageScan = true;
    scanned.storageScanning = true;
    scanned.storageMessage = Sheets::ToastMessage{QStringLiteral("Moved 3 items")};
    // No section is set here, and the expected screen shows that the default is Activity. Both
    // messages are set so that the app's has to win inside the full window model too.
    MainWindowViewModel::Inputs paused;
    paused.paused = true;
    paused.refreshSeconds = 5;
    paused.appMessage = Sheets::ToastMessage{QStringLiteral("Stopped 2")};
    paused.storageMessage = Sheets::ToastMessage{QStringLiteral("Moved 3 items")};
    paused.hookInstalled = true;
    // Demo replaces the live text and disables the pause button, though the button still reads
    // "Pause". The update card comes from the version text alone.
    MainWindowViewModel::Inputs demo;
    demo.demo = true;
    demo.updateVersion = QStringLiteral("1.3");
    MainWindowViewModel::Inputs live;
    live.refreshSeconds = 5;
    live.navigation.codexEnabled = true;
    live.navigation.section = AppSection::codexUsage;
    const QString demoLive = QString::fromUtf8("Demo \u00B7 made-up data");
    const QString every5 = QString::fromUtf8("Live \u00B7 every 5 s");
    // The two storage rows leave the interval unset and expect "every 2 s", so they also pin the
    // default of 2 seconds.
    const Case cases[] = {
        {"storage before its first scan", storage, Screen::storageScanning, QString::fromUtf8("Live \u00B7 every 2 s"),
         "Pause", true, false, "Pause Live Updates", std::nullopt, false, "Limited monitoring"},
        {"storage scanned, rescanning", scanned, Screen::storageFiles, QString::fromUtf8("Live \u00B7 every 2 s"),
         "Pause", true, true, "Pause Live Updates", QStringLiteral("Moved 3 items"), false, "Limited monitoring"},
        {"paused, with both messages", paused, Screen::activity, "Paused", "Resume", true, false, "Resume Live Updates",
         QStringLiteral("Stopped 2"), false, "Full monitoring"},
        {"demo with an update on offer", demo, Screen::activity, demoLive, "Pause", false, false, "Pause Live Updates",
         std::nullopt, true, "Limited monitoring"},
        {"Codex usage", live, Screen::codexUsage, every5, "Pause", true, false, "Pause Live Updates", std::nullopt,
         false, "Limited monitoring"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MainWindowViewModel vm = MainWindowViewModel::build(c.in);
        EXPECT_EQ(vm.screen, c.screen);
        EXPECT_EQ(vm.live.text, c.live);
        EXPECT_EQ(vm.pause.text, c.pause);
        EXPECT_EQ(vm.pause.enabled, c.pauseEnabled);
        EXPECT_EQ(vm.refresh.spinning, c.refreshSpinning);
        // Index 2 is the pause command in the order that the menu test fixes. It must agree with
        // the toolbar's pause button, as both are built from the same flag.
        EXPECT_EQ(vm.menus.commands.at(2).title, c.pauseCommand);
        EXPECT_EQ(vm.toast, c.toast);
        EXPECT_EQ(vm.update.shown, c.updateCard);
        EXPECT_EQ(vm.monitoring.title, c.monitoring);
        // The expected value is computed from the same inputs, so this checks only that the window
        // passes both sections on. What the selection should be is pinned by the navigation tests.
        EXPECT_EQ(vm.navigation.selected,
                  Navigation::selection(c.in.navigation.section, c.in.navigation.storageSection));
    }
}

// The title holds a %1 and a tag on purpose. Were the text used as a QString::arg pattern, the %1
// would be replaced, and escaping would change the tag; both must come out as they went in.
TEST(Confirmations, StopShowsTheRequestVerbatim) {
    const ConfirmationViewModel vm =
        ConfirmationViewModel::stop("Suspend %1 <b>vm</b>?", "Its memory is kept.", "Suspend");
    EXPECT_EQ(vm.title, "Suspend %1 <b>vm</b>?");
    EXPECT_EQ(vm.message, "Its memory is kept.");
    EXPECT_EQ(vm.confirm, "Suspend");
    EXPECT_TRUE(vm.destructive);
    EXPECT_EQ(vm.cancel, "Cancel");
}

TEST(Confirmations, DevContainerHook) {
    // The fourth argument says whether the hook is already there, and so whether the question is
    // about removing or adding it. The last argument is the preview of what would be added; when
    // removing, it must not show up in the message, which the full comparison below proves.
    const ConfirmationViewModel remove =
        ConfirmationViewModel::containerHook("api", "/srv/api", "/home/me", true, "unused");
    EXPECT_EQ(remove.title, "Stop api reporting its sessions?");
    EXPECT_EQ(remove.message, QString::fromUtf8("Takes the hook out of api\u2019s .claude/settings.local.json and "
                                                "removes .claude/tarrow, with its log."));
    EXPECT_EQ(remove.confirm, "Remove");
    EXPECT_TRUE(remove.destructive);

    // The preview spans two lines and must land unchanged, indentation included, between the
    // folder line and the closing explanation.
    const ConfirmationViewModel add = ConfirmationViewModel::containerHook(
        "api", "/srv/api", "/home/me", false, ".claude/settings.local.json\n  adds a hook");
    EXPECT_EQ(add.title, "Report Claude sessions in api?");
    EXPECT_EQ(add.message,
              "Adds to /srv/api, which the dev container shares with this computer:\n\n"
              ".claude/settings.local.json\n  adds a hook\n\nClaude in the container runs it; on this "
              "computer it does nothing. Sessions already running pick it up when they restart.");
    EXPECT_EQ(add.confirm, "Add");
    EXPECT_FALSE(add.destructive);
    // The folder is written from the home the model knows, not this account's.
    EXPECT_TRUE(ConfirmationViewModel::containerHook("api", "/home/me/api", "/home/me", false, "preview")
                    .message.startsWith("Adds to ~/api, "));
}

// The folder is shortened only when it really lies inside the given home: /home/ann/.codex becomes
// ~/.codex, while /opt/codex stays whole.
TEST(CodexPrompt, NamesCodexFolderShortInsideHome) {
    const CodexPromptViewModel inside = CodexPromptViewModel::build("/home/ann/.codex", "/home/ann");
    EXPECT_EQ(inside.boxText,
              "Found in ~/.codex. Sessions, commands, what they start, tokens and your plan's limits, "
              "all from Codex's own files: nothing to install.");
    EXPECT_TRUE(CodexPromptViewModel::build("/opt/codex", "/home/ann").boxText.startsWith("Found in /opt/codex. "));
    // This path begins with the same letters as the home but lies in a different folder. Comparing
    // prefixes without the separator would turn it into ~ex/.codex.
    EXPECT_TRUE(CodexPromptViewModel::build("/home/annex/.codex", "/home/ann")
                    .boxText.startsWith("Found in /home/annex/.codex. "));
    EXPECT_EQ(inside.title, "Watch Codex too?");
    EXPECT_EQ(inside.decline, "Not now");
    EXPECT_EQ(inside.accept, "Turn on Codex beta");
    // Only the two ends of the note are pinned, so the wording between them can change without
    // touching this test.
    EXPECT_TRUE(inside.note.endsWith(QString::fromUtf8("in Settings \u203A General.")));
    EXPECT_TRUE(inside.note.startsWith("Everything stays on this computer."));
}

} // namespace
