// Screenshots of the check sheet under each verdict, the item pill's and level pill's popovers,
// and the Projects screen with open rows (one counting down). Made-up scans and reports; runs
// only with TARROW_SCREENSHOT_DIR set, to look at.

#include "Tarrow/Screens/Storage/StorageScans.h"
#include "Tarrow/Screenshots.h"

#include "Screens/Storage/Checks/CheckSheet.h"
#include "Screens/Storage/Common/ItemPill.h"
#include "Screens/Storage/Projects/ProjectsView.h"

#include "Kit/Widgets/SectionHeader.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

using namespace StorageScans;
using Verdict = CheckReport::Verdict;

// The facts are the same under each verdict, while the optional parts vary: chats come with
// yourCall and looksSafe, files with yourCall alone. So the pictures show the sheet both with and
// without its lists.
CheckReport sampleReport(Verdict verdict) {
    CheckReport out;
    out.verdict = verdict;
    switch (verdict) {
    case Verdict::looksSafe: out.headline = "No session has used these chats for 41 days."; break;
    case Verdict::keep:
        out.headline = "The worktree has 3 uncommitted files and 2 commits that were never pushed.";
        break;
    case Verdict::yourCall:
        out.headline = "12 conversations, the newest from 9 days ago. Remove them if you won’t go back to them.";
        break;
    case Verdict::inUse: out.headline = "A session that’s open now writes to this folder."; break;
    case Verdict::protected_: out.headline = "Your settings and memories."; break;
    }
    out.facts = {"84 MB in 12 files", "Last changed 9 days ago", "The project folder /home/dev/work/app still exists",
                 "No session is open in this project", "Not in any git repository"};
    // Twelve chats, newest first and three days apart: the first is 9 days old, as the yourCall
    // headline says, and the last 9 + 11 * 3 = 42. Sizes fall from 6 MB to half a megabyte,
    // multiplied before they are halved so that odd counts keep their half.
    if (verdict == Verdict::yourCall || verdict == Verdict::looksSafe)
        for (int i = 0; i < 12; ++i)
            out.chats.push_back(
                {"/c/" + std::to_string(i) + ".jsonl",
                 i == 0 ? "Fix the flaky upload test and tidy the retry loop" : "Chat number " + std::to_string(i + 1),
                 Instant{now.seconds - 86400.0 * (9 + i * 3)}, (12 - i) * MB / 2});
    if (verdict == Verdict::yourCall) out.files = {file("/f/shot.png", MB), file("/f/run.mp4", 4 * MB)};
    return out;
}

// The folder is the cwd with its slashes turned into dashes: "app" gives "-home-dev-work-app" for
// "/home/dev/work/app". Rows and marks further down are looked up by this folder, not by the name,
// so the two strings must change together.
Project project(std::string name, bool gone, int64_t memories, std::vector<std::string> open = {}) {
    Project out;
    out.folder = "-home-dev-work-" + name;
    out.cwd = "/home/dev/work/" + name;
    out.name = name;
    out.isGone = gone;
    out.memories = memories;
    out.openSessions = std::move(open);
    return out;
}

