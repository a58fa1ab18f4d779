// The settings sheet's view models: the tab strip and its fallback, what each tab's rows read
// and when they are enabled, the texts that follow a value, and the rules of the writes.

#include "Screens/Settings/SettingsAboutViewModel.h"
#include "Screens/Settings/SettingsGeneralViewModel.h"
#include "Screens/Settings/SettingsStorageViewModel.h"
#include "Screens/Settings/SettingsUsageViewModel.h"
#include "Screens/Settings/SettingsViewModel.h"

#include <gtest/gtest.h>

namespace {

using Body = SettingsViewModel::Body;

// Gives the option texts in the picker's own order, so a single comparison with a vector checks
// wording, order and count together.
template <typename T>
std::vector<QString> labels(const Picker<T>& picker) {
    return picker.labels();
}

// Turns the picker's index into the value behind it, so tests compare settings and not positions:
// with the refresh options of the General tab, index 1 gives 2.0. A negative index means no option
// is selected and becomes an empty optional. That check has to come before the cast, because -1 as
// size_t would be a huge index. A non-negative index is taken to lie within the options.
template <typename T>
std::optional<T> chosen(const Picker<T>& picker) {
    if (picker.selected < 0) return std::nullopt;
    return picker.options[static_cast<size_t>(picker.selected)].first;
}

} // namespace

// Tab ids match by exact text, including letter case. Anything else gives the General body, and
// the strip must then highlight General too, so that body and highlight never disagree.
TEST(SettingsViewModel, FiveTabsInOrderAndAnUnknownIdShowsGeneral) {
    struct Case {
        std::string tab;
        Body body;
        // Index of the one tab in the strip that must be marked as selected.
        int highlighted;
    };
    // The first five rows are the real ids in strip order, with highlights 0 to 4. "Usage" differs
    // from "usage" only in its capital, yet falls back to General just as "advanced" does.
    const std::vector<Case> cases = {
        {"general", Body::general, 0}, {"monitoring", Body::monitoring, 1}, {"usage", Body::usage, 2},
        {"storage", Body::storage, 3}, {"about", Body::about, 4},           {"", Body::general, 0},
        {"Usage", Body::general, 0},   {"advanced", Body::general, 0},
    };
    for (const Case& c : cases) {
        const SettingsViewModel vm = SettingsViewModel::build(c.tab);
        EXPECT_EQ(vm.body, c.body) << c.tab;
        ASSERT_EQ(vm.tabs.size(), 5u);
        std::vector<std::string> ids;
        std::vector<QString> titles;
        for (size_t i = 0; i < vm.tabs.size(); ++i) {
            ids.push_back(vm.tabs[i].id);
            titles.push_back(vm.tabs[i].title);
            // Checks each tab and not only the expected one, so a second highlighted tab fails as
            // well. For "storage", index 3 must be selected and 0, 1, 2 and 4 must not.
            EXPECT_EQ(vm.tabs[i].selected, static_cast<int>(i) == c.highlighted) << c.tab << " tab " << i;
        }
        // Compared inside the loop because the strip must keep the same tabs in the same order
        // whichever id was asked for.
        EXPECT_EQ(ids, (std::vector<std::string>{"general", "monitoring", "usage", "storage", "about"}));
        EXPECT_EQ(titles, (std::vector<QString>{"General", "Monitoring", "Usage", "Storage", "About"}));
    }
    EXPECT_EQ(SettingsViewModel::size, QSize(600, 560));
}

