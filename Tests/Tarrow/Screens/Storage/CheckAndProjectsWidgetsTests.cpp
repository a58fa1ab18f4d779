// The check sheet, the item pill and the Projects screen on the offscreen platform, with checks
// whose reports the test hands back, and timers on a clock it moves by hand.

#include "Tarrow/Kit/FakeOneShotTimers.h"
#include "Tarrow/Screens/Storage/StorageScans.h"
#include "Tarrow/Storage/StorageFixture.h"

#include "Screens/Storage/Checks/CheckSheet.h"
#include "Screens/Storage/Common/ItemPill.h"
#include "Screens/Storage/Projects/ProjectRowView.h"
#include "Screens/Storage/Projects/ProjectsView.h"
#include "Screens/Storage/StorageScreens.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace StorageScans;
using namespace std::chrono_literals;

// Checks that wait until the test answers them, by item id, in any order.
struct HeldChecks {
    // Entries stay here after they are answered, so index i is the i-th check asked for throughout
    // a test.
    std::vector<std::pair<std::string, std::function<void(CheckReport)>>> pending;

    // The runner keeps a pointer to this object, so a HeldChecks must stay where it is and outlive
    // the sheet's use of it. The tests declare it before the sheet for that reason.
    CheckRunner runner() {
        return [this](QObject*, const Item& item, std::function<void(CheckReport)> done) {
            pending.emplace_back(item.id, std::move(done));
        };
    }
    // The callback runs inside this call. Calling with an index that was not asked for yet throws
    // from at(), which fails the test instead of passing unnoticed.
    void answer(size_t index, CheckReport::Verdict verdict, const std::string& headline) {
        CheckReport report;
        report.verdict = verdict;
        report.headline = headline;
        pending.at(index).second(report);
    }
};

// Labels are judged by isVisibleTo(root), which asks whether they would show if root did. Text in
// hidden parts is left out, even when root itself is not on the screen.
QStringList texts(QWidget* root) {
    QStringList out;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root)) out << label->text();
    return out;
}

const Scan twoItems = scan({item("first", Category::histories, Level::review, 3 * MB),
                            item("second", Category::histories, Level::review, 2 * MB)});

// The first check is left hanging while its item is answered, then reports late, when the sheet is
// already on the second item. The late report must change neither the view model nor the labels,
// and the second item's own report must still get through.
TEST(CheckSheet, AReportForAnItemAlreadyPassedIsNeverShown) {
    HeldChecks checks;
    std::vector<std::pair<std::string, bool>> answers;
    CheckSheet::Actions actions;
    actions.check = checks.runner();
    actions.select = [&](const std::string& id, bool remove) { answers.emplace_back(id, remove); };
    QObject owner;
    CheckSheet sheet(actions, &owner);
    sheet.setItems(CheckSheetViewModel::items({"first", "second"}, twoItems));
    sheet.show();
    // Checks are asked for one at a time: the second item's starts only when the first item has
    // its answer, which the count of 2 below confirms.
    ASSERT_EQ(checks.pending.size(), 1u);
    EXPECT_FALSE(sheet.button("Remove it")->isEnabled()); // no report yet
    sheet.button("Keep it")->click();                     // keep "first" before its check is back
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, bool>>{{"first", false}}));
    ASSERT_EQ(checks.pending.size(), 2u);
    EXPECT_EQ(checks.pending[1].first, "second");

    checks.answer(0, CheckReport::Verdict::looksSafe, "first’s report");
    // Events run before the look at the sheet, so a late report that was merely queued would have
    // shown by now.
    QApplication::processEvents();
    ASSERT_TRUE(sheet.viewModel().page);
    EXPECT_EQ(sheet.viewModel().page->id, "second");
    EXPECT_FALSE(sheet.viewModel().page->report); // still checking "second"
    EXPECT_FALSE(texts(&sheet).contains("first’s report"));

    checks.answer(1, CheckReport::Verdict::keep, "second’s report");
    QApplication::processEvents();
    ASSERT_TRUE(sheet.viewModel().page->report);
    EXPECT_EQ(sheet.viewModel().page->report->headline, "second’s report");
    EXPECT_TRUE(texts(&sheet).contains("second’s report"));
    // A keep verdict makes "Keep it" the default.
    EXPECT_TRUE(sheet.button("Keep it")->isDefault());
    EXPECT_FALSE(sheet.button("Remove it")->isDefault());
}

