// The storage screens' widgets and the kit views they grew, on the offscreen platform: the
// toast's display time, the section header's storage parts, the menu rows' hover, and the
// Storage and Overview screens keeping their rows, ticks and scroll position across a rescan.

#include "Tarrow/Kit/FakeOneShotTimers.h"
#include "Tarrow/Screens/Storage/StorageScans.h"

#include "Screens/Storage/Overview/OverviewView.h"
#include "Screens/Storage/Overview/StorageListView.h"

#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/MenuRow.h"
#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/SegmentedPicker.h"
#include "Kit/Widgets/Toast.h"

#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace StorageScans;
using namespace std::chrono_literals;

TEST(Toast, ANewTextRestartsTheDisplayTime) {
    // Time moves when the test advances this clock, so the seconds below are exact and nobody
    // waits for them.
    FakeClock clock;
    Toast toast(nullptr, clock.timer());
    QSignalSpy dismissed(&toast, &Toast::dismissed);
    toast.showText("Moved 3 items to the Trash.");
    clock.advance(5s);
    toast.showText("Put back 3 items");
    // Ten seconds in all, but five since the second text. The first one's six seconds would have
    // ended at second 6, so a dismissal here would mean that its timer was still running.
    clock.advance(5s);
    EXPECT_EQ(dismissed.size(), 0);
    // The same text again is not new: the wait goes on.
    toast.showText("Put back 3 items");
    // Second 11, six seconds after the new text at second 5. Had the repeated text restarted the
    // wait, the toast would stay until second 16.
    clock.advance(1s);
    EXPECT_EQ(dismissed.size(), 1);
    // One text is dismissed once; the timer does not repeat.
    clock.advance(10s);
    EXPECT_EQ(dismissed.size(), 1);
}

TEST(Toast, ATextThatMustBeReadStaysUntilClosed) {
    FakeClock clock;
    Toast toast(nullptr, clock.timer());
    QSignalSpy dismissed(&toast, &Toast::dismissed);
    toast.showText("Moved 3 items to the Trash.");
    clock.advance(1s);
    // The notice arrives with five seconds of the first text left. It has to stop that wait and
    // must not start one of its own.
    toast.showText("An older copy of Claude Code’s settings … is kept in ~/.claude/x.json.", Toast::Kind::notice);
    clock.advance(10min);
    EXPECT_EQ(dismissed.size(), 0) << "no display time";
    // The toast's tool button is its close button, here the one way left to dismiss it.
    toast.findChild<QToolButton*>()->click();
    EXPECT_EQ(dismissed.size(), 1);
}

TEST(Toast, TheCloseButtonDismissesAtOnceAndAHiddenToastNeverExpires) {
    FakeClock clock;
    Toast toast(nullptr, clock.timer());
    QSignalSpy dismissed(&toast, &Toast::dismissed);
    toast.showText("Moved 3 items to the Trash.");
    toast.findChild<QToolButton*>()->click();
    EXPECT_EQ(dismissed.size(), 1);
    toast.showText(QString()); // the host takes the message away
    EXPECT_TRUE(toast.isHidden());
    // Passes the moment at which the first text would have run out, so a wait that survived the
    // click would be counted as a second dismissal.
    clock.advance(10s);
    EXPECT_EQ(dismissed.size(), 1);
    // After a dismissal the same text is a new toast with a fresh six seconds.
    toast.showText("Moved 3 items to the Trash.");
    // One millisecond short of six seconds, then the last one, which pins the limit itself and not
    // just its neighbourhood.
    clock.advance(5999ms);
    EXPECT_EQ(dismissed.size(), 1);
    clock.advance(1ms);
    EXPECT_EQ(dismissed.size(), 2);
}