TEST(SettingsAboutViewModel, VersionLineMakerLinkAndUnavailableUpdateRows) {
    struct Case {
        // An empty optional stands for a build that knows no version of its own.
        std::optional<std::string> version;
        const char* line;
    };
    // A known version goes into the line as it is, suffix included, so "2.10.3-beta" is not cut to
    // its numbers. A missing one reads "dev".
    for (const Case& c : std::vector<Case>{{"0.1.0", "Version 0.1.0"},
                                           {"2.10.3-beta", "Version 2.10.3-beta"},
                                           {std::nullopt, "Version dev"},
                                           {"", "Version dev"}})
        EXPECT_EQ(SettingsAboutViewModel::build(c.version, SettingsAboutViewModel::makerAddress()).version, c.line);

    // Built without update inputs, which is the state the update rows are checked in first.
    const auto vm = SettingsAboutViewModel::build("0.1.0", SettingsAboutViewModel::makerAddress());
    EXPECT_EQ(vm.name, "Tarrow?");
    EXPECT_EQ(vm.maker, "by Quenby Limited");
    EXPECT_EQ(vm.disclaimer, "Not made by or affiliated with Anthropic.");
    // An assertion and not an expectation, since the next line dereferences the optional link.
    ASSERT_TRUE(vm.makerLink);
    EXPECT_EQ(vm.makerLink->scheme(), "https");
    // Until the app checks for updates, the rows say so and offer nothing to press.
    EXPECT_EQ(vm.autoCheck, "Check for updates automatically");
    EXPECT_FALSE(vm.autoCheckEnabled);
    EXPECT_EQ(vm.checkButton, "Check Now");
    EXPECT_FALSE(vm.checkEnabled);
    EXPECT_EQ(vm.updateStatus, "Update checks aren\u2019t available in this version.");

    // A build made without an update feed says so, and offers nothing to press either.
    SettingsAboutViewModel::UpdateInputs noFeed{Updater::State{}, std::nullopt, true, Instant{0}, false};
    // The third argument selects the other status text. Leaving it out reads as "aren't available
    // in this version", while passing inputs for a build with no feed reads as "This build doesn't
    // check for updates".
    const auto quiet = SettingsAboutViewModel::build("0.1.0", SettingsAboutViewModel::makerAddress(), noFeed);
    EXPECT_EQ(quiet.updateStatus, "This build doesn\u2019t check for updates");
    EXPECT_FALSE(quiet.autoCheckEnabled);
    EXPECT_FALSE(quiet.checkEnabled);

    struct Link {
        const char* address;
        bool web;
    };
    for (const Link& l : std::vector<Link>{{"https://quenby.example/tarrow", true},
                                           {"http://quenby.example", true},
                                           {"HTTPS://quenby.example", true},
                                           {"file:///etc/passwd", false},
                                           {"javascript:alert(1)", false},
                                           {"ftp://quenby.example", false},
                                           {"https://", false},
                                           {"quenby.example", false},
                                           {"", false}})
        EXPECT_EQ(SettingsAboutViewModel::webLink(l.address).has_value(), l.web) << l.address;
}

// Default-constructed inputs stand for a user who has changed nothing, so a changed default in the
// inputs shows up here.
TEST(SettingsGeneralViewModel, FreshSettingsReadAsTheDefaults) {
    const auto vm = SettingsGeneralViewModel::build({});
    EXPECT_EQ(labels(vm.appearance), (std::vector<QString>{"Automatic", "Light", "Dark"}));
    EXPECT_EQ(chosen(vm.appearance), AppAppearance::automatic);
    EXPECT_FALSE(vm.openAtLogin.on);
    EXPECT_TRUE(vm.showInTray.on);
    EXPECT_TRUE(vm.showInTaskbar.on);
    EXPECT_TRUE(vm.showInTray.enabled && vm.showInTaskbar.enabled);
    EXPECT_FALSE(vm.codex.on);
    EXPECT_FALSE(vm.sidePanel.on);
    EXPECT_TRUE(vm.sidePanel.enabled);
    EXPECT_EQ(labels(vm.sidePanelEdge), (std::vector<QString>{"Left edge", "Right edge"}));
    // The edge and the mode have a selection even though the side panel starts switched off.
    EXPECT_EQ(chosen(vm.sidePanelEdge), SidePanelEdge::right);
    EXPECT_EQ(labels(vm.sidePanelMode), (std::vector<QString>{"Tab only", "Minimal", "Expanded"}));
    EXPECT_EQ(chosen(vm.sidePanelMode), SidePanelMode::minimal);
    EXPECT_FALSE(vm.sidePanelPinned.on);
    // Exact comparison of doubles works here because the position is passed through without
    // arithmetic. A value computed on the way could differ in its last digits.
    EXPECT_EQ(vm.height, 0.3);
    EXPECT_EQ(labels(vm.refresh),
              (std::vector<QString>{"Every second", "Every 2 seconds", "Every 5 seconds", "Every 15 seconds"}));
    EXPECT_EQ(chosen(vm.refresh), 2.0);
    EXPECT_TRUE(vm.leftovers.on);
    EXPECT_EQ(vm.leftovers.label, "Tell me when something is left running");
}

