// The Projects screen's view models: one entry per working folder, sorted by total; the four
// sections and what their buttons remove; the cards, counting a project in two sections once;
// and a project row's texts, with the not-in-use countdown on a clock the test sets.

#include "Tarrow/Screens/Storage/StorageScans.h"

#include "Screens/Storage/Projects/ProjectRowViewModel.h"
#include "Screens/Storage/Projects/ProjectsViewModel.h"

#include <gtest/gtest.h>

namespace {

using namespace StorageScans;

// The folder identifies the project in the lists below, cwd is the directory worked in and may be
// unknown, and the name is what ties items to it: an item marked "app" belongs to the project
// named "app".
Project project(std::string folder, std::optional<std::string> cwd, std::string name, bool gone = false) {
    Project out;
    out.folder = std::move(folder);
    out.cwd = std::move(cwd);
    out.name = std::move(name);
    out.isGone = gone;
    return out;
}

// Keeps the order of the entries, so a comparison covers sorting, left-out projects and repeated
// ones.
QStringList folders(const std::vector<ProjectsViewModel::Entry>& entries) {
    QStringList out;
    for (const auto& entry : entries) out << QString::fromStdString(entry.project.folder);
    return out;
}

// The screen with every row closed, nothing ticked and nothing set aside or left alone.
ProjectsViewModel build(const Scan& s, std::string agents, std::string locale = {}) {
    // One empty set serves both as the ticked item ids and as the open folders. Being static, it
    // is made once and lives on after the call.
    static const std::set<std::string> none;
    static const std::vector<std::string> noFolders;
    return ProjectsViewModel::build({s, std::nullopt, std::move(agents), none, none, {}, noFolders, std::move(locale)},
                                    now);
}

// The pointer leads into vm.sections, so it is valid only while that view model lives and its
// sections stay unchanged. It is null when there is no section with that id.
const ProjectsViewModel::Section* section(const ProjectsViewModel& vm, const QString& id) {
    for (const auto& each : vm.sections)
        if (each.id == id) return &each;
    return nullptr;
}

TEST(ProjectsViewModel, OneEntryPerWorkingFolderSortedByTotal) {
    // The totals for app (5 + 9 + 5), site and tool are 19 MB each, which makes the order depend
    // on how ties are settled. The loose item names no project.
    Scan s = scan({item("a1", Category::histories, Level::review, 5 * MB, {}, "app"),
                   item("a2", Category::temp, Level::safe, 9 * MB, {}, "app"),
                   item("a3", Category::temp, Level::safe, 5 * MB, {}, "app"),
                   item("s1", Category::histories, Level::review, 19 * MB, {}, "site"),
                   item("t1", Category::histories, Level::review, 19 * MB, {}, "tool"),
                   item("loose", Category::temp, Level::safe, 50 * MB)});
    // The first two share /w/app, and the first one listed keeps the entry. A project without a
    // working folder, like tool, still gets an entry of its own.
    s.projects = {project("-app", "/w/app", "app"), project("-app-again", "/w/app", "app"),
                  project("-site", "/w/site", "site"), project("-tool", std::nullopt, "tool"),
                  project("-none", "/w/none", "none")};
    const auto entries = ProjectsViewModel::entries(s);
    // The second project of /w/app is left out; equal totals (19 MB each) keep scan order; no
    // items sorts last.
    EXPECT_EQ(folders(entries), (QStringList{"-app", "-site", "-tool", "-none"}));
    const auto& app = entries[0].items;
    ASSERT_EQ(app.size(), 3u);
    // Within an entry, items are sorted by size, largest first, so a2 with 9 MB moves ahead of a1.
    EXPECT_EQ(app[0].id, "a2");
    EXPECT_EQ(app[1].id, "a1"); // equal sizes keep scan order
    EXPECT_EQ(app[2].id, "a3");

    const auto vm = build(s, "Claude", "en_US");
    // The biggest project total, not the biggest item: the loose 50 MB plays no part.
    EXPECT_EQ(vm.largest, 19 * MB);
    // Counts entries, so the five projects of the scan give 4.
    EXPECT_EQ(vm.projects.value, "4");
    EXPECT_EQ(vm.projects.note, "0 with their folder gone");
    // The left-out project's items still count in the sizes; items of no project do not.
    EXPECT_EQ(vm.used.value, size(57 * MB));
    EXPECT_EQ(vm.removable.value, size(57 * MB));
    // The ids of a1, a2, a3, s1 and t1; loose is not among them.
    EXPECT_EQ(vm.itemIDs.size(), 5u);
    // The sentence adapts to the name: "Claude" becomes "Claude Code has", "Codex" keeps its name
    // with "has", and "your AI agents" takes the plural "have".
    EXPECT_TRUE(vm.subtitle.startsWith("Each folder Claude Code has worked in, with everything"));
    EXPECT_TRUE(build(s, "your AI agents").subtitle.startsWith("Each folder your AI agents have worked"));
    EXPECT_TRUE(build(s, "Codex").subtitle.startsWith("Each folder Codex has worked"));
}

TEST(ProjectsViewModel, SectionsButtonsAndACardThatCountsEachProjectOnce) {
    // The mix covers what moves a project between sections and what a button may take: gone2 has
    // items of two categories, gone3 holds only a kept item, and the empty projects have items of
    // 0 bytes.
    Scan s = scan({item("g1", Category::goneHistories, Level::safe, 4 * MB, {}, "gone1"),
                   item("g2", Category::goneHistories, Level::safe, 3 * MB, {}, "gone2"),
                   item("g2e", Category::emptyProjects, Level::safe, 0, {}, "gone2"),
                   item("g3", Category::goneHistories, Level::keep, 2 * MB, {}, "gone3"),
                   item("m1", Category::memoryOnlyProjects, Level::review, MB, {}, "mem1"),
                   item("m2", Category::memoryOnlyProjects, Level::review, MB, {}, "mem2"),
                   item("e1", Category::emptyProjects, Level::safe, 0, {}, "empty1"),
                   item("o1", Category::histories, Level::keep, 7 * MB, {}, "live")});
    s.projects = {project("-gone1", "/w/gone1", "gone1", true), project("-gone2", "/w/gone2", "gone2", true),
                  project("-gone3", "/w/gone3", "gone3", true), project("-mem1", "/w/mem1", "mem1"),
                  project("-mem2", "/w/mem2", "mem2"),          project("-empty1", "/w/empty1", "empty1"),
                  project("-live", "/w/live", "live")};
    const auto vm = build(s, "Claude", "en_US");
    ASSERT_EQ(vm.sections.size(), 4u);
    EXPECT_EQ(folders(section(vm, "ordinary")->entries), QStringList{"-live"});
    EXPECT_EQ(section(vm, "ordinary")->title, "On this computer");
    // Ordinary projects get no button that removes them together.
    EXPECT_FALSE(section(vm, "ordinary")->action);
    const auto* gone = section(vm, "gone");
    EXPECT_EQ(gone->title, "Folder no longer exists");
    EXPECT_EQ(folders(gone->entries), (QStringList{"-gone1", "-gone2", "-gone3"}));
    // The removal set belongs to its section: g2e is also an item of gone2, but it is removed
    // through the "empty" section and is missing here.
    EXPECT_EQ(gone->removal, (std::set<std::string>{"g1", "g2"})); // kept items never go
    EXPECT_EQ(gone->action, "Remove 2…"); // two of the three gone projects have something to remove
    const auto* memories = section(vm, "memories");
    EXPECT_EQ(memories->title, "Only memories left");
    // Items to review count as removable too, so both memory projects are covered and the label
    // says "all".
    EXPECT_EQ(memories->action, "Remove all 2…");
    const auto* empty = section(vm, "empty");
    EXPECT_EQ(folders(empty->entries), (QStringList{"-gone2", "-empty1"})); // gone2 shows in two sections
    // Items of 0 bytes are included here, since removing an empty project frees no space but still
    // has something to remove.
    EXPECT_EQ(empty->removal, (std::set<std::string>{"g2e", "e1"}));
    EXPECT_EQ(empty->action, "Remove all 2…");
    // Seven projects, one of them listed twice: the card counts it once.
    EXPECT_EQ(vm.projects.value, "7");
    EXPECT_EQ(vm.projects.note, "3 with their folder gone");
    // 4 + 3 + 1 + 1 = 9 MB. The kept items g3 and o1 are left out, and the empty ones add nothing.
    EXPECT_EQ(vm.removable.value, size(9 * MB));
}

TEST(ProjectsViewModel, TheGoneButtonSaysItAllOrHowMany) {
    struct Case {
        std::vector<Level> levels; // one gone project per level
        std::optional<QString> label;
    };
    // The label compares the projects that have something to remove with all projects in the
    // section: 1 of 1 gives "it", 3 of 3 gives "all 3", 2 of 3 gives the bare number, and 0 gives
    // no button. Review counts as removable, keep does not.
    const Case cases[] = {
        {{Level::safe}, "Remove it…"},
        {{Level::safe, Level::review, Level::safe}, "Remove all 3…"},
        {{Level::safe, Level::keep, Level::safe}, "Remove 2…"},
        {{Level::keep}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<Item> items;
        Scan s;
        for (size_t i = 0; i < c.levels.size(); ++i) {
            // The number makes name, folder and cwd different for each project, so none is left
            // out as a second project of the same folder.
            const std::string n = "g" + std::to_string(i);
            items.push_back(item(n, Category::goneHistories, c.levels[i], MB, {}, n));
            s.projects.push_back(project("-" + n, "/w/" + n, n, true));
        }
        // The scan is made from the finished item list, so the projects gathered in s are copied
        // over afterwards.
        Scan full = scan(items);
        full.projects = s.projects;
        const auto vm = build(full, "Claude");
        EXPECT_EQ(section(vm, "gone")->action, c.label);
    }
    // No projects at all: only the ordinary section, and zeros.
    const auto none = build(scan({}), "Claude", "en_US");
    // The ordinary section stays even without projects, while the other three appear only when
    // they have entries.
    ASSERT_EQ(none.sections.size(), 1u);
    EXPECT_EQ(none.projects.value, "0");
    EXPECT_EQ(none.projects.note, "0 with their folder gone");
    EXPECT_EQ(none.used.value, size(0));
    // As with no rows in the Overview, the fallback is 1, which keeps a division by it defined.
    EXPECT_EQ(none.largest, 1);
}

TEST(ProjectsViewModel, EveryEntryHasItsRowAndOnlyOpenOnesTheirItemRows) {
    Scan s = scan({item("a1", Category::histories, Level::review, 5 * MB, {}, "app"),
                   item("a2", Category::temp, Level::safe, 9 * MB, {}, "app"),
                   item("s1", Category::histories, Level::review, 19 * MB, {}, "site"),
                   item("t1", Category::temp, Level::safe, MB, {}, "tool")},
                  {file("/home/dev/.claude/a2/one.log", 9 * MB)});
    // The file is tied to the project by name, as items are. It is the only file in the scan, so
    // app alone can offer to show all its files.
    s.files[0].project = "app";
    s.projects = {project("-app", "/w/app", "app"), project("-site", "/w/site", "site"),
                  project("-tool", "/w/tool", "tool")};
    s.projects[1].openSessions = {"s-open"};
    s.projects[2].openSessions = {"s-other"};
    // Copied once files, projects and sessions are all set; a copy taken earlier would lack them.
    const std::optional<Scan> whole = s;
    const std::set<std::string> ticked = {"a2"};
    // Open rows and marks are keyed by the project's folder, such as "-site", while the places
    // left alone are matched by working folder, such as "/w/site".
    const std::set<std::string> open = {"-app", "-site"};
    const std::vector<std::string> leftAlone = {"/w/site"};
    const Instant mark{now.seconds + 600};
    // 600 - 1.5 = 598.5 seconds are left until the mark ends. This is rounded up to 599, which
    // reads 9:59.
    const Instant at{now.seconds + 1.5};
    const auto vm =
        ProjectsViewModel::build({s, whole, "Claude", ticked, open, {{"-site", mark}}, leftAlone, "en_US"}, at);
    const auto& entries = section(vm, "ordinary")->entries;
    // The totals are 19, 5 + 9 = 14 and 1 MB. The entry numbers in the cases below rely on this
    // order.
    ASSERT_EQ(folders(entries), (QStringList{"-site", "-app", "-tool"}));
    struct Case {
        size_t entry;
        bool open;
        QStringList itemRows;
        QString pill;
        bool neverTouch;
        bool showAll;
    };
    // Site is open, marked and left alone. App has the file and nothing else special. Tool has an
    // open session but no mark, so its pill is empty too.
    const Case cases[] = {
        {0, true, {"s1"}, "Not in use · rechecks in 9:59", true, false},
        {1, true, {"a2", "a1"}, "", false, true},
        {2, false, {}, "", false, false}, // closed: no item rows, whatever it holds
    };
    for (const Case& c : cases) {
        const ProjectsViewModel::Entry& entry = entries[c.entry];
        const QString name = QString::fromStdString(entry.project.name);
        EXPECT_EQ(entry.isOpen, c.open) << name.toStdString();
        QStringList ids;
        for (const ItemRowViewModel& row : entry.itemRows) ids << row.id;
        EXPECT_EQ(ids, c.itemRows) << name.toStdString();
        // Each row as the row's own builder makes it, with the model's mark and the clock given.
        const std::optional<Instant> itsMark = c.entry == 0 ? std::optional(mark) : std::nullopt;
        // Comparing with the row's own builder covers all the fields its equality looks at. A
        // mark, file or clock handed to the wrong row would make the two differ.
        EXPECT_EQ(entry.row, ProjectRowViewModel::build(entry.project, entry.items, c.open, itsMark, c.showAll,
                                                        c.neverTouch, at, "en_US"))
            << name.toStdString();
        EXPECT_EQ(entry.row.countdownText, c.pill) << name.toStdString();
        EXPECT_EQ(entry.row.neverTouch, c.neverTouch) << name.toStdString();
        EXPECT_EQ(entry.row.showAll.has_value(), c.showAll) << name.toStdString();
    }
    // The ticked item, its file looked up, and the bar over the screen's items.
    ASSERT_EQ(entries[1].itemRows.size(), 2u);
    // Rows follow the items' order by size, so row 0 is a2, which is ticked and has a file, and
    // row 1 is a1, which has neither.
    EXPECT_TRUE(entries[1].itemRows[0].checked);
    EXPECT_TRUE(entries[1].itemRows[0].menuShowsFiles);
    EXPECT_FALSE(entries[1].itemRows[1].checked);
    EXPECT_FALSE(entries[1].itemRows[1].menuShowsFiles);
    // The bar is built from the whole scan but limited to the ids this screen shows.
    EXPECT_EQ(vm.bar, SelectionBarViewModel::build(whole, vm.itemIDs, ticked, "en_US"));
    EXPECT_EQ(vm.bar.chosen, ticked);
}

TEST(ProjectRowViewModel, HeaderTextsPillsAndActions) {
    Project p = project("-w-app", "/w/app", "app");
    p.memories = 1;
    // One item at each of three levels and none at safe, so the sums below show which levels
    // count: the total is 3 + 2 + 1 = 6 MB, but only the 3 MB to review can go.
    const std::vector<Item> items = {item("a", Category::histories, Level::review, 3 * MB, {}, "app"),
                                     item("b", Category::temp, Level::inUse, 2 * MB, {}, "app"),
                                     item("c", Category::setup, Level::keep, MB, {}, "app")};
    auto vm = ProjectRowViewModel::build(p, items, false, std::nullopt, true, false, now, "en_US");
    EXPECT_EQ(vm.subtitle, "/w/app · 1 memory kept");
    EXPECT_EQ(vm.total, size(6 * MB));
    EXPECT_EQ(vm.removable, size(3 * MB) + " can go");
    // A level without items keeps its place with 0, so the list has the same four levels in the
    // same order.
    EXPECT_EQ(vm.levels, (std::vector<std::pair<Level, int64_t>>{
                             {Level::safe, 0}, {Level::review, 3 * MB}, {Level::inUse, 2 * MB}, {Level::keep, MB}}));
    EXPECT_EQ(vm.headerHint, "Shows its items");
    // Without open sessions there is nothing to mark, so the button is absent too.
    EXPECT_EQ(vm.sessions, ProjectRowViewModel::Sessions::none);
    EXPECT_FALSE(vm.markButton);
    EXPECT_EQ(vm.showAll, "Show all of app’s files");
    EXPECT_TRUE(vm.offersNeverTouch);

    p.memories = 3;
    p.openSessions = {"s1"};
    // Only the kept item is passed, which leaves nothing to remove. The session is open and has no
    // mark, so the row offers to set one.
    vm = ProjectRowViewModel::build(p, {items[2]}, true, std::nullopt, false, true, now, "en_US");
    EXPECT_TRUE(vm.subtitle.endsWith(" · 3 memories kept"));
    EXPECT_EQ(vm.removable, "Nothing to remove");
    EXPECT_EQ(vm.headerHint, "Hides its items");
    EXPECT_EQ(vm.sessions, ProjectRowViewModel::Sessions::openNow);
    EXPECT_EQ(vm.sessionHelp, "A session is open in this project. Open the row to mark it not in use");
    EXPECT_EQ(vm.markButton, "Mark Not in Use");
    EXPECT_EQ(vm.markHelp,
              "1 session open here. For the next 10 minutes, clean up its chats and temp files as if "
              "closed; then it’s checked again.");
    EXPECT_FALSE(vm.showAll);
    EXPECT_TRUE(vm.neverTouch);

    p.openSessions = {"s1", "s2"};
    // Two sessions turn the whole sentence plural, including "their chats" and "they’re", not just
    // the number.
    vm = ProjectRowViewModel::build(p, {}, false, std::nullopt, false, false, now);
    EXPECT_TRUE(vm.markHelp.startsWith("2 sessions open here. For the next 10 minutes, clean up their chats"));
    EXPECT_TRUE(vm.markHelp.endsWith("then they’re checked again."));
    // The two sessions are still open, but a running mark takes precedence over openNow and turns
    // the button into "Check Again". 599 seconds are left, shown as 9:59.
    vm = ProjectRowViewModel::build(p, {}, false, Instant{now.seconds + 600}, false, false, Instant{now.seconds + 1});
    EXPECT_EQ(vm.sessions, ProjectRowViewModel::Sessions::marked);
    EXPECT_EQ(vm.countdownText, "Not in use · rechecks in 9:59");
    EXPECT_EQ(vm.markButton, "Check Again");
    EXPECT_EQ(vm.markHelp, "Check now whether its open sessions are in use");
    EXPECT_TRUE(vm.sessionHelp.startsWith("Open, but marked not in use. At "));
    EXPECT_TRUE(vm.sessionHelp.endsWith(" it’s checked again, or sooner with Check Again."));
    EXPECT_EQ(vm.total, QString::fromStdString(Format::bytes(0)));

    // No working folder, or a gone one: never offered to leave alone.
    const auto unknown = ProjectRowViewModel::build(project("-x", std::nullopt, "x"), {}, false, {}, false, true, now);
    EXPECT_EQ(unknown.subtitle, "Folder unknown");
    EXPECT_FALSE(unknown.offersNeverTouch);
    // The flag was passed as true, but without a working folder there is nothing to leave alone,
    // so it comes back false.
    EXPECT_FALSE(unknown.neverTouch);
    const auto gone = ProjectRowViewModel::build(project("-y", "/w/y", "y", true), {}, false, {}, false, false, now);
    EXPECT_TRUE(gone.folderGone);
    // The working folder is known here, yet being gone is enough to withdraw the offer.
    EXPECT_FALSE(gone.offersNeverTouch);
}

TEST(ProjectRowViewModel, TheCountdownRoundsUpAndStopsAtZero) {
    const Instant mark{now.seconds + 600};
    struct Case {
        double left;
        QString text;
    };
    // Part seconds round up, so 599.2 shows 10:00 and 0.4 still shows 0:01; zero appears only once
    // the mark has run out. A clock past the mark (-30) stays at 0:00, and more than ten minutes
    // is not cut off: 601 gives 10:01.
    const Case cases[] = {
        {601, "Not in use · rechecks in 10:01"},   {600, "Not in use · rechecks in 10:00"},
        {599.2, "Not in use · rechecks in 10:00"}, {59, "Not in use · rechecks in 0:59"},
        {1, "Not in use · rechecks in 0:01"},      {0.4, "Not in use · rechecks in 0:01"},
        {0, "Not in use · rechecks in 0:00"},      {-30, "Not in use · rechecks in 0:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectRowViewModel::countdown(mark, Instant{mark.seconds - c.left}), c.text) << c.left;
}

} // namespace