TEST(SectionHeader, StoragePartsShowOnlyWhenAsked) {
    SectionHeader header("Storage", false, "What Claude keeps");
    // A child of a window that is not shown is never visible, so the picker checks below mean
    // something only after this.
    header.show();
    EXPECT_TRUE(header.rescanText().isEmpty());
    EXPECT_FALSE(header.picker()->isVisible());
    std::vector<AssistantFilter> picked;
    header.onAssistantPicked = [&](AssistantFilter filter) { picked.push_back(filter); };
    header.setStorageParts({QString("Rescanning…"), true, AssistantFilter::claude});
    EXPECT_EQ(header.rescanText(), "Rescanning…");
    EXPECT_TRUE(header.picker()->isVisible());
    // The index follows the order of the titles: All 0, Claude 1, Codex 2.
    EXPECT_EQ(header.picker()->index(), 1);
    EXPECT_EQ(header.picker()->titles(), (QStringList{"All", "Claude", "Codex"}));
    header.picker()->choose(2);
    // One entry, from the choice just made. Setting the filter to Claude from outside was not
    // reported as a pick.
    EXPECT_EQ(picked, std::vector<AssistantFilter>{AssistantFilter::codex});
    // Default parts take both additions away again, so a header can be reused by a screen without
    // them.
    header.setStorageParts({});
    EXPECT_TRUE(header.rescanText().isEmpty());
    EXPECT_FALSE(header.picker()->isVisible());
}

TEST(MenuRow, HoverFillsTheRowWithTheAccentAndTurnsItsTextWhite) {
    // The theme colours below are asked for in the light appearance, so the application has to use
    // the same one whatever the machine prefers.
    QApplication::setPalette(Theme::palette(Appearance::light));
    MenuRow row("Open Tarrow?", "Ctrl+O");
    row.resize(240, 28);
    row.show();
    // Looked up again at each call, as the colours change with the pointer. The title has to be
    // the row's first label and the hint its second.
    const auto title = [&] { return row.findChildren<QLabel*>()[0]->palette().color(QPalette::WindowText); };
    const auto hint = [&] { return row.findChildren<QLabel*>()[1]->palette().color(QPalette::WindowText); };
    const QColor primary = title();
    EXPECT_NE(primary, QColor(Qt::white));
    // Sent by hand, since no real pointer moves here. The point is the middle of the 240 by 28
    // row.
    QEnterEvent enter(QPointF(120, 14), QPointF(120, 14), QPointF(120, 14));
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.hovered());
    EXPECT_EQ(title(), QColor(Qt::white));
    // White at 204 of 255, that is 80 percent, so the hint stays quieter than the title.
    EXPECT_EQ(hint(), QColor(255, 255, 255, 204));
    const QImage hovered = row.grab().toImage();
    // The middle of the row lies between title and hint, so this pixel shows the fill and not a
    // letter.
    EXPECT_EQ(hovered.pixelColor(120, 14), Theme::color(Theme::Token::accent, Appearance::light));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_EQ(title(), primary);
    EXPECT_EQ(hint(), Theme::color(Theme::Token::secondary, Appearance::light));
    // A click anywhere on the line runs it; an empty hint shows the title alone.
    QSignalSpy clicked(&row, &PressableRow::clicked);
    row.click();
    EXPECT_EQ(clicked.size(), 1);
    row.set("Quit", "");
    EXPECT_TRUE(row.findChildren<QLabel*>()[1]->isHidden());
}

// "This build doesn’t check for updates" stands among the commands as a line of information:
// in the secondary colour, never tinted under the pointer, under the plain pointer.
TEST(MenuRow, ADisabledRowReadsAsInformationAndNeverLightsUp) {
    QApplication::setPalette(Theme::palette(Appearance::light));
    MenuRow row(QString::fromUtf8("This build doesn’t check for updates"), "");
    row.resize(240, 28);
    // Disabled before it is shown, so the secondary colour has to be there from the start and not
    // come with a later hover.
    row.setEnabled(false);
    row.show();
    const QColor secondary = Theme::color(Theme::Token::secondary, Appearance::light);
    const auto title = [&] { return row.findChildren<QLabel*>()[0]->palette().color(QPalette::WindowText); };
    EXPECT_EQ(title(), secondary);
    EXPECT_EQ(row.cursor().shape(), Qt::ArrowCursor);
    QEnterEvent enter(QPointF(120, 14), QPointF(120, 14), QPointF(120, 14));
    QApplication::sendEvent(&row, &enter);
    EXPECT_FALSE(row.lit());
    EXPECT_EQ(title(), secondary);
    // The pointer is still over the row, so this is the picture in which a tint would appear.
    EXPECT_NE(row.grab().toImage().pixelColor(120, 14), Theme::color(Theme::Token::accent, Appearance::light));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    // Enabled again, it is a command like the others.
    row.setEnabled(true);
    EXPECT_EQ(row.cursor().shape(), Qt::PointingHandCursor);
    // The title returns to the row's own text colour, so the secondary colour was tied to being
    // disabled.
    EXPECT_EQ(title(), row.palette().color(QPalette::WindowText));
}

