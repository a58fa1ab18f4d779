// The Monitoring tab's view models: the version rows of the hook and the plug-in, the order
// of the sessions that run the plug-in, the hook's and the plug-in's rows with their buttons,
// the age of the last hook event, the desktop app's access, the Codex block and what the
// uninstall section shows after an uninstall that stopped at a failed step.

#include "Screens/Settings/CodexMonitoringViewModel.h"
#include "Screens/Settings/SettingsMonitoringViewModel.h"
#include "Screens/Settings/VersionRowsViewModel.h"

#include <gtest/gtest.h>

namespace {

using How = PluginWriters::SessionVersion::How;
using Pair = PluginSessionRowsViewModel::Pair;

// The two icons a version row can carry. The table test below picks between them by the row's
// current flag alone.
const QString warning = QStringLiteral("exclamationmark-triangle-fill");
const QString check = QStringLiteral("checkmark-circle-fill");

// The defaults describe an ordinary open session. A pid of 0 stands for a session without a
// process, which gets no row, and the start time is what the install history is compared with.
SessionInfo session(const std::string& id, const std::string& title, int32_t pid = 100, double started = 1000) {
    SessionInfo info;
    info.live.sessionId = id;
    info.live.pid = pid;
    info.live.startedAt = Instant{started};
    info.title = title;
    return info;
}

// The title serves as the id too, so two pairs with the same title also share an id; a test that
// has to tell them apart must set the ids itself.
Pair pair(const std::string& title, std::optional<std::string> version, How how) {
    return {session(title, title), {std::move(version), how}};
}

std::vector<std::string> titles(const std::vector<Pair>& pairs) {
    std::vector<std::string> out;
    for (const Pair& p : pairs) out.push_back(p.session.title);
    return out;
}

// Joins title and value, as in "Old = 1.0", so one comparison covers the rows' order, their number
// and their text.
std::vector<QString> values(const PluginSessionRowsViewModel& vm) {
    std::vector<QString> out;
    for (const auto& row : vm.rows) out.push_back(row.title + QStringLiteral(" = ") + row.value);
    return out;
}

// The default time of 2000 lies after the default start of 1000, so a report made with both
// defaults falls within the session's run.
PluginWriters::Writer writer(const std::string& id, const std::string& version, double at = 2000) {
    return {.sessionId = id, .version = version, .at = Instant{at}};
}

} // namespace

TEST(VersionRowsViewModel, ThePluginMatchesOnlyTheSameKnownTextAndTheHookOnTheInstallersWord) {
    struct Case {
        const char* name;
        VersionRowsViewModel vm;
        QString installed;
        QString carried;
        bool current;
    };
    const std::optional<std::string> none;
    // The hook's arguments are the recorded version, the verdict and the carried version. Without
    // a record, a current hook borrows the carried 1.3.0 as its installed version, and one that
    // isn't current reads "earlier version". A dev build carries no version to borrow, so even a
    // current hook reads "earlier version" there.
    const std::vector<Case> cases = {
        {"1.2.0 against 1.2: no numeric match", VersionRowsViewModel::plugin("1.2.0", "1.2"), "installed: 1.2.0",
         "this app: 1.2", false},
        {"equal", VersionRowsViewModel::plugin("1.2.0", "1.2.0"), "installed: 1.2.0", "this app: 1.2.0", true},
        {"a dev plug-in", VersionRowsViewModel::plugin("dev", "1.2.0"), "installed: dev", "this app: 1.2.0", false},
        {"unknown installed", VersionRowsViewModel::plugin(none, "1.2.0"), "installed: unknown", "this app: 1.2.0",
         false},
        {"both unknown never match", VersionRowsViewModel::plugin(none, none), "installed: unknown", "this app: \u2013",
         false},
        {"carried unknown", VersionRowsViewModel::plugin("1.2.0", none), "installed: 1.2.0", "this app: \u2013", false},
        {"hook recorded and current", VersionRowsViewModel::hook("1.2.0", true, "1.2.0"), "installed: 1.2.0",
         "this app: 1.2.0", true},
        {"hook 1.2 judged current beside app 1.2.0", VersionRowsViewModel::hook("1.2", true, "1.2.0"), "installed: 1.2",
         "this app: 1.2.0", true},
        {"hook without a version, current", VersionRowsViewModel::hook(none, true, "1.3.0"), "installed: 1.3.0",
         "this app: 1.3.0", true},
        {"hook without a version, not current", VersionRowsViewModel::hook(none, false, "1.3.0"),
         "installed: earlier version", "this app: 1.3.0", false},
        {"a dev build's hook", VersionRowsViewModel::hook("dev", false, none), "installed: dev", "this app: This build",
         false},
        {"dev build, current hook without a version", VersionRowsViewModel::hook(none, true, none),
         "installed: earlier version", "this app: This build", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.vm.installed, c.installed);
        EXPECT_EQ(c.vm.carried, c.carried);
        EXPECT_EQ(c.vm.current, c.current);
        // Icon and tooltip follow from the flag alone, so they can't disagree with it, whatever
        // the two version texts say.
        EXPECT_EQ(c.vm.symbol, c.current ? check : warning);
        EXPECT_EQ(c.vm.tooltip, c.current ? QStringLiteral("Matches this app")
                                          : QStringLiteral("Doesn\u2019t match this app: Reinstall puts this "
                                                           "app\u2019s version in place"));
    }
}