// Both items are removed, the clean-up is clicked in the summary, and a hand-moved clock shows
// that the request leaves 350 ms after the sheet closes, and just once.
TEST(CheckSheet, TheCleanUpIsHandedOnOnlyAfterTheWait) {
    FakeClock clock;
    HeldChecks checks;
    // Each request is stored, not just the latest, so that a second one would be noticed at the
    // end.
    std::vector<std::set<std::string>> requested;
    std::set<std::string> selected;
    CheckSheet::Actions actions;
    actions.check = checks.runner();
    // The answers are mirrored as a set, the way a screen's selection would be: keeping an item
    // takes back an earlier removal.
    actions.select = [&](const std::string& id, bool remove) {
        if (remove) selected.insert(id);
        else selected.erase(id);
    };
    actions.cleanUp = [&](const std::set<std::string>& items) { requested.push_back(items); };
    QObject owner;
    auto* sheet = new CheckSheet(actions, &owner, clock.timers());
    // With this attribute, closing has the event loop delete the sheet later. Hence the new above,
    // and hence the last use of the pointer, isVisible(), comes before events are processed again.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setItems(CheckSheetViewModel::items({"first", "second"}, twoItems));
    sheet->show();
    // Clicking "Remove it" starts the next item's check, so pending[i] exists by the time round i
    // answers it. The events between answer and click let the report enable the button.
    for (size_t i = 0; i < 2; ++i) {
        checks.answer(i, CheckReport::Verdict::looksSafe, "Nothing refers to it.");
        QApplication::processEvents();
        sheet->button("Remove it")->click();
    }
    EXPECT_EQ(selected, (std::set<std::string>{"first", "second"}));
    // No page left means that the walk is over and the summary shows.
    EXPECT_FALSE(sheet->viewModel().page);
    // 5 MB is the sum of the two items, 3 + 2.
    QPushButton* cleanUp = sheet->button("Clean up " + size(5 * MB) + "…");
    ASSERT_NE(cleanUp, nullptr);
    EXPECT_TRUE(cleanUp->isDefault());
    cleanUp->click();
    EXPECT_FALSE(sheet->isVisible()); // closed at once
    QApplication::processEvents();
    // 349 ms is one short of the wait, and the next millisecond completes it. The further second
    // at the end shows that the timer does not repeat.
    clock.advance(349ms);
    EXPECT_TRUE(requested.empty());
    clock.advance(1ms);
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0], (std::set<std::string>{"first", "second"}));
    clock.advance(1s);
    EXPECT_EQ(requested.size(), 1u);
}

// The popover is closed before its check answers, and the report comes while nothing shows it. The
// next opening has to present that report at once, although the new check it starts is still
// unanswered.
TEST(ItemPill, AReportKeptFromAClosedPopoverShowsAtTheNextOpening) {
    QWidget host;
    auto* pill = new LevelPill(Level::review, &host);
    std::vector<std::function<void(CheckReport)>> pending;
    int fullChecks = 0;
    ItemPill::Actions actions;
    actions.check = [&](QObject*, std::function<void(CheckReport)> done) { pending.push_back(std::move(done)); };
    actions.openFullCheck = [&] { ++fullChecks; };
    ItemPill itemPill(pill, actions);
    itemPill.setItem("Old chats", Level::review, false, true);
    host.show();
    EXPECT_EQ(pill->toolTip(), "Why this is Check first");
    itemPill.toggle();
    ASSERT_TRUE(itemPill.shown());
    EXPECT_TRUE(texts(itemPill.popup()).contains("Checking…"));
    itemPill.toggle(); // closed while checking
    EXPECT_FALSE(itemPill.shown());
    CheckReport report;
    report.verdict = CheckReport::Verdict::yourCall;
    report.headline = "Three chats, the newest from last week.";
    // The callback is called with the popover closed, so it has to work without one.
    pending.at(0)(report);
    itemPill.toggle();
    EXPECT_EQ(pending.size(), 2u); // each opening checks again
    EXPECT_TRUE(texts(itemPill.popup()).contains("Three chats, the newest from last week."));
    EXPECT_FALSE(texts(itemPill.popup()).contains("Checking…"));
    // The button is searched for by its text and stays null if there is none. It depends on the
    // item's level being review: a safe item is not offered the full check.
    QPushButton* full = nullptr;
    for (QPushButton* button : itemPill.popup()->findChildren<QPushButton*>())
        if (button->text() == "Open full check…") full = button;
    ASSERT_NE(full, nullptr);
    full->click();
    EXPECT_EQ(fullChecks, 1);
    EXPECT_FALSE(itemPill.shown());
}