// Two conditions decide the states. The toggle needs only that the panel is available; the rows
// below it need the panel to be available and switched on.
TEST(SettingsGeneralViewModel, EnabledStates) {
    struct Case {
        const char* name;
        bool sidePanelEnabled;
        // The reason the panel can't be used, or empty when it can.
        std::optional<QString> unavailable;
        bool toggleEnabled;
        bool rowsEnabled;
    };
    const QString wayland = QStringLiteral("The side panel needs X11.");
    // In "on under Wayland" the stored setting is true, so the toggle still shows on, but both it
    // and the rows are disabled. Switching the setting alone never enables the rows there.
    const std::vector<Case> cases = {
        {"off", false, std::nullopt, true, false},
        {"on", true, std::nullopt, true, true},
        {"on under Wayland", true, wayland, false, false},
        {"off under Wayland", false, wayland, false, false},
    };
    for (const Case& c : cases) {
        SettingsGeneralViewModel::Inputs in;
        in.sidePanelEnabled = c.sidePanelEnabled;
        // Left, expanded, pinned and 0.8 all differ from the defaults of right, minimal, unpinned
        // and 0.3. A disabled row that fell back to its default would therefore be caught.
        in.sidePanelEdge = SidePanelEdge::left;
        in.sidePanelMode = SidePanelMode::expanded;
        in.sidePanelPinned = true;
        in.sidePanelPosition = 0.8;
        in.sidePanelUnavailable = c.unavailable;
        const auto vm = SettingsGeneralViewModel::build(in);
        // The toggle shows the stored setting, not whether the panel can appear.
        EXPECT_EQ(vm.sidePanel.on, c.sidePanelEnabled) << c.name;
        EXPECT_EQ(vm.sidePanel.enabled, c.toggleEnabled) << c.name;
        for (bool enabled :
             {vm.sidePanelEdge.enabled, vm.sidePanelMode.enabled, vm.sidePanelPinned.enabled, vm.heightEnabled})
            EXPECT_EQ(enabled, c.rowsEnabled) << c.name;
        // Disabled rows keep showing their values.
        EXPECT_EQ(chosen(vm.sidePanelEdge), SidePanelEdge::left) << c.name;
        EXPECT_EQ(chosen(vm.sidePanelMode), SidePanelMode::expanded) << c.name;
        EXPECT_TRUE(vm.sidePanelPinned.on) << c.name;
        EXPECT_EQ(vm.height, 0.8) << c.name;
        // Compares two booleans, so it fails both when the reason is missing and when it shows up
        // without cause.
        EXPECT_EQ(vm.sidePanelFooter.startsWith(wayland), c.unavailable.has_value()) << c.name;
        // The shortcut sentence closes the footer in all four cases; a reason is put in front of
        // it and does not replace it.
        EXPECT_TRUE(vm.sidePanelFooter.endsWith("Ctrl+Shift+D shows or hides it.")) << c.name;
    }
}

TEST(SettingsGeneralViewModel, CodexLine) {
    struct Case {
        // Unset and false both read as off; only an explicit true turns the switch on.
        std::optional<bool> beta;
        bool available;
        const char* home;
        bool on;
        const char* detail;
    };
    // A folder under the home is shortened, so "/home/ann/.codex" with home "/home/ann" reads
    // "~/.codex", while "/srv/codex" lies outside and stays whole. When Codex isn't found the
    // detail names no folder, and a stored true still shows as on.
    const std::vector<Case> cases = {
        {std::nullopt, true, "/home/ann/.codex", false,
         "Found in ~/.codex \u00B7 show its sessions, usage and storage beside Claude\u2019s"},
        {true, true, "/home/ann/.codex", true,
         "Found in ~/.codex \u00B7 show its sessions, usage and storage beside Claude\u2019s"},
        {false, true, "/srv/codex", false,
         "Found in /srv/codex \u00B7 show its sessions, usage and storage beside Claude\u2019s"},
        {true, false, "/home/ann/.codex", true, "Not found on this computer"},
        {std::nullopt, false, "/home/ann/.codex", false, "Not found on this computer"},
    };
    for (const Case& c : cases) {
        SettingsGeneralViewModel::Inputs in;
        in.codexBeta = c.beta;
        in.codexAvailable = c.available;
        in.codexHome = c.home;
        in.home = "/home/ann";
        const auto vm = SettingsGeneralViewModel::build(in);
        EXPECT_EQ(vm.codex.on, c.on) << c.detail;
        // Enabled follows whether Codex was found, independent of the stored choice.
        EXPECT_EQ(vm.codex.enabled, c.available) << c.detail;
        EXPECT_EQ(vm.codexDetail, c.detail);
        EXPECT_EQ(vm.codex.label, "Codex");
    }
}

