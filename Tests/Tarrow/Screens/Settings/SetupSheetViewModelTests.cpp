// The setup sheet's texts and states: each step's badge, lines, result and button, the
// footer's label, and what the sheet says beforehand about Claude Code's settings file.

#include "Screens/Settings/SetupSheetViewModel.h"

#include "Setup/ConnectorInstaller.h"

#include <gtest/gtest.h>

namespace {

using Theme::Token;
using State = HookInstaller::SettingsCheck::State;
using Line = SetupSheetViewModel::Line;
using Action = SetupSheetViewModel::Action;
using Inputs = SetupSheetViewModel::Inputs;
using Outcome = AppModel::SetupOutcome;
constexpr auto installPlugin = AppModel::SetupAction::installPlugin;
// Each build here gets this same moment, so no expected text or state can vary with the real
// clock.
const Instant now{1.8e9};

// Supplies the moment, so tests differ only in their inputs. The qualified call reaches the
// class's own static function rather than this one.
SetupSheetViewModel build(const Inputs& in) { return SetupSheetViewModel::build(in, now); }

// The starting point each test changes: a readable settings file that is no link, with nothing
// installed, running or tried. Only the texts and the file's state are set. The rest keeps the
// defaults of Inputs, so the tests rely on both carried copies counting as present, and on the
// change and the backup being switched on. Paths come already shortened with ~, and the sheet's
// sentences are expected to repeat them as given.
Inputs fresh() {
    Inputs in;
    in.preview = QStringLiteral("\"hooks\": {…}");
    in.settingsFile = QStringLiteral("~/.claude/settings.json");
    in.claudeFolder = QStringLiteral("~/.claude");
    in.supportFolder = QStringLiteral("~/.local/share/Tarrow");
    in.settings = HookInstaller::SettingsCheck{State::readable, std::nullopt};
    return in;
}

TEST(SetupSheetViewModel, FixedTextsAndTheComparison) {
    const SetupSheetViewModel vm = build(fresh());
    EXPECT_EQ(vm.title, "Set up monitoring");
    EXPECT_EQ(vm.subtitle, "Two optional steps. Nothing changes until you choose to add each one.");
    EXPECT_EQ(vm.hookStep.title, "Link everything Claude starts to its session");
    EXPECT_EQ(vm.withHook.title, "With the hook");
    EXPECT_EQ(vm.withHook.color, Theme::Paint(Token::accent));
    EXPECT_TRUE(vm.withHook.tick);
    // Comparing whole lists pins the order and the number of lines as well as their words.
    EXPECT_EQ(vm.withHook.lines,
              QStringList({"Every VM, container and process linked to the session that started it, for certain",
                           QString::fromUtf8("Each session\u2019s tool calls as they start, not only once they finish"),
                           "Anything left running is flagged as soon as its session closes"}));
    EXPECT_EQ(vm.withoutHook.title, "Without it");
    EXPECT_EQ(vm.withoutHook.color, Theme::Paint(Token::secondary));
    EXPECT_FALSE(vm.withoutHook.tick);
    EXPECT_EQ(vm.withoutHook.lines, QStringList({"Sessions, CPU and memory still shown",
                                                 "VMs and containers linked only by matching chat histories",
                                                 "Timelines a few seconds behind"}));
    EXPECT_EQ(vm.changeTitle, "What changes on your computer");
    // The path is the settingsFile text from fresh(), repeated as it was passed in.
    EXPECT_EQ(vm.changeIntro, "Adds this to ~/.claude/settings.json, keeping everything already there in its order:");
    EXPECT_EQ(vm.preview, QString::fromUtf8("\"hooks\": {…}")) << "the installer's own text, verbatim";
    // Only the ending and one phrase of this note are pinned, so the rest can be reworded without
    // touching the test.
    EXPECT_TRUE(
        vm.changeNote.endsWith(QString::fromUtf8("Claude Code runs hooks only in folders you\u2019ve trusted.")));
    EXPECT_TRUE(vm.changeNote.contains("sends nothing off this computer"));
    EXPECT_EQ(vm.pluginStep.title, "Show your plan limits and daily budget");
    EXPECT_EQ(vm.pluginNote,
              QString::fromUtf8("It\u2019s installed with Claude Code\u2019s own plugin commands, from a folder in "
                                "~/.local/share/Tarrow. In terminal sessions it reads your 5-hour and weekly limits; "
                                "per-model limits come only through the Claude desktop app, which has no Linux "
                                "version."));
    EXPECT_EQ(vm.footer, QString::fromUtf8("You can change either at any time in Settings \u203a Monitoring."));
    // The view tests expect this same sentence as the model's last message after the hook goes in,
    // so the two must change together.
    EXPECT_EQ(SetupSheetTexts::hookAdded(), "Hook added. New sessions are linked straight away.");
}

TEST(SetupSheetViewModel, StepStatesFollowTheModelAndTheSheet) {
    // One row of the table: a change to fresh inputs, and what both steps and the footer must then
    // show. Listing both steps in each row also proves that a change to one leaves the other
    // alone.
    struct Case {
        const char* name;
        std::function<void(Inputs&)> set;
        bool hookDone;
        bool backupShown;
        Action hook;
        bool pluginDone;
        Action plugin;
        QString leave;
    };
    // The expected buttons of steps still to do: enabled, neither done nor busy. The rows derive
    // their variants from these two.
    const Action addHook{false, "Added", "Add the hook", true, false};
    const Action install{false, "Installed", "Install the plugin", true, false};
    // Takes the action by value and returns the changed copy, so addHook and install stay as they
    // are for the next row.
    const auto with = [](Action action, auto change) {
        change(action);
        return action;
    };
    const auto done = [](Action& a) { a.done = true; };
    const auto disabled = [](Action& a) { a.enabled = false; };
    // Busy implies disabled: a step that is under way must not take a second press, so both flags
    // are expected to change together.
    const auto busy = [](Action& a) {
        a.enabled = false;
        a.busy = true;
    };
    // The footer follows the hook alone: with only the plug-in in, it still says "Not now", and
    // with only the hook in, it already says "Done". The backup checkbox also goes with the hook,
    // since it concerns only the change to settings.json. While the hook is being added it is
    // still there.
    for (const auto& c : std::vector<Case>{
             {"nothing done", [](Inputs&) {}, false, true, addHook, false, install, "Not now"},
             {"hook in", [](Inputs& in) { in.hookInstalled = true; }, true, false, with(addHook, done), false, install,
              "Done"},
             {"only the plug-in in", [](Inputs& in) { in.connectorInstalled = true; }, false, true, addHook, true,
              with(install, done), "Not now"},
             {"both in",
              [](Inputs& in) {
                  in.hookInstalled = true;
                  in.connectorInstalled = true;
              },
              true, false, with(addHook, done), true, with(install, done), "Done"},
             {"no hook program carried", [](Inputs& in) { in.carriesHook = false; }, false, true,
              with(addHook, disabled), false, install, "Not now"},
             {"no plug-in carried", [](Inputs& in) { in.carriesPlugin = false; }, false, true, addHook, false,
              with(install, disabled), "Not now"},
             {"installing", [](Inputs& in) { in.installingPlugin = true; }, false, true, addHook, false,
              with(install, busy), "Not now"},
             {"adding the hook", [](Inputs& in) { in.addingHook = true; }, false, true, with(addHook, busy), false,
              install, "Not now"},
         }) {
        SCOPED_TRACE(c.name);
        Inputs in = fresh();
        c.set(in);
        const SetupSheetViewModel vm = build(in);
        // The title is taken from the result itself, so this compares only the number and the done
        // state. The titles are pinned in the test of fixed texts.
        EXPECT_EQ(vm.hookStep, (SetupSheetViewModel::StepTitle{1, vm.hookStep.title, c.hookDone}));
        EXPECT_EQ(vm.pluginStep, (SetupSheetViewModel::StepTitle{2, vm.pluginStep.title, c.pluginDone}));
        EXPECT_EQ(vm.backupCheckbox.has_value(), c.backupShown);
        // The wording is compared only where a checkbox is expected; elsewhere the optional must
        // be empty, as checked just above.
        if (c.backupShown) {
            EXPECT_EQ(vm.backupCheckbox, "Save a copy of settings.json before changing it");
        }
        EXPECT_EQ(vm.hookAction, c.hook);
        EXPECT_EQ(vm.pluginAction, c.plugin);
        EXPECT_EQ(vm.leave, c.leave);
    }
}

// What the installers report must reach the sheet word for word. A failure is red, a success
// carries no colour of its own, and a step that hasn't been tried has no line at all.
TEST(SetupSheetViewModel, ResultsAreShownVerbatimInTheirColours) {
    struct Case {
        const char* name;
        std::optional<QString> hookError;
        std::optional<Outcome> plugin;
        std::optional<Line> hookLine;
        std::optional<Line> pluginLine;
        bool hint; // where Claude Code's tool was looked for
    };
    const QString unreadable = QString::fromUtf8(
        "Couldn\u2019t read /home/ann/.claude/settings.json. It may not be valid JSON; nothing was "
        "changed.");
    const std::string installed = "Installed. Sessions pick it up when they next start, or after /reload-plugins.";
    const std::string failed = "Installing the plugin failed: Plugin not found";
    // Taken from the installer, because this very message is what brings up the hint. The rows
    // "plug-in failed" and "no network" are failures too, yet expect no hint.
    const std::string noCli(ConnectorInstaller::noCliMessage);
    // A long message with a symbol and a second colon in it, which must be neither shortened nor
    // split.
    const std::string offline =
        "Adding the plugin failed: \u2718 Failed to add marketplace: Fetching the marketplace "
        "from GitHub failed on both attempts.";
    const Theme::Paint red(Token::red);
    for (const auto& c : std::vector<Case>{
             {"nothing tried", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
             {"hook refused", unreadable, std::nullopt, Line{unreadable, red}, std::nullopt, false},
             {"plug-in in", std::nullopt, Outcome{installPlugin, true, installed}, std::nullopt,
              Line{QString::fromStdString(installed), std::nullopt}, false},
             {"plug-in failed", std::nullopt, Outcome{installPlugin, false, failed}, std::nullopt,
              Line{QString::fromStdString(failed), red}, false},
             {"no network", std::nullopt, Outcome{installPlugin, false, offline}, std::nullopt,
              Line{QString::fromStdString(offline), red}, false},
             {"no claude", std::nullopt, Outcome{installPlugin, false, noCli}, std::nullopt,
              Line{QString::fromStdString(noCli), red}, true},
         }) {
        SCOPED_TRACE(c.name);
        Inputs in = fresh();
        in.hookError = c.hookError;
        in.pluginResult = c.plugin;
        const SetupSheetViewModel vm = build(in);
        EXPECT_EQ(vm.hookError, c.hookLine);
        EXPECT_EQ(vm.pluginResult, c.pluginLine);
        // The hint is a separate text, so the red line above it stays exactly what the installer
        // said.
        EXPECT_EQ(vm.pluginHint.has_value(), c.hint);
        if (c.hint) {
            EXPECT_TRUE(vm.pluginHint->contains("login shell"));
        }
    }
}

// The note is worked out from the state of the file, whether it is a link, and whether the hook is
// in. These rows fix which of the three wins when several apply.
TEST(SetupSheetViewModel, TellsWhatTheSettingsFileMeansBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::optional<State> state; // none: not read yet
        std::optional<std::string> link;
        bool hookInstalled;
        std::optional<Line> note;
    };
    const Theme::Paint amber(Token::amber);
    const Theme::Paint red(Token::red);
    // Says where the hook really ends up. The target is shown just as the check reports it, here
    // ~/dotfiles/claude.json.
    const QString linkNote = QStringLiteral(
        "~/.claude/settings.json is a link to ~/dotfiles/claude.json: the hook is written there and the link stays.");
    // How the parts combine: a link whose target is missing gets the link note, a space, then the
    // note about the missing file. A link to invalid JSON gets only the red note, since nothing
    // would be written there. An installed hook silences the note, even for a link. Amber is kept
    // for the missing folder, red for files that stop the hook from being added.
    for (const auto& c : std::vector<Case>{
             {"a JSON object", State::readable, std::nullopt, false, std::nullopt},
             {"not read yet", std::nullopt, std::nullopt, false, std::nullopt},
             {"no Claude Code folder", State::noClaudeFolder, std::nullopt, false,
              Line{QString::fromUtf8("There\u2019s no ~/.claude folder yet, so Claude Code may not be installed for "
                                     "this user. Adding the hook creates ~/.claude/settings.json; Claude Code reads "
                                     "it once it\u2019s installed."),
                   amber}},
             {"no file", State::missing, std::nullopt, false,
              Line{QString::fromUtf8("~/.claude/settings.json doesn\u2019t exist yet: adding the hook creates it."),
                   std::nullopt}},
             {"unreadable", State::unreadable, std::nullopt, false,
              Line{QString::fromUtf8("~/.claude/settings.json can\u2019t be read (check that it\u2019s a plain file "
                                     "you can read), so the hook can\u2019t be added. It\u2019s never overwritten."),
                   red}},
             {"not JSON", State::invalid, std::nullopt, false,
              Line{QString::fromUtf8("~/.claude/settings.json isn\u2019t valid JSON, so the hook can\u2019t be added "
                                     "until it\u2019s mended. It\u2019s never overwritten."),
                   red}},
             {"a link", State::readable, "~/dotfiles/claude.json", false, Line{linkNote, std::nullopt}},
             {"a link to nothing yet", State::missing, "~/dotfiles/claude.json", false,
              Line{linkNote + QString::fromUtf8(" ~/.claude/settings.json doesn\u2019t exist yet: adding the hook "
                                                "creates it."),
                   std::nullopt}},
             {"a link to no JSON", State::invalid, "~/dotfiles/claude.json", false,
              Line{QString::fromUtf8("~/.claude/settings.json isn\u2019t valid JSON, so the hook can\u2019t be added "
                                     "until it\u2019s mended. It\u2019s never overwritten."),
                   red}},
             // Once the hook is in, the file evidently works: nothing to say.
             {"hook in, linked", State::readable, "~/dotfiles/claude.json", true, std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        Inputs in = fresh();
        // fresh() already holds a readable file, so without this reset the row "not read yet"
        // would test the readable state instead.
        in.settings.reset();
        if (c.state) in.settings = HookInstaller::SettingsCheck{*c.state, c.link};
        in.hookInstalled = c.hookInstalled;
        const SetupSheetViewModel vm = build(in);
        EXPECT_EQ(vm.settingsNote, c.note);
        // Even the unreadable and invalid states leave the button on, because the user may mend
        // the file while the sheet is open. The row with the hook already in passes whatever the
        // button says.
        EXPECT_TRUE(vm.hookAction.enabled || c.hookInstalled) << "a refused file can be mended and tried again";
    }
}

TEST(SetupSheetViewModel, TheChangeAndTheBackupStayAsTheUserLeftThem) {
    Inputs in = fresh();
    // fresh() sets neither flag, so these two lines check the defaults: the change is unfolded and
    // the backup ticked until the user decides otherwise.
    EXPECT_TRUE(build(in).changeExpanded);
    EXPECT_TRUE(build(in).backupChecked);
    // Both are turned off together and must both come through, which shows that the build doesn't
    // force either back on.
    in.showChange = false;
    in.backup = false;
    EXPECT_FALSE(build(in).changeExpanded);
    EXPECT_FALSE(build(in).backupChecked);
}

} // namespace