TEST(LevelInfoPill, ExplainsTheLevelsInAPopoverOfItsOwn) {
    LevelInfoPill pill(Level::keep);
    pill.show();
    EXPECT_EQ(pill.toolTip(), "What Keep means");
    pill.toggle();
    ASSERT_TRUE(pill.shown());
    QWidget* popup = pill.findChild<QFrame*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->width(), 380);
    // The cast is done by hand because findChildren needs Q_OBJECT in the class it looks for,
    // while dynamic_cast works with or without it.
    const QList<QWidget*> parts = popup->findChildren<QWidget*>();
    EXPECT_EQ(std::count_if(parts.begin(), parts.end(), [](QWidget* w) { return dynamic_cast<LevelHelp*>(w); }), 1);
    // This popover only explains; unlike the item pill's, it offers nothing to press.
    EXPECT_TRUE(popup->findChildren<QPushButton*>().isEmpty());
    pill.toggle();
    EXPECT_FALSE(pill.shown());
}

// The Projects screen over a storage model whose scan finds a project with a Claude session
// open in it (this test program stands in for its process).
class ProjectsScreen : public StorageFixture {
protected:
    // Members are set in the order they are declared, and the folder is worked out from this path,
    // so it has to stay first.
    std::string work = home + "/work";
    QString folder = QString::fromStdString(Scanner::folderName(work));

    // The session file bears this process's id, which belongs to a running process, so the session
    // counts as open. The id "s-open" and the cwd tie it to the chat file, and both files must be
    // there before a test scans.
    ProjectsScreen() {
        Files::makeDirectories(work);
        file(".claude/sessions/" + std::to_string(::getpid()) + ".json",
             R"({"sessionId":"s-open","cwd":")" + work + "\"}");
        file(".claude/projects/" + folder.toStdString() + "/s-open.jsonl",
             R"({"type":"user","cwd":")" + work + "\"}\n");
    }
    // Lets the screen's queued refresh run.
    static void drawn() {
        // Twice, so that what the first pass queues is handled by the second.
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

// Two clocks are moved by hand: the fixture's clock tells the time of day the countdown is worked
// out from, and the timers decide when the row looks at it. The test moves them apart to show that
// the text changes on a tick and not in between.
TEST_F(ProjectsScreen, TheCountdownMovesOnceASecondOnlyWhileAMarkHolds) {
    auto model = make();
    scanned(*model);
    FakeClock timers;
    // The test takes over the view it gets. It is declared after the model and the timers, so it
    // is destroyed before them.
    std::unique_ptr<ProjectsView> view(projectsScreen(*model, {}, nullptr, timers.timers()));
    view->show();
    ProjectRowView* row = view->row("ordinary", folder);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->sessionText(), "Open now");
    clock = clock.load() + 5;
    timers.advance(5s);
    EXPECT_EQ(row->sessionText(), "Open now"); // no mark: nothing ticks

    row->clickHeader(); // open: its actions show
    ASSERT_TRUE(row->isOpen());
    ASSERT_EQ(row->markButton()->text(), "Mark Not in Use");
    row->markButton()->click();
    // Marking sets off a rescan: the model has to settle first, and only then can the screen's
    // refresh be drawn.
    settle(*model);
    drawn();
    // The same pointer must come back: the rest of the test goes on using this row, and a new one
    // would have lost its open state.
    ASSERT_EQ(view->row("ordinary", folder), row) << "the row outlives the rescan";
    EXPECT_TRUE(row->isOpen());
    EXPECT_EQ(row->sessionText(), "Not in use · rechecks in 10:00");
    EXPECT_EQ(row->markButton()->text(), "Check Again");
    // The time is already a second further, but at 999 ms the tick has not come and the text
    // stays. One millisecond later it reads 600 - 1 = 599 seconds, 9:59.
    clock = clock.load() + 1;
    timers.advance(999ms);
    EXPECT_EQ(row->sessionText(), "Not in use · rechecks in 10:00");
    timers.advance(1ms);
    EXPECT_EQ(row->sessionText(), "Not in use · rechecks in 9:59");
    // 1 + 598.5 = 599.5 seconds have now passed since the mark. The half second left shows as
    // 0:01, so the countdown rounds up.
    clock = clock.load() + 598.5;
    timers.advance(1s);
    EXPECT_EQ(row->sessionText(), "Not in use · rechecks in 0:01");

    // The mark is taken back: the pill reads "Open now" and stays so however the clock moves.
    row->markButton()->click();
    settle(*model);
    drawn();
    EXPECT_EQ(row->sessionText(), "Open now");
    clock = clock.load() + 100;
    timers.advance(10s);
    EXPECT_EQ(row->sessionText(), "Open now");
    row->clickHeader();
    EXPECT_FALSE(row->isOpen());
}

} // namespace