// Each input is set to something other than its default, so a row that ignored its setting would
// still show the default and fail.
TEST(SettingsGeneralViewModel, EachFieldReadsItsSetting) {
    SettingsGeneralViewModel::Inputs in;
    in.appearance = AppAppearance::dark;
    in.openAtLogin = true;
    // This setting feeds the tray row, despite the different name.
    in.showInMenuBar = false;
    in.showInTaskbar = false;
    in.refreshSeconds = 15;
    in.notifyLeftovers = false;
    auto vm = SettingsGeneralViewModel::build(in);
    EXPECT_EQ(chosen(vm.appearance), AppAppearance::dark);
    EXPECT_TRUE(vm.openAtLogin.on);
    EXPECT_FALSE(vm.showInTray.on);
    EXPECT_FALSE(vm.showInTaskbar.on);
    EXPECT_TRUE(vm.showInTray.enabled && vm.showInTaskbar.enabled) << "both may be off";
    EXPECT_EQ(chosen(vm.refresh), 15.0);
    EXPECT_FALSE(vm.leftovers.on);
    // A stored interval that is no option selects none.
    in.refreshSeconds = 3;
    // 3 lies between the options 2 and 5 and is not rounded to either.
    EXPECT_EQ(SettingsGeneralViewModel::build(in).refresh.selected, -1);
}

TEST(SettingsUsageViewModel, OptionsLabelsAndDefaults) {
    const auto vm = SettingsUsageViewModel::build({});
    EXPECT_EQ(labels(vm.workDays),
              (std::vector<QString>{"1 day", "2 days", "3 days", "4 days", "5 days", "6 days", "7 days"}));
    EXPECT_EQ(chosen(vm.workDays), 5);
    EXPECT_EQ(labels(vm.amber), (std::vector<QString>{"50%", "60%", "70%", "75%", "80%", "85%"}));
    // Thresholds are held as percentages, 80.0 and not 0.8.
    EXPECT_EQ(chosen(vm.amber), 80.0);
    EXPECT_EQ(labels(vm.red), (std::vector<QString>{"70%", "80%", "85%", "90%", "95%", "100%"}));
    EXPECT_EQ(chosen(vm.red), 90.0);
    EXPECT_TRUE(vm.notify.on);
    EXPECT_EQ(labels(vm.refresh), (std::vector<QString>{"30 seconds", "1 minute", "5 minutes", "30 minutes"}));
    // The interval is held in seconds, so 60.0 is the option labelled "1 minute".
    EXPECT_EQ(chosen(vm.refresh), 60.0);
    EXPECT_EQ(labels(vm.recent), (std::vector<QString>{"1 h", "4 h", "12 h", "24 h", "72 h"}));
    EXPECT_EQ(chosen(vm.recent), 12);
    EXPECT_FALSE(vm.planLimits.on);
    EXPECT_EQ(vm.rearm, "Re-arm alerts");
    EXPECT_EQ(vm.alertsFooter,
              "For the 5-hour window, today\u2019s budget and the weekly limits. Each alert fires once "
              "per limit period.");
    for (bool enabled : {vm.workDays.enabled, vm.amber.enabled, vm.red.enabled, vm.notify.enabled, vm.refresh.enabled,
                         vm.recent.enabled, vm.planLimits.enabled})
        EXPECT_TRUE(enabled);
}