// Sixty items in the temporary-files group, so the list scrolls.
Scan manyItems(int64_t extra) {
    std::vector<Item> items;
    // Sizes fall from 100 MB for tmp0 to 41 MB for tmp59, so the items are already in display
    // order, and the same extra on all of them keeps it. Multiples of 7, such as tmp7, are review
    // items and the others safe.
    for (int i = 0; i < 60; ++i)
        items.push_back(item("tmp" + std::to_string(i), Category::temp, i % 7 == 0 ? Level::review : Level::safe,
                             (100 - i) * MB + extra, "Scratch files of a finished session.", std::nullopt,
                             Group::temp));
    // A kept item in another group, which gives the list a second section and a row with a lock.
    items.push_back(item("setup", Category::setup, Level::keep, 2 * MB, "Your settings.", std::nullopt, Group::code));
    return scan(std::move(items));
}

// Uses one scan as both the shown and the whole one. The static optional outlives the call and
// holds the scan of the latest call.
StorageListViewModel listOf(const Scan& shown, const std::set<std::string>& selected) {
    static std::optional<Scan> whole;
    whole = shown;
    return StorageListViewModel::build({shown, whole, "Claude", selected, "en_US"});
}

TEST(StorageListView, ARescanKeepsRowsTicksAndScrollPosition) {
    // Stands in for the model: the callbacks write here, and the view learns of a change when a
    // new view model is applied.
    std::set<std::string> selected;
    std::vector<std::string> checked;
    StorageListView::Actions actions;
    actions.row.tick = [&](const std::string& id, bool on) {
        if (on) selected.insert(id);
        else selected.erase(id);
    };
    actions.row.check = [&](const std::string& id) { checked.push_back(id); };
    std::set<std::string> requested;
    actions.bar.cleanUp = [&](const std::set<std::string>& items) { requested = items; };
    actions.bar.clear = [&](const std::set<std::string>& ids) {
        for (const auto& id : ids) selected.erase(id);
    };
    StorageListView view(actions);
    view.resize(1000, 600);
    view.show();
    view.apply(listOf(manyItems(0), selected));
    // Lets the layout run, without which the scroll bar would not have its range yet.
    QApplication::processEvents();
    EXPECT_EQ(view.sectionTitles(), (QStringList{"Claude Code", "Temporary files"}));
    EXPECT_EQ(view.bar()->countText(), "Tick items to clean them up.");

    // Kept to compare after the rescan whether the same widget is still in use.
    ItemRowView* row = view.row("tmp30");
    ASSERT_NE(row, nullptr);
    row->checkBox()->click();
    EXPECT_EQ(selected, std::set<std::string>{"tmp30"});
    view.row("tmp7")->nextButton()->click(); // a review item: "Check…"
    EXPECT_EQ(checked, std::vector<std::string>{"tmp7"});
    EXPECT_FALSE(view.row("setup")->checkBox()->isVisible()); // kept: a lock

    QScrollBar* scroll = view.scrollArea()->verticalScrollBar();
    // A scroll bar cuts values above its maximum, so without enough content the position of 600
    // would never be reached.
    ASSERT_GT(scroll->maximum(), 600);
    scroll->setValue(600);
    // The rescan: sizes change, one item is gone, the tick stays.
    Scan again = manyItems(MB);
    // Index 59 is tmp59, the smallest temporary item and the last row of the list. Nothing above
    // it moves when it goes, so the scroll position can stay as it is.
    again.items.erase(again.items.begin() + 59);
    view.applyHeader({QString("Rescanning…"), false, AssistantFilter::all});
    view.apply(listOf(again, selected));
    QApplication::processEvents();
    // The same widget, not an equal one: the row is updated in place. Building it anew would lose
    // what a widget holds, such as the keyboard focus.
    EXPECT_EQ(view.row("tmp30"), row);
    EXPECT_TRUE(row->checkBox()->isChecked());
    EXPECT_EQ(view.row("tmp59"), nullptr);
    EXPECT_EQ(scroll->value(), 600);
    EXPECT_EQ(view.header()->rescanText(), "Rescanning…");
    EXPECT_EQ(view.bar()->countText(), "1 item selected");

    // The bar hands over the ticked ids themselves, and the clear button sends ids to untick,
    // which empties the set through the callback above.
    view.bar()->cleanUpButton()->click();
    EXPECT_EQ(requested, std::set<std::string>{"tmp30"});
    view.bar()->clearButton()->click();
    EXPECT_TRUE(selected.empty());
}

