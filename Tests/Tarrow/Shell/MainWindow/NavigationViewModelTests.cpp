/*
 * Checks the sidebar and the rules behind it, from plain inputs to rows, badges, selection and
 * screen. Two values hold the place in the window: the app's section, and the storage section that
 * counts while the app's section is storage. Building the view model reads them to mark the
 * selected row, choosing a row returns which of them to write, and routing turns them into a
 * screen once it knows whether a scan exists. The tests share no state; the two helpers only make
 * a built model easy to compare or search.
 */
#include "Shell/MainWindow/NavigationViewModel.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using Navigation::Screen;

// Flattens the sidebar into one list, so a single comparison covers sections, order, titles and
// keys. A header becomes "#Storage" and a row "Files=storage:files"; a section without a header
// adds only its rows.
QStringList keys(const NavigationViewModel& vm) {
    QStringList out;
    for (const SidebarSection& section : vm.sections) {
        if (section.header != SidebarSection::Header::none) out << "#" + section.title;
        for (const SidebarRow& row : section.rows) out << row.title + "=" + row.item.key();
    }
    return out;
}

// The pointer leads into the given model and is valid only as long as that model lives. It is null
// when no row matches, so callers that dereference it at once must ask for rows the sidebar has.
const SidebarRow* rowOf(const NavigationViewModel& vm, const NavItem& item) {
    for (const SidebarSection& section : vm.sections)
        for (const SidebarRow& row : section.rows)
            if (row.item == item) return &row;
    return nullptr;
}

TEST(NavigationViewModel, SectionsWithoutCodex) {
    const NavigationViewModel vm = NavigationViewModel::build({});
    EXPECT_EQ(keys(vm), QStringList({"Activity=app:activity", "System=app:system", "Sessions=app:sessions",
                                     "VMs & containers=app:environments", "Usage=app:usage", "#Storage",
                                     "Overview=storage:overview", "Projects=storage:projects", "Files=storage:files",
                                     "Locations=storage:storage", "Clean-up history=storage:history"}));
}

TEST(NavigationViewModel, SectionsWithCodexSplitClaudeAndCodex) {
    NavigationViewModel::Inputs in;
    in.codexEnabled = true;
    const NavigationViewModel vm = NavigationViewModel::build(in);
    // Sessions and Usage now appear twice under the same titles, and only the keys tell the Claude
    // rows from the Codex ones. VMs & containers stays in the first section, since it belongs to
    // neither header.
    EXPECT_EQ(keys(vm),
              QStringList({"Activity=app:activity", "System=app:system", "VMs & containers=app:environments", "#Claude",
                           "Sessions=app:sessions", "Usage=app:usage", "#Codex", "Sessions=app:codexSessions",
                           "Usage=app:codexUsage", "#Storage", "Overview=storage:overview", "Projects=storage:projects",
                           "Files=storage:files", "Locations=storage:storage", "Clean-up history=storage:history"}));
    EXPECT_EQ(vm.sections[1].header, SidebarSection::Header::claude);
    EXPECT_EQ(vm.sections[2].header, SidebarSection::Header::codex);
}

TEST(NavigationViewModel, BadgesCountSessionsResourcesAndFiles) {
    NavigationViewModel::Inputs in;
    // Without this the sidebar has no Codex rows, and looking them up below would give null.
    in.codexEnabled = true;
    in.claudeSessions = 3;
    in.codexSessions = 7;
    in.startedResources = 5;
    in.scannedFiles = 1200;
    const NavigationViewModel vm = NavigationViewModel::build(in);
    EXPECT_EQ(rowOf(vm, NavItem::of(AppSection::sessions))->badge, 3);
    EXPECT_EQ(rowOf(vm, NavItem::of(AppSection::codexSessions))->badge, 7);
    EXPECT_EQ(rowOf(vm, NavItem::of(AppSection::environments))->badge, 5);
    EXPECT_EQ(rowOf(vm, NavItem::of(StorageSection::files))->badge, 1200);
    // Rows without a count carry 0. The key is added to the message because all items share one
    // check.
    for (const NavItem& none : {NavItem::of(AppSection::activity), NavItem::of(AppSection::system),
                                NavItem::of(AppSection::usage), NavItem::of(AppSection::codexUsage),
                                NavItem::of(StorageSection::overview), NavItem::of(StorageSection::history)})
        EXPECT_EQ(rowOf(vm, none)->badge, 0) << none.key().toStdString();
}