// Sessions on another version than the needed one come first. Among them the keys are, in turn:
// reported before inferred, unknown version before known, lower version first, then title.
// Sessions that match are sorted by title alone, so there neither the version nor how it is known
// plays a part.
TEST(PluginSessionRowsViewModel, SessionsOnAnotherVersionComeFirstByHowVersionAndTitle) {
    struct Case {
        const char* name;
        std::vector<Pair> pairs;
        std::optional<std::string> needed;
        std::vector<std::string> order;
    };
    // Numbers inside versions and titles compare as numbers: 9 is less than 10, so 1.9.2 precedes
    // 1.10.0, where plain text order would put the "1" of "10" first. The cases of two differing
    // sessions list them in the wrong order, so handing the input back unchanged would fail.
    const std::vector<Case> cases = {
        {"reported before inferred, behind before matching",
         {pair("A on", "2.0", How::reported), pair("B start", "1.0", How::fromStart),
          pair("C reported", "1.0", How::reported)},
         "2.0",
         {"C reported", "B start", "A on"}},
        {"1.9.2 before 1.10.0",
         {pair("X", "1.10.0", How::reported), pair("Y", "1.9.2", How::reported)},
         "2.0",
         {"Y", "X"}},
        {"1.2 before 1.2.0 (a text before the text it begins)",
         {pair("X", "1.2.0", How::reported), pair("Y", "1.2", How::reported)},
         "2.0",
         {"Y", "X"}},
        {"an unknown version before a known one",
         {pair("X", "1.0", How::reported), pair("Y", std::nullopt, How::reported)},
         "2.0",
         {"Y", "X"}},
        {"Session 2 before Session 10, and case aside",
         {pair("Session 10", "1.0", How::reported), pair("session 2", "1.0", How::reported)},
         "2.0",
         {"session 2", "Session 10"}},
        {"an accented title among the plain ones, not after them",
         {pair("Zoe", "1.0", How::reported), pair("\u00C9mile", "1.0", How::reported)},
         "2.0",
         {"\u00C9mile", "Zoe"}},
        {"matching ones by title only",
         {pair("Zed", "2.0", How::fromStart), pair("Session 10", "2.0", How::reported),
          pair("Session 9", "2.0", How::fromStart)},
         "2.0",
         {"Session 9", "Session 10", "Zed"}},
        {"equal under every key keep their order",
         {pair("Same", "1.0", How::reported), pair("Same", "1.0", How::reported)},
         "2.0",
         {"Same", "Same"}},
        {"nothing carried: unknowns match, known ones are behind",
         {pair("B", std::nullopt, How::fromStart), pair("A", "1.0", How::reported),
          pair("C", std::nullopt, How::reported)},
         std::nullopt,
         {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(titles(PluginSessionRowsViewModel::ordered(c.pairs, c.needed)), c.order);
    }
    // The two that are equal under every key keep their order: told apart by id.
    std::vector<Pair> twins = {pair("Same", "1.0", How::reported), pair("Same", "1.0", How::reported)};
    twins[0].session.live.sessionId = "first";
    twins[1].session.live.sessionId = "second";
    // Needs a stable sort: with all keys equal, std::sort would be free to swap the two. The table
    // above can't notice a swap, since it compares titles and both are "Same".
    const auto kept = PluginSessionRowsViewModel::ordered(twins, "2.0");
    EXPECT_EQ(kept[0].session.id(), "first");
    EXPECT_EQ(kept[1].session.id(), "second");
}

// Follows five sessions through build(): those without a process are dropped, a report decides the
// version where there is one, otherwise the start time is looked up in the install history, and
// the result is sorted and put into words.
TEST(PluginSessionRowsViewModel, RowsSayHowEachSessionsVersionIsKnown) {
    // "new" reported the carried version, "old" reported an older one, "inferred" started
    // after 1.0 was installed, "early" before any install; "closed" has no process.
    const std::vector<SessionInfo> sessions = {session("new", "New work"), session("closed", "Closed", 0),
                                               session("early", "Early", 100, 500),
                                               session("inferred", "Inferred", 100, 1500), session("old", "Old")};
    const std::vector<PluginWriters::Writer> writers = {writer("new", "2.0"), writer("old", "1.0")};
    // 1.0 went in at 1000 and 2.0 at 3000. A start at 1500 lies between them and gives 1.0; a
    // start at 500 lies before both and gives no version. "new" started at 1000 and would be given
    // 1.0, but its report of 2.0 takes precedence.
    const std::vector<PluginWriters::Install> history = {{"1.0", Instant{1000}}, {"2.0", Instant{3000}}};
    const auto vm = PluginSessionRowsViewModel::build(sessions, writers, history, "2.0");
    EXPECT_EQ(vm.heading, "Running in sessions");
    EXPECT_FALSE(vm.empty);
    // Four rows from five sessions, as "closed" has pid 0. "Old" leads because it reported its
    // 1.0; of the two inferred ones the unknown version precedes 1.0; "New work" matches the
    // carried 2.0 and comes last. The question mark shows a version that is inferred.
    EXPECT_EQ(values(vm),
              (std::vector<QString>{"Old = 1.0", "Early = not loaded", "Inferred = 1.0?", "New work = 2.0"}));
    // The checks below index the rows, so a wrong number has to end the test before them.
    ASSERT_EQ(vm.rows.size(), 4u);
    // Amber is for a session known by its own report to run another version. "Early" is sorted
    // among those that don't match too, but has no version to show and stays plain.
    EXPECT_TRUE(vm.rows[0].amber);
    EXPECT_EQ(vm.rows[0].tooltip, "Reported by the session");
    EXPECT_FALSE(vm.rows[1].amber);
    EXPECT_EQ(vm.rows[1].tooltip,
              "Not reported since it started. It started before the plugin was installed; if it "
              "has reloaded since, it says which version as soon as it's next used.");
    EXPECT_EQ(vm.rows[2].tooltip,
              "Not reported since it started. It started with 1.0; if it has reloaded since, it "
              "says which version as soon as it's next used.");
    EXPECT_FALSE(vm.rows[2].check);
    EXPECT_TRUE(vm.rows[3].check);
    EXPECT_FALSE(vm.rows[3].amber);
    EXPECT_EQ(vm.rows[3].id, "new");
    // The note explains the question mark, and a row carries one here. The next case, with a
    // single session that reported the carried version, must come without it.
    ASSERT_TRUE(vm.note);
    EXPECT_TRUE(vm.note->startsWith("A version with a ? is the one the session started with"))
        << vm.note->toStdString();

    // Everyone on the carried version: no note.
    const auto current = PluginSessionRowsViewModel::build({session("new", "New work")}, writers, history, "2.0");
    // The writers still hold the report of "old", but that session isn't in the list passed in:
    // rows come from the sessions, and a report alone makes none.
    EXPECT_EQ(values(current), std::vector<QString>{"New work = 2.0"});
    EXPECT_FALSE(current.note);
    // Nothing carried: an unknown version matches and shows a dash with the mark.
    const auto unknown =
        PluginSessionRowsViewModel::build({session("early", "Early", 100, 500)}, {}, history, std::nullopt);
    // The session is the same "Early" that read "not loaded" above. With no carried version,
    // unknown equals unknown, so it now counts as a match and shows a dash with the check mark.
    EXPECT_EQ(values(unknown), std::vector<QString>{"Early = \u2013"});
    EXPECT_TRUE(unknown.rows[0].check);
    // No session with a process.
    const auto none = PluginSessionRowsViewModel::build({session("closed", "Closed", 0)}, writers, history, "2.0");
    // The text for an empty list is set when no row is left after sessions without a process are
    // dropped, not just when the list passed in was empty.
    EXPECT_EQ(none.empty, "No sessions open");
    EXPECT_TRUE(none.rows.empty());
    EXPECT_FALSE(none.note);
}

// One set of inputs is changed step by step and the view model is built afresh after each step.
// What an earlier step has set still holds in the later ones, so the order of the blocks matters.
TEST(SettingsMonitoringViewModel, HookAndPluginRowsFollowTheInstallStateAndTheSheetsState) {
    SettingsMonitoringViewModel::Inputs in;
    in.planSourceNote = "No plan reading yet. Add the companion plugin in Settings.";
    auto vm = SettingsMonitoringViewModel::build(in, Instant{5000});
    // Whole controls are compared, so the fields not named here are checked as well: they must
    // have their default values, which for a hook that isn't in means not busy and no Remove
    // button.
    EXPECT_EQ(vm.hook, (SettingsMonitoringViewModel::Control{.status = "Off", .primary = "Add\u2026"}));
    EXPECT_FALSE(vm.hookVersion);
    EXPECT_EQ(vm.plugin, (SettingsMonitoringViewModel::Control{.status = "Not installed", .primary = "Install\u2026"}));
    EXPECT_FALSE(vm.pluginVersion);
    EXPECT_FALSE(vm.pluginSessions);
    EXPECT_FALSE(vm.lastRecorded);
    EXPECT_FALSE(vm.codex) << "Codex is not watched";
    EXPECT_EQ(vm.planLimits.value, in.planSourceNote);

    // In, but the app carries neither copy; a plug-in action under way.
    in.hookInstalled = true;
    // Without a carried copy Reinstall has nothing to put in place and goes off. The expected
    // control says nothing about removeEnabled, so Remove keeps its default.
    in.carriesHook = false;
    in.connectorInstalled = true;
    in.carriesPlugin = false;
    // A plug-in action under way turns off both of its buttons, Remove included. The hook's
    // control, built from the same inputs, isn't busy: the two flags are independent.
    in.pluginBusy = true;
    in.hookResult = "Hook reinstalled. Sessions use it from their next tool call.";
    vm = SettingsMonitoringViewModel::build(in, Instant{5000});
    EXPECT_EQ(vm.hook, (SettingsMonitoringViewModel::Control{
                           .status = "On", .primary = "Reinstall", .primaryEnabled = false, .remove = "Remove"}));
    EXPECT_EQ(vm.plugin, (SettingsMonitoringViewModel::Control{.status = "Installed",
                                                               .busy = true,
                                                               .primary = "Reinstall",
                                                               .primaryEnabled = false,
                                                               .remove = "Remove",
                                                               .removeEnabled = false}));
    EXPECT_EQ(vm.hookResult, in.hookResult);
    ASSERT_TRUE(vm.hookVersion);
    // No carried version is given, and the two rows word that differently: the hook says "This
    // build", the plug-in shows a dash.
    EXPECT_EQ(vm.hookVersion->carried, "this app: This build");
    ASSERT_TRUE(vm.pluginVersion);
    EXPECT_EQ(vm.pluginVersion->carried, "this app: \u2013");
    ASSERT_TRUE(vm.pluginSessions);
    EXPECT_EQ(vm.pluginSessions->empty, "No sessions open");

    // Both reasons for a switched-off Reinstall, the lacking copy and the running action, are
    // lifted together, so the two buttons must come back on and the busy mark go.
    in.carriesPlugin = true;
    in.pluginBusy = false;
    vm = SettingsMonitoringViewModel::build(in, Instant{5000});
    EXPECT_TRUE(vm.plugin.primaryEnabled);
    EXPECT_TRUE(vm.plugin.removeEnabled);
    EXPECT_FALSE(vm.plugin.busy);

    // A hook action under way, in or out.
    in.carriesHook = true;
    // The copy is now carried, so it's the running action alone that turns Reinstall off here.
    in.hookBusy = true;
    vm = SettingsMonitoringViewModel::build(in, Instant{5000});
    EXPECT_EQ(vm.hook, (SettingsMonitoringViewModel::Control{.status = "On",
                                                             .busy = true,
                                                             .primary = "Reinstall",
                                                             .primaryEnabled = false,
                                                             .remove = "Remove",
                                                             .removeEnabled = false}));
    // The hook goes out while its action is still marked as running. The control keeps the busy
    // mark, drops Remove and goes back to "Add…"; primaryEnabled isn't set to false as it is for
    // Reinstall.
    in.hookInstalled = false;
    vm = SettingsMonitoringViewModel::build(in, Instant{5000});
    EXPECT_EQ(vm.hook, (SettingsMonitoringViewModel::Control{.status = "Off", .busy = true, .primary = "Add\u2026"}));
}

// The age is worked out from the event's time and the time passed to build(). The inputs leave
// hookInstalled at its default, so the row depends on there being an event and not on the hook
// being in.
TEST(SettingsMonitoringViewModel, LastRecordedIsJustNowUnderTenSecondsAndShowsWithoutTheHook) {
    struct Case {
        double ago;
        QString shown;
    };
    // The values sit on both sides of each limit. 9.9 is still "just now" and 10 is the first to
    // be counted; 59.9 is cut to 59 and not rounded up to a minute; 7200 divided by 3600 gives 2
    // hours. An event 5 seconds ahead of the clock reads "just now" and not a negative age.
    for (const Case& c : std::vector<Case>{{0, "just now"},
                                           {9.9, "just now"},
                                           {10, "10 s ago"},
                                           {59.9, "59 s ago"},
                                           {60, "1 min ago"},
                                           {7200, "2 h ago"},
                                           {-5, "just now"}}) {
        SettingsMonitoringViewModel::Inputs in;
        in.hookLastSeen = Instant{10'000 - c.ago};
        const auto vm = SettingsMonitoringViewModel::build(in, Instant{10'000});
        ASSERT_TRUE(vm.lastRecorded) << "shown while the snapshot has a hook event, hook in or not";
        EXPECT_EQ(vm.lastRecorded->label, "Last recorded");
        EXPECT_EQ(vm.lastRecorded->value, c.shown) << c.ago;
    }
}

// The questions are asked in order. A missing desktop app decides the text even when the access
// reads "ok"; then comes an access that isn't known, which gives a dash; then the two values with
// a text of their own. Whatever is left falls to the last text.
TEST(SettingsMonitoringViewModel, ClaudeAppAccessSaysTheFirstThatApplies) {
    struct Case {
        bool present;
        std::optional<std::string> access;
        QString shown;
    };
    // The last case shows that values are compared with regard to case: "OK" isn't "ok" and gets
    // the same text as "unavailable".
    const std::vector<Case> cases = {
        {false, "ok", "Not available on Linux"},
        {true, std::nullopt, "\u2013"},
        {true, "ok", "Connected"},
        {true, "needs-access", "Run /tarrow-connect-qby in the Claude app"},
        {true, "unavailable", "Open a Code session in the Claude app"},
        {true, "OK", "Open a Code session in the Claude app"},
    };
    for (const Case& c : cases) {
        SettingsMonitoringViewModel::Inputs in;
        in.desktopAppPresent = c.present;
        in.appAccess = c.access;
        const auto vm = SettingsMonitoringViewModel::build(in, Instant{});
        EXPECT_EQ(vm.appAccess.label, "Claude app access");
        EXPECT_EQ(vm.appAccess.value, c.shown) << c.access.value_or("none");
    }
}

// Checks that the report passes through unchanged, line by line, and then what the section says
// with no report. The lines hold curly apostrophes, so they also have to survive the way from
// UTF-8 into a QString and back.
TEST(SettingsMonitoringViewModel, AnUninstallThatStoppedListsEveryLineOfItsReport) {
    // One failed step at a time, as the uninstaller words them; the report's lines are shown
    // as they are, in order, and nothing else is added.
    const std::vector<std::vector<std::string>> reports = {
        {"Couldn’t remove the hook: Couldn’t read ~/.claude/settings.json. It may not be valid JSON; nothing was "
         "changed.",
         "The companion plugin wasn’t installed.", "Deleted ~/.local/share/Tarrow."},
        {"Removed the hook from ~/.claude/settings.json (a backup was saved beside it).",
         "Couldn’t uninstall the companion plugin: Claude Code’s command-line tool wasn’t found.",
         "Deleted ~/.local/share/Tarrow except ~/.local/share/Tarrow/marketplace, which Claude Code still uses for the "
         "companion plugin."},
        {"The hook wasn’t in ~/.claude/settings.json.", "The companion plugin wasn’t installed.",
         "Couldn’t delete ~/.local/share/Tarrow: Permission denied"},
        {"The hook wasn’t in ~/.claude/settings.json.", "The companion plugin wasn’t installed.",
         "Deleted ~/.local/share/Tarrow.", "Couldn’t delete ~/.config/autostart/tarrow.desktop: Is a directory."},
    };
    for (const auto& report : reports) {
        SettingsMonitoringViewModel::Inputs in;
        in.uninstallReport = report;
        const auto vm = SettingsMonitoringViewModel::build(in, Instant{});
        // Equal sizes are what makes the indexing below valid, and they also rule out a line added
        // to the report or left out of it.
        ASSERT_EQ(vm.report.size(), report.size());
        for (size_t i = 0; i < report.size(); ++i) EXPECT_EQ(vm.report[i].toStdString(), report[i]);
    }
    SettingsMonitoringViewModel::Inputs none;
    // The note comes in ready-made with the program's path. The footer has to end with it word for
    // word, whatever the footer says before it.
    none.programNote =
        "Tarrow itself stays installed at /usr/bin/tarrow: remove it with your package manager, or "
        "delete it if you put it there yourself.";
    const auto vm = SettingsMonitoringViewModel::build(none, Instant{});
    EXPECT_TRUE(vm.report.empty());
    EXPECT_EQ(vm.uninstallHeader, "Uninstall");
    EXPECT_EQ(vm.uninstallLabel, "Remove everything");
    EXPECT_EQ(vm.uninstallButton, "Uninstall\u2026");
    EXPECT_TRUE(vm.uninstallFooter.endsWith(none.programNote)) << "the program itself is never deleted";
    // The quotes are part of the command, so that a home folder with a space in its name stays one
    // word in the shell, and $HOME is left for the shell to fill in.
    EXPECT_EQ(vm.commandFooter,
              "If you\u2019ve already deleted the app, this command in a terminal does the same "
              "clean-up: \"$HOME/.local/share/Tarrow/hook/tarrow-hook\" --uninstall");
    // The dialog's texts are built without any inputs, so they are the same for every state of the
    // tab. The tab's own test looks for these captions on the message box.
    const UninstallConfirmation dialog = UninstallConfirmation::build();
    EXPECT_EQ(dialog.title, "Uninstall Tarrow?");
    EXPECT_EQ(dialog.message,
              "Your Claude sessions, chat histories and settings are kept. Only what this app added is removed.");
    EXPECT_EQ(dialog.hookAndPluginOnly, "Remove Hook and Plugin Only");
    EXPECT_EQ(dialog.cancel, "Cancel");
}

// The first row counts the sessions, while the version comes from the one with the latest
// activity, wherever it stands in the list.
TEST(CodexMonitoringViewModel, RowsCountTheHistoriesAndTakeTheNewestSessionsVersion) {
    auto codexSession = [](const std::string& id, double last, std::optional<std::string> cli) {
        CodexSession s;
        s.id = id;
        s.lastActivity = Instant{last};
        s.cliVersion = std::move(cli);
        return s;
    };
    struct Case {
        const char* name;
        std::vector<CodexSession> sessions;
        QString histories;
        QString version;
    };
    // Twelve copies of one session, with the same id, still count as twelve: the number is the
    // length of the list.
    std::vector<CodexSession> twelve(12, codexSession("s", 1, "0.9.0"));
    // In the fourth case the session at 20 is newer than the one at 10 but has no version, so a
    // dash is shown and not the older 0.46.0. In the last, two sessions share the time 20 and the
    // first in the list wins, giving 0.47.0. One session also gets the singular wording.
    const std::vector<Case> cases = {
        {"none", {}, "None yet", "\u2013"},
        {"one", {codexSession("a", 10, "0.46.0")}, "1 session in the last two weeks", "0.46.0"},
        {"twelve", twelve, "12 sessions in the last two weeks", "0.9.0"},
        {"the newest has no version: no older one instead",
         {codexSession("old", 10, "0.46.0"), codexSession("new", 20, std::nullopt)},
         "2 sessions in the last two weeks",
         "\u2013"},
        {"a tie: the first of them",
         {codexSession("a", 20, "0.47.0"), codexSession("b", 20, "0.48.0"), codexSession("c", 5, "0.49.0")},
         "3 sessions in the last two weeks",
         "0.47.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The arguments go by position: the sessions, the note for the second row, whether the
        // files were recognised, the Codex folder and the home folder. The last two are both plain
        // paths, so swapping them would still compile.
        const auto vm =
            CodexMonitoringViewModel::build({c.sessions, "Codex note", true, "/home/ann/.codex", "/home/ann"});
        ASSERT_EQ(vm.rows.size(), 3u);
        EXPECT_EQ(vm.rows[0].label, "Histories read");
        EXPECT_EQ(vm.rows[0].value, c.histories);
        // The second row repeats the note as it was passed in. The third is the same in all the
        // cases, with or without sessions.
        EXPECT_EQ(vm.rows[1].value, "Codex note");
        EXPECT_EQ(vm.rows[2].value, "From its history");
        EXPECT_EQ(vm.version, c.version);
    }
}

// Builds the block with no sessions, once recognised with the folder inside the home folder and
// once not recognised with it outside, to check the header, the recognition row and the footer.
TEST(CodexMonitoringViewModel, TheFooterNamesTheFolderAndRecognitionSaysWhetherFiguresAreRead) {
    auto vm = CodexMonitoringViewModel::build({{}, "", true, "/home/ann/.codex", "/home/ann"});
    EXPECT_EQ(vm.header, "Codex");
    EXPECT_EQ(vm.recognition, "Recognised");
    EXPECT_TRUE(vm.recognised);
    // The folder /home/ann/.codex lies in the home folder /home/ann, so that part is shortened to
    // ~ and the footer reads ~/.codex.
    EXPECT_EQ(vm.footer,
              "Read from Codex\u2019s own files in ~/.codex: nothing to install. Codex has no hook, so what "
              "its sessions start is linked from the commands in their history, and marked History. If an "
              "update to Codex changes those files, this says Not recognised and those figures are left "
              "out.");
    // This folder isn't inside the home folder, so it is shown in full. The flag turns the
    // recognition text and its mark together, while the footer still opens in the same way.
    vm = CodexMonitoringViewModel::build({{}, "", false, "/srv/codex", "/home/ann"});
    EXPECT_EQ(vm.recognition, "Not recognised");
    EXPECT_FALSE(vm.recognised);
    EXPECT_TRUE(vm.footer.startsWith("Read from Codex\u2019s own files in /srv/codex: ")) << vm.footer.toStdString();
}