TEST(CheckAndProjectsScreenshots, CheckSheetPillsAndProjects) {
    const QString folder = Screenshots::folder();
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";

    // The ids "chats", "worktree" and "tmp" are asked for again by the check sheets below, and the
    // last argument names a project from the list that follows. Rename either in both places.
    Scan s = scan(
        {item("chats", Category::histories, Level::review, 84 * MB, "Chats of a project you still work in.", "app"),
         item("tmp", Category::temp, Level::safe, 12 * MB, "Temp files of finished sessions.", "app"),
         item("worktree", Category::worktrees, Level::review, 230 * MB, "A worktree Claude made.", "app"),
         item("live", Category::temp, Level::inUse, 3 * MB, "Belongs to a session open now.", "site"),
         item("site-chats", Category::histories, Level::review, 40 * MB, "Chats of a project.", "site"),
         item("gone", Category::goneHistories, Level::safe, 26 * MB, "Its folder no longer exists.", "experiment"),
         item("mem", Category::memoryOnlyProjects, Level::review, 8000, "Only memories are left.", "notes"),
         item("empty", Category::emptyProjects, Level::safe, 0, "An empty project folder.", "scratch"),
         item("setup", Category::setup, Level::keep, 2 * MB, "Your settings.")});
    // Only "site" has an open session, which is why the mark that counts down further on belongs
    // to it.
    s.projects = {project("app", false, 3), project("site", false, 0, {"s1"}), project("experiment", true, 0),
                  project("notes", false, 2), project("scratch", false, 0)};

    // The Projects screen's scan has a file of app's, for its "Show all" button.
    Scan withFiles = s;
    withFiles.files = {file("/home/dev/work/app/out.log", MB)};
    // The file is tied to its project by name, so this has to equal the "app" in the projects
    // list.
    withFiles.files[0].project = "app";

    // The body runs again for each appearance and builds its widgets anew, so no answer or open
    // row carries over from one appearance to the next.
    Screenshots::inEachAppearance(folder, [&](const Screenshots::Save& save) {
        // The check sheet: checking, then each verdict, then the summary.
        for (int v = -1; v <= static_cast<int>(Verdict::protected_); ++v) {
            QObject owner;
            CheckSheet::Actions actions;
            // At v = -1 the callback is dropped without a call, which leaves the sheet in its
            // checking state. From 0 on the report arrives before the check returns, so the
            // picture needs no waiting.
            actions.check = [v](QObject*, const Item&, std::function<void(CheckReport)> done) {
                if (v >= 0) done(sampleReport(static_cast<Verdict>(v)));
            };
            CheckSheet sheet(actions, &owner);
            sheet.setItems(CheckSheetViewModel::items({"chats", "worktree", "tmp"}, s));
            sheet.show();
            const char* names[] = {"checking", "safe", "keep", "your-call", "in-use", "protected"};
            // The names are shifted by one to make room for v = -1: that takes names[0],
            // "checking", and verdict 0 takes names[1]. They have to stay in the enum's order, and
            // a verdict added before protected_ needs a name here too.
            save(sheet, QString("storage-check-") + names[v + 1]);
        }
        {
            QObject owner;
            CheckSheet::Actions actions;
            // "Remove it" is disabled until a report is in, so each check answers at once and the
            // clicks below can follow one another.
            actions.check = [](QObject*, const Item&, std::function<void(CheckReport)> done) {
                done(sampleReport(Verdict::looksSafe));
            };
            CheckSheet sheet(actions, &owner);
            sheet.setItems(CheckSheetViewModel::items({"chats", "worktree", "tmp"}, s));
            sheet.show();
            // One answer for each of the three items, in the order they were requested: chats
            // removed, worktree kept, tmp removed. That leads to the summary with 84 + 12 = 96 MB
            // to clean up.
            sheet.button("Remove it")->click();
            sheet.button("Keep it")->click();
            sheet.button("Remove it")->click();
            save(sheet, "storage-check-summary");
        }

        // The pills' popovers, drawn in a window of their own.
        {
            QWidget host;
            // The host owns the pill as its Qt parent. The ItemPill is declared after the host and
            // so goes first, while the pill it was given still exists.
            auto* pill = new LevelPill(Level::review, &host);
            ItemPill::Actions actions;
            actions.check = [](QObject*, std::function<void(CheckReport)> done) {
                done(sampleReport(Verdict::yourCall));
            };
            ItemPill itemPill(pill, actions);
            itemPill.setItem("Chats of app", Level::review, true, true);
            host.show();
            itemPill.toggle();
            // A failed ASSERT returns from this lambda only, not from the test: the rest of this
            // appearance's pictures are skipped, and the next appearance may still run.
            ASSERT_TRUE(itemPill.popup());
            save(*itemPill.popup(), "storage-item-pill");
            LevelInfoPill info(Level::keep);
            info.show();
            info.toggle();
            // The popover is looked up by type among the pill's children. QLabel is a QFrame as
            // well, so a label added to the pill itself could be found in its place.
            QWidget* popup = info.findChild<QFrame*>();
            ASSERT_NE(popup, nullptr);
            save(*popup, "storage-level-pill");
        }

        // The Projects screen with two rows open, one of them counting down.
        ProjectsView view({});
        view.resize(1060, 1000);
        view.show();
        const std::set<std::string> ticked = {"tmp"};
        const std::vector<std::string> noFolders;
        // Marks are keyed by folder. The instant lies 412 seconds after now, which is 6:52 ahead.
        const std::map<std::string, Instant> marks = {{"-home-dev-work-site", Instant{now.seconds + 412}}};
        // A click on a header changes openProjects(), and this callback builds the whole view
        // model again from it and applies it. It holds the locals above by reference, so they must
        // live as long as the view is used.
        view.onStateChanged = [&] {
            view.apply(ProjectsViewModel::build(
                {withFiles, withFiles, "Claude", ticked, view.openProjects(), marks, noFolders, "en_US"}, now));
        };
        // The first fill is made by hand, because the rows have to exist before row() can find
        // them.
        view.onStateChanged();
        view.row("ordinary", "-home-dev-work-app")->clickHeader();
        view.row("ordinary", "-home-dev-work-site")->clickHeader();
        // Pending layout work has to run first, or the size hint below could be that of the rows
        // while closed.
        QApplication::processEvents();
        // The page is stretched to its full height so that the second picture also holds what the
        // first one cuts off at the edge of the scroll area.
        view.scrollArea()->widget()->resize(1060, view.scrollArea()->widget()->sizeHint().height());
        save(view, "storage-projects");
        save(*view.scrollArea()->widget(), "storage-projects-page");
    });
}

} // namespace
