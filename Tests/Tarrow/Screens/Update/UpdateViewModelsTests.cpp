// What the update sheet, the sidebar's update card and the settings' update rows show in each
// state of the updater.

#include "Screens/Settings/SettingsAboutViewModel.h"
#include "Screens/Update/UpdateSheetViewModel.h"
#include "Shell/MainWindow/SidebarCardsViewModel.h"

#include <gtest/gtest.h>

namespace {

using Kind = Updater::State::Kind;
using Style = UpdateSheetViewModel::StatusStyle;

// The notes hold Markdown bold so that a test can see them turned into HTML. Pass std::nullopt as
// the page to get a release without a release page.
UpdateFeed::Release release(std::optional<std::string> page = "https://releases.example/1.3/") {
    UpdateFeed::Release r;
    r.version = "1.3";
    r.notes = "**Faster** scans";
    r.page = std::move(page);
    return r;
}

// An offer needs a release and a failure needs a message, so these kinds have their own factories;
// the rest are made from the kind alone. The failure text must stay the same as in the failed rows
// of both state tables below, which expect it word for word.
Updater::State stateOf(Kind kind) {
    if (kind == Kind::available || kind == Kind::downloading) return Updater::State::offering(kind, release());
    if (kind == Kind::failed) return Updater::State::failure("The update information couldn\u2019t be read.");
    return Updater::State::of(kind);
}

TEST(UpdateSheetViewModel, StateTable) {
    struct Row {
        Kind kind;
        const char* title;
        bool notes;
        Style style;
        const char* status;
        bool page;
        bool install;
        bool installEnabled;
    };
    // Notes, release page and Install go together: they appear for available and downloading, the
    // two states that stateOf builds with a release. While downloading, Install stays visible but
    // is disabled. The installing row has the plain title because no installing version is passed
    // in here.
    const std::vector<Row> rows = {
        {Kind::idle, "Software update", false, Style::none, "", false, false, false},
        {Kind::checking, "Software update", false, Style::busy, "Checking\u2026", false, false, false},
        {Kind::available, "Tarrow? 1.3 is available", true, Style::none, "", true, true, true},
        {Kind::downloading, "Tarrow? 1.3 is available", true, Style::busy, "Downloading and checking\u2026", true, true,
         false},
        {Kind::installing, "Software update", false, Style::busy, "Installing. The app reopens in a moment.", false,
         false, false},
        {Kind::upToDate, "Software update", false, Style::plain, "You have the latest version.", false, false, false},
        {Kind::failed, "Software update", false, Style::failure, "The update information couldn\u2019t be read.", false,
         false, false},
    };
    for (const Row& r : rows) {
        // The inputs are the updater's state, the version being installed, the version the user
        // has, and the reason this copy can't install updates. With no reason given, elsewhere
        // must stay empty in each row.
        const auto vm = UpdateSheetViewModel::build({stateOf(r.kind), std::nullopt, "1.2", std::nullopt});
        // The kind's number goes into the failure messages, to tell which row of the table broke.
        const int k = static_cast<int>(r.kind);
        EXPECT_EQ(vm.title, QString::fromUtf8(r.title)) << k;
        EXPECT_EQ(vm.youHave, "You have 1.2.") << k;
        EXPECT_EQ(vm.notesHtml.has_value(), r.notes) << k;
        EXPECT_EQ(vm.release.has_value(), r.notes) << k;
        EXPECT_EQ(vm.statusStyle, r.style) << k;
        EXPECT_EQ(vm.status, QString::fromUtf8(r.status)) << k;
        EXPECT_EQ(vm.releasePage.has_value(), r.page) << k;
        EXPECT_EQ(vm.showInstall, r.install) << k;
        EXPECT_EQ(vm.installEnabled, r.installEnabled) << k;
        EXPECT_FALSE(vm.elsewhere) << k;
    }
}

TEST(UpdateSheetViewModel, TitlePrecedenceNotesAndACopyThatCannotUpdateItself) {
    // Once an installation has set its version, that title wins whatever the state.
    for (Kind kind : {Kind::installing, Kind::failed, Kind::available})
        EXPECT_EQ(UpdateSheetViewModel::build({stateOf(kind), "1.3", "1.2", std::nullopt}).title,
                  "Installing Tarrow? 1.3");

    const auto offer = UpdateSheetViewModel::build({stateOf(Kind::available), std::nullopt, "1.2", std::nullopt});
    // ASSERT stops the test here if the notes are missing, since the next line dereferences them.
    ASSERT_TRUE(offer.notesHtml);
    EXPECT_TRUE(offer.notesHtml->contains("<b>Faster</b> scans"));
    // While the look at the install folder runs, Install is there and can't be pressed yet.
    const auto looking =
        UpdateSheetViewModel::build({stateOf(Kind::available), std::nullopt, "1.2", std::nullopt, false});
    // This differs from a copy that can't update itself: there Install is hidden and elsewhere
    // gives the reason, while here the button waits and no reason is shown.
    EXPECT_TRUE(looking.showInstall);
    EXPECT_FALSE(looking.installEnabled);
    EXPECT_FALSE(looking.elsewhere);

    // An offer with neither notes nor page. It is used again below, where the missing page changes
    // the advice on where to download.
    UpdateFeed::Release empty = release(std::nullopt);
    empty.notes.clear();
    const auto bare = UpdateSheetViewModel::build(
        {Updater::State::offering(Kind::available, empty), std::nullopt, "1.2", std::nullopt});
    ASSERT_TRUE(bare.notesHtml) << "the box is drawn, empty";
    EXPECT_FALSE(bare.releasePage);

    // A development build, or one a package manager installed: it says why it can't update
    // itself and where to get the new version.
    const std::string why = Updater::CannotInstall::changed("notes.txt isn\u2019t part of the release");
    // The reason is set between a fixed opening and the download advice. It replaces Install,
    // while the link to the release page stays.
    const auto elsewhere = UpdateSheetViewModel::build({stateOf(Kind::available), std::nullopt, "1.2", why});
    EXPECT_FALSE(elsewhere.showInstall);
    EXPECT_EQ(elsewhere.elsewhere,
              "This copy can\u2019t update itself. Its folder has changed since it was installed: notes.txt isn\u2019t "
              "part of the release. Download the new version from the release page, or update it the way you "
              "installed it.");
    EXPECT_TRUE(elsewhere.releasePage);
    // Without a release page the advice names the website instead, so the text never points to a
    // link that the sheet doesn't have.
    const auto noPage = UpdateSheetViewModel::build({Updater::State::offering(Kind::available, empty), std::nullopt,
                                                     "1.2", std::string(Updater::CannotInstall::notSigned)});
    EXPECT_EQ(noPage.elsewhere,
              "This copy can\u2019t update itself. It wasn\u2019t installed from a signed Tarrow? "
              "release. Download the new version from the website, or update it the way you "
              "installed it.");
    // A reason alone shows nothing: with no new version to fetch, as in upToDate, elsewhere stays
    // empty.
    EXPECT_FALSE(UpdateSheetViewModel::build({stateOf(Kind::upToDate), std::nullopt, "1.2", why}).elsewhere);
}

// The card depends on the offered version alone: std::nullopt hides it, and a version fills in the
// detail line.
TEST(UpdateCardViewModel, ShownOnlyForAnOffer) {
    EXPECT_FALSE(UpdateCardViewModel::build(std::nullopt).shown);
    const auto card = UpdateCardViewModel::build(QStringLiteral("1.3"));
    EXPECT_TRUE(card.shown);
    EXPECT_EQ(card.title, "Update available");
    EXPECT_EQ(card.detail, QString::fromUtf8("Version 1.3 \u00b7 Install\u2026"));
}

TEST(UpdateSettingsRows, ButtonAndStatusByState) {
    // A fixed time in seconds keeps the "ago" texts the same on each run.
    const Instant now{2'000'000'000};
    struct Row {
        Kind kind;
        const char* button;
        bool opensSheet;
        bool enabled;
        const char* status;
    };
    // Checking is the one state that disables the button. Downloading keeps it enabled, unlike
    // Install in the sheet, because here it opens the sheet and doesn't start the installation.
    // States without a status of their own fall back to the time of the last check.
    const std::vector<Row> rows = {
        {Kind::idle, "Check Now", false, true, "Last checked 1 min ago"},
        {Kind::checking, "Check Now", false, false, "Checking\u2026"},
        {Kind::available, "Install 1.3\u2026", true, true, "Version 1.3 is available"},
        {Kind::downloading, "Install 1.3\u2026", true, true, "Last checked 1 min ago"},
        {Kind::installing, "Check Now", false, true, "Last checked 1 min ago"},
        {Kind::upToDate, "Check Now", false, true, "Up to date"},
        {Kind::failed, "Check Now", false, true, "The update information couldn\u2019t be read."},
    };
    for (const Row& r : rows) {
        // The last check lies 75 seconds back, which rounds down to "1 min ago". Automatic checks
        // are off, yet autoCheckEnabled must hold, so that the user can turn them on again.
        const auto vm = SettingsAboutViewModel::build(
            "1.2", SettingsAboutViewModel::makerAddress(),
            SettingsAboutViewModel::UpdateInputs{stateOf(r.kind), now - 75.0, false, now});
        const int k = static_cast<int>(r.kind);
        EXPECT_EQ(vm.checkButton, QString::fromUtf8(r.button)) << k;
        EXPECT_EQ(vm.checkOpensSheet, r.opensSheet) << k;
        EXPECT_EQ(vm.checkEnabled, r.enabled) << k;
        EXPECT_EQ(vm.updateStatus, QString::fromUtf8(r.status)) << k;
        EXPECT_TRUE(vm.autoCheckEnabled) << k;
        EXPECT_FALSE(vm.autoCheckOn) << k;
    }
}

// Ages are cut down to whole units, not rounded: 59.9 gives 59 s and 75 gives 1 min. The cases at
// 10, 60, 3600 and 86400 sit exactly where the wording changes, so a comparison that is off by one
// shows up here.
TEST(UpdateSettingsRows, LastCheckedTable) {
    const Instant now{2'000'000'000};
    struct Case {
        std::optional<double> ago;
        const char* text;
    };
    // With no check so far the text is empty. A check 30 seconds in the future, as after the clock
    // was set back, counts as just now and gives no negative age.
    const std::vector<Case> cases = {
        {std::nullopt, ""},
        {9.9, "Last checked just now"},
        {-30, "Last checked just now"},
        {10, "Last checked 10 s ago"},
        {59.9, "Last checked 59 s ago"},
        {60, "Last checked 1 min ago"},
        {75, "Last checked 1 min ago"},
        {3600, "Last checked 1 h ago"},
        {86400, "Last checked 1 d ago"},
    };
    for (const Case& c : cases) {
        const std::optional<Instant> last = c.ago ? std::optional(now - *c.ago) : std::nullopt;
        // The message shows -1 for the case that has no last check.
        EXPECT_EQ(SettingsAboutViewModel::lastChecked(last, now), QString::fromUtf8(c.text)) << c.ago.value_or(-1);
    }
    // An automatic check that failed leaves the updater idle; the line says it failed.
    EXPECT_EQ(SettingsAboutViewModel::lastChecked(now - 360.0, now, true), "Last check failed 6 min ago");
    // The ten-second limit for "just now" holds for failed checks too.
    EXPECT_EQ(SettingsAboutViewModel::lastChecked(now - 3.0, now, true), "Last check failed just now");
    // The same failure wording must come through build while the state is idle, since the state
    // itself carries no message then.
    const SettingsAboutViewModel about = SettingsAboutViewModel::build(
        "1.2", SettingsAboutViewModel::makerAddress(),
        SettingsAboutViewModel::UpdateInputs{Updater::State::of(Updater::State::Kind::idle), now - 360.0, true, now,
                                             true, true});
    EXPECT_EQ(about.updateStatus, "Last check failed 6 min ago");
}

} // namespace