// The storage section is ignored while the app shows another section: with System and Files set,
// System is selected. Once the app's section is storage, the same Files value decides.
TEST(NavigationViewModel, SelectionFollowsBothModels) {
    NavigationViewModel::Inputs in;
    in.section = AppSection::system;
    in.storageSection = StorageSection::files;
    EXPECT_EQ(NavigationViewModel::build(in).selected, NavItem::of(AppSection::system));
    in.section = AppSection::storage; // set by another screen: the storage row of the current screen
    EXPECT_EQ(NavigationViewModel::build(in).selected, NavItem::of(StorageSection::files));
}

TEST(NavigationViewModel, ChoosingWritesOnlyWhatChanges) {
    using Write = Navigation::Write;
    struct Case {
        std::optional<NavItem> chosen;
        AppSection section;
        StorageSection storage;
        Write expected;
    };
    // An expected write holds the app's section, then the storage section; an empty one is left as
    // it is. Choosing Files from Activity writes both, choosing it from the storage overview
    // writes only the second, and choosing Overview from Activity only the first, because the
    // storage section is already there. No choice, or the present row, writes nothing.
    const Case cases[] = {
        {std::nullopt, AppSection::activity, StorageSection::overview, {}},
        {NavItem::of(AppSection::activity), AppSection::activity, StorageSection::overview, {}},
        {NavItem::of(AppSection::usage), AppSection::codexUsage, StorageSection::overview, {AppSection::usage, {}}},
        {NavItem::of(StorageSection::files),
         AppSection::activity,
         StorageSection::overview,
         {AppSection::storage, StorageSection::files}},
        {NavItem::of(StorageSection::files),
         AppSection::storage,
         StorageSection::overview,
         {std::nullopt, StorageSection::files}},
        {NavItem::of(StorageSection::overview),
         AppSection::activity,
         StorageSection::overview,
         {AppSection::storage, std::nullopt}},
        {NavItem::of(StorageSection::history), AppSection::storage, StorageSection::history, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Navigation::choose(c.chosen, c.section, c.storage), c.expected)
            << (c.chosen ? c.chosen->key().toStdString() : "none");
}

TEST(NavigationViewModel, RoutesEverySectionToItsScreen) {
    struct Case {
        AppSection section;
        StorageSection storage;
        bool scanned;
        Screen screen;
    };
    // The app's own sections run with no scan, which shows that they do not wait for one.
    const Case cases[] = {
        {AppSection::activity, StorageSection::overview, false, Screen::activity},
        {AppSection::system, StorageSection::overview, false, Screen::system},
        {AppSection::sessions, StorageSection::overview, false, Screen::sessions},
        {AppSection::environments, StorageSection::overview, false, Screen::environments},
        {AppSection::usage, StorageSection::overview, false, Screen::claudeUsage},
        {AppSection::codexUsage, StorageSection::overview, false, Screen::codexUsage},
        {AppSection::codexSessions, StorageSection::overview, false, Screen::codexSessions},
        // Before the first scan every storage screen waits for it.
        {AppSection::storage, StorageSection::files, false, Screen::storageScanning},
        {AppSection::storage, StorageSection::history, false, Screen::storageScanning},
        {AppSection::storage, StorageSection::overview, true, Screen::storageOverview},
        {AppSection::storage, StorageSection::projects, true, Screen::storageProjects},
        {AppSection::storage, StorageSection::files, true, Screen::storageFiles},
        {AppSection::storage, StorageSection::storage, true, Screen::storageLocations},
        {AppSection::storage, StorageSection::history, true, Screen::storageHistory},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Navigation::route(c.section, c.storage, c.scanned), c.screen)
            << Navigation::rawValue(c.section).toStdString();
}

// The two enums share the name storage, so equality has to compare the kind as well as the
// section. The key carries the kind as its prefix.
TEST(NavigationViewModel, ItemsAreEqualByKindAndSection) {
    EXPECT_EQ(NavItem::of(AppSection::usage), NavItem::of(AppSection::usage));
    EXPECT_FALSE(NavItem::of(AppSection::usage) == NavItem::of(AppSection::codexUsage));
    // The app's storage section and a storage screen are different rows.
    EXPECT_FALSE(NavItem::of(AppSection::storage) == NavItem::of(StorageSection::storage));
    EXPECT_EQ(NavItem::of(StorageSection::storage).key(), "storage:storage");
    EXPECT_EQ(NavItem::of(AppSection::codexSessions).key(), "app:codexSessions");
}

} // namespace