TEST(SettingsUsageViewModel, EachFieldReadsItsSetting) {
    struct Case {
        // Filled in the order working days, amber, red, recent hours.
        UsageSettings usage;
        bool notify;
        double refresh;
        std::optional<int64_t> days;
        // Empty means the picker must have no selection.
        std::optional<double> amber, red;
        std::optional<double> refreshChosen;
        std::optional<int64_t> recent;
    };
    // The first row has amber at 85 above red at 70, and both are still selected, because each
    // picker looks up its own value without regard to the other. Its 1800 seconds is the "30
    // minutes" option.
    const std::vector<Case> cases = {
        {{1, 85, 70, 72}, false, 1800, 1, 85.0, 70.0, 1800.0, 72},
        {{7, 50, 100, 1}, true, 30, 7, 50.0, 100.0, 30.0, 1},
        // Values written by hand that are no option select none and stay as they are.
        {{9, 77, 91, 5}, true, 45, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The last two inputs are the same for each case, as no check here reads them.
        const auto vm = SettingsUsageViewModel::build({c.usage, c.notify, c.refresh, false, true});
        EXPECT_EQ(chosen(vm.workDays), c.days);
        EXPECT_EQ(chosen(vm.amber), c.amber);
        EXPECT_EQ(chosen(vm.red), c.red);
        EXPECT_EQ(vm.notify.on, c.notify);
        EXPECT_EQ(chosen(vm.refresh), c.refreshChosen);
        EXPECT_EQ(chosen(vm.recent), c.recent);
    }
}

TEST(SettingsUsageViewModel, BudgetNoteCarriesTheWorkingDaysUnchanged) {
    // One day goes through the same sentence as the others, giving "the first 1 are working days";
    // there is no separate singular text.
    for (int64_t days : {1, 5, 7}) {
        UsageSettings usage;
        usage.workDays = days;
        const auto vm = SettingsUsageViewModel::build({usage});
        EXPECT_EQ(vm.budgetNote,
                  QStringLiteral("Budget days run 24 hours from your weekly reset; the first %1 are working days. "
                                 "Each working day\u2019s budget is what\u2019s left of the weekly limit, shared over "
                                 "the working days left: a quiet day leaves more for the rest, a busy one less.")
                      .arg(days));
    }
}

// The field is named by a pointer to member, and the result is a changed copy. The start value is
// const, so each check begins from the same four numbers and shows that the other three survive.
TEST(SettingsUsageViewModel, APickerReplacesOnlyItsField) {
    const UsageSettings start{6, 70, 85, 24};
    // Amber becomes 85, equal to red, and red is not pushed up to keep a gap.
    EXPECT_EQ(SettingsUsageViewModel::with(start, &UsageSettings::amber, 85.0), (UsageSettings{6, 85, 85, 24}));
    EXPECT_EQ(SettingsUsageViewModel::with(start, &UsageSettings::workDays, int64_t{1}),
              (UsageSettings{1, 70, 85, 24}));
    EXPECT_EQ(SettingsUsageViewModel::with(start, &UsageSettings::red, 70.0), (UsageSettings{6, 70, 70, 24}))
        << "amber at or above red is accepted";
    EXPECT_EQ(SettingsUsageViewModel::with(start, &UsageSettings::recentHours, int64_t{72}),
              (UsageSettings{6, 70, 85, 72}));
}

TEST(SettingsUsageViewModel, PlanLimitsConsentSaysWhenThePluginIsMissing) {
    const auto installed = SettingsUsageViewModel::build({{}, true, 60, true, true});
    EXPECT_TRUE(installed.planLimits.on);
    EXPECT_FALSE(installed.planLimitsFooter.contains("isn\u2019t installed"));
    const auto missing = SettingsUsageViewModel::build({{}, true, 60, false, false});
    EXPECT_FALSE(missing.planLimits.on);
    // The notice has to open the footer, where the installed case must not contain it at all.
    EXPECT_TRUE(missing.planLimitsFooter.startsWith("The companion plugin isn\u2019t installed."));
    EXPECT_TRUE(missing.planLimits.enabled) << "consent can be given before the plug-in is installed";
}

TEST(SettingsStorageViewModel, OptionsLabelsAndEachFieldsRead) {
    using ZovazozErar::RemovalAction;
    const auto fresh = SettingsStorageViewModel::build({});
    EXPECT_EQ(labels(fresh.defaultAction), (std::vector<QString>{"Move to Trash", "Permanently delete"}));
    EXPECT_EQ(chosen(fresh.defaultAction), RemovalAction::trash);
    EXPECT_EQ(labels(fresh.limit), (std::vector<QString>{"10 GB", "20 GB", "30 GB", "50 GB", "Never"}));
    EXPECT_EQ(chosen(fresh.limit), 20);
    EXPECT_EQ(labels(fresh.freeSpace), (std::vector<QString>{"5 GB", "10 GB", "20 GB", "50 GB", "Never"}));
    EXPECT_EQ(chosen(fresh.freeSpace), 10);
    EXPECT_EQ(labels(fresh.scan), (std::vector<QString>{"Every hour", "Once a day", "Once a week", "Only when asked"}));
    // The scan interval is held in hours, so 24 is "Once a day".
    EXPECT_EQ(chosen(fresh.scan), 24);
    EXPECT_EQ(labels(fresh.history), (std::vector<QString>{"7 days", "14 days", "30 days", "60 days", "90 days"}));
    EXPECT_EQ(chosen(fresh.history), 30);
    EXPECT_TRUE(fresh.folders.empty());
    EXPECT_EQ(fresh.neverTouched, "Memories, settings, CLAUDE.md, skills, plugins, and files of open sessions");
    EXPECT_EQ(fresh.scansFooter, "Scans only look; they never remove anything.");
    EXPECT_EQ(fresh.addFolder, "Add Folder\u2026");

    // Zero is a real option in the three pickers that can be switched off, and must not be taken
    // for a missing value.
    const auto set = SettingsStorageViewModel::build({RemovalAction::permanent, 0, 0, 0, 90, {"/b", "/a"}});
    EXPECT_EQ(chosen(set.defaultAction), RemovalAction::permanent);
    // Checked by label, because what matters is that the stored 0 meets the text "Never"; the scan
    // picker below words the same 0 as "Only when asked".
    EXPECT_EQ(set.limit.labels()[static_cast<size_t>(set.limit.selected)], "Never");
    EXPECT_EQ(set.freeSpace.labels()[static_cast<size_t>(set.freeSpace.selected)], "Never");
    EXPECT_EQ(set.scan.labels()[static_cast<size_t>(set.scan.selected)], "Only when asked");
    EXPECT_EQ(chosen(set.history), 90);
    // Folders keep the order they were stored in and are not sorted.
    EXPECT_EQ(set.folders, (std::vector<QString>{"/b", "/a"}));

    // Each number falls outside its picker's options, such as a limit of 15 between 10 and 20, and
    // must leave that picker without a selection instead of moving to a neighbour.
    const auto odd = SettingsStorageViewModel::build({RemovalAction::trash, 15, 1, 6, 45, {}});
    for (int selected : {odd.limit.selected, odd.freeSpace.selected, odd.scan.selected, odd.history.selected})
        EXPECT_EQ(selected, -1);
}

// Adding does not look for duplicates, so the same folder can be listed twice. Removing goes by
// text and not by position, so it has to take all equal entries.
TEST(SettingsStorageViewModel, AddingAppendsAndRemovingTakesEveryCopy) {
    using Folders = std::vector<std::string>;
    EXPECT_EQ(SettingsStorageViewModel::adding({}, "/w/a"), Folders{"/w/a"});
    EXPECT_EQ(SettingsStorageViewModel::adding({"/w/a"}, "/w/a"), (Folders{"/w/a", "/w/a"}));
    // Both copies of "/w/a" go, the first and the third, and the rest keep their order.
    EXPECT_EQ(SettingsStorageViewModel::removing({"/w/a", "/w/b", "/w/a", "/w/c"}, "/w/a"), (Folders{"/w/b", "/w/c"}));
    // A trailing slash makes a different entry, since paths are compared as plain text and not
    // normalised.
    EXPECT_EQ(SettingsStorageViewModel::removing({"/w/a", "/w/a/"}, "/w/a"), Folders{"/w/a/"}) << "exact text only";
}