TEST(ItemRowView, ContextMenuOffersFilesAndTheFileManager) {
    std::vector<std::string> revealed;
    std::vector<std::vector<std::string>> shown;
    ItemRowView::Actions actions;
    actions.reveal = [&](const std::string& path) { revealed.push_back(path); };
    actions.showFiles = [&](const std::vector<std::string>& paths) { shown.push_back(paths); };
    ItemRowView row(actions);
    Item uploads = item("uploads", Category::uploads, Level::safe, MB);
    // Two paths, to tell apart an action that takes all of them from one that takes the first.
    uploads.paths.push_back("/home/dev/.claude/second");
    row.apply(ItemRowViewModel::build(uploads, MB, false, true, "en_US"));
    QMenu* menu = row.contextMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Show in Files");
    EXPECT_EQ(menu->actions()[1]->text(), "Show in File Manager");
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    // The files list gets both paths, the file manager just the first.
    EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{uploads.paths}));
    EXPECT_EQ(revealed, std::vector<std::string>{"/home/dev/.claude/uploads"});
    // A kept item without files has neither entry, so the row stays but its menu is empty.
    row.apply(ItemRowViewModel::build(item("setup", Category::setup, Level::keep, MB), MB, false, false, "en_US"));
    EXPECT_TRUE(row.contextMenu()->isEmpty());
}

TEST(OverviewView, ButtonsFollowTheFiguresAndSendTheSafeItems) {
    std::set<std::string> cleaned;
    int goThrough = 0;
    OverviewView::Actions actions;
    actions.cleanUp = [&](const std::set<std::string>& items) { cleaned = items; };
    actions.goThrough = [&] { ++goThrough; };
    OverviewView view(actions);
    view.resize(1000, 800);
    view.show();
    const Warning none;
    // Holds kept items alone, so there is nothing to clean up and nothing to go through, and both
    // buttons are off. The third card shows the 20 MB.
    const Scan kept = scan({item("setup", Category::setup, Level::keep, 20 * MB)});
    view.apply(OverviewViewModel::build({kept, "Claude’s", none, "en_US"}, now));
    EXPECT_FALSE(view.cleanUpButton()->isEnabled());
    EXPECT_FALSE(view.goThroughButton()->isEnabled());
    EXPECT_EQ(view.card(2)->value(), size(20 * MB));

    const Scan mixed = scan({item("cache", Category::appCache, Level::safe, 30 * MB),
                             item("old", Category::versions, Level::safe, 50 * MB),
                             item("chats", Category::histories, Level::review, 10 * MB),
                             item("setup", Category::setup, Level::keep, 20 * MB)});
    // Applied to the same view, so the buttons also have to come back on after being disabled.
    view.apply(OverviewViewModel::build({mixed, "Claude’s", none, "en_US"}, now));
    EXPECT_TRUE(view.cleanUpButton()->isEnabled());
    // 30 + 50 MB. The review item's 10 MB and the kept 20 MB are not part of the offer.
    EXPECT_EQ(view.cleanUpButton()->text(), "Clean up " + size(80 * MB) + " of safe items…");
    EXPECT_EQ(view.lineTitles().size(), 4);
    view.cleanUpButton()->click();
    view.goThroughButton()->click();
    // The button sends the ids behind its figure, the two safe items; "chats" is left to the other
    // button.
    EXPECT_EQ(cleaned, (std::set<std::string>{"cache", "old"}));
    EXPECT_EQ(goThrough, 1);
}

} // namespace
