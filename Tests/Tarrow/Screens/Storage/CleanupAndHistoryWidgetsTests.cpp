// The clean-up sheet and the history screen over a real storage model in a temporary home:
// a plan that changes after the sheet was drawn removes nothing, and a clean-up to the Trash
// (in a temporary XDG_DATA_HOME) comes back byte for byte through the history's "Undo".

#include "Tarrow/Screens/Storage/StorageScans.h"
#include "Tarrow/Storage/StorageFixture.h"

#include "Screens/Storage/Cleanup/CleanupSheet.h"
#include "Screens/Storage/Cleanup/HistoryView.h"
#include "Screens/Storage/Projects/ProjectRowViewModel.h"
#include "Screens/Storage/StorageScreens.h"

#include "Storage/CleanupHistory.h"

#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/Texts.h"

#include "Platform/Trash.h"
#include "ZovazozErar/Format.h"
#include "ZovazozErar/Remover.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

using namespace ZovazozErar;

class CleanupScreens : public StorageFixture {
protected:
    TempDir data;
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");

    CleanupScreens() { qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.path())); }
    ~CleanupScreens() override { qputenv("XDG_DATA_HOME", savedDataHome); }

    // The sheet as the main window makes it, without the redraw that follows the model: it is
    // drawn again only by `redraw`.
    static std::unique_ptr<CleanupSheet> sheetFor(StorageModel& model) {
        std::unique_ptr<CleanupSheet> sheet(cleanupSheet(model));
        QObject::disconnect(&model, nullptr, sheet.get(), nullptr);
        sheet->show();
        return sheet;
    }
    // Draws the sheet again as a change of the model does.
    static void redraw(CleanupSheet& sheet) { sheet.onStateChanged(); }

    static HistoryViewModel historyOf(StorageModel& model, Instant now) {
        // The Trash counts the model reads on its executor, once they are back.
        model.waitForExecutorsForTests();
        QCoreApplication::processEvents();
        return HistoryViewModel::build(model.shownHistory(), now,
                                       [&model](const CleanupRecord& record) { return model.inTrash(record.id); });
    }
};

// The sheet over a made-up plan: each change of its own state, or of the plan, builds the view
// model again and applies it to the sheet in place.
struct CleanupSheetOverAPlan {
    ZovazozErar::RemovalPlan plan;
    CleanupSheet sheet{RemovalAction::trash, {}};

    explicit CleanupSheetOverAPlan(ZovazozErar::RemovalPlan shown) : plan(std::move(shown)) {
        sheet.onStateChanged = [this] { draw(); };
        draw();
    }
    void draw() {
        CleanupSheetViewModel::Inputs in;
        in.plan = &plan;
        in.choices = sheet.choices();
        sheet.apply(CleanupSheetViewModel::build(in));
    }
    // What an apply left to the event loop (widgets to show, widgets to delete) is done before
    // the test looks.
    static void letGo() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The widget that draws a row's title; none when no row shows it.
    QWidget* rowTitled(const QString& title) const {
        // FittedText has no meta-object of its own: findChildren would not tell it apart.
        for (QWidget* each : sheet.findChildren<QWidget*>())
            if (auto* text = dynamic_cast<FittedText*>(each); text && text->text() == title && each->isVisible())
                return each;
        return nullptr;
    }
    template <class Widget>
    Widget* shown(const QString& text = {}) const {
        for (Widget* each : sheet.findChildren<Widget*>())
            if (each->isVisible() && (text.isEmpty() || each->property("text").toString() == text)) return each;
        return nullptr;
    }
};

// Ticking a box redraws the sheet in place: the rows keep their widgets, the box its focus and
// the list of what goes its scroll position; a plan with one item fewer drops that row alone.
TEST(CleanupSheetInPlace, ATickKeepsTheRowsTheFocusAndTheScrollPosition) {
    using namespace StorageScans;
    std::vector<Item> items;
    for (int i = 0; i < 12; ++i)
        items.push_back(StorageScans::item(std::to_string(i), Category::temp, Level::safe, (20 - i) * MB));
    FileEntry open = StorageScans::file("/home/dev/work/app/.playwright-mcp/shot.png", 2 * MB, Level::inUse);
    open.project = "app";
    CleanupSheetOverAPlan drawn(plan(items, {open}));
    CleanupSheet& sheet = drawn.sheet;
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));

    std::vector<QPointer<QWidget>> rows;
    for (const Item& each : items) rows.emplace_back(drawn.rowTitled(QString::fromStdString(each.title)));
    for (const auto& row : rows) ASSERT_TRUE(row);
    auto* list = drawn.shown<QScrollArea>();
    ASSERT_TRUE(list);
    QScrollBar* scroll = list->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0) << "twelve rows scroll";
    scroll->setValue(scroll->maximum() / 2);
    const int scrolled = scroll->value();
    QPointer<QCheckBox> tick = drawn.shown<QCheckBox>(QStringLiteral("Remove it anyway"));
    ASSERT_TRUE(tick);
    tick->setFocus();
    ASSERT_FALSE(sheet.confirmButton()->isEnabled()) << "the open file is not acknowledged yet";

    QTest::keyClick(tick, Qt::Key_Space);
    drawn.letGo();
    EXPECT_TRUE(sheet.choices().openUnderstood);
    EXPECT_TRUE(sheet.confirmButton()->isEnabled());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i]) << i;
        EXPECT_EQ(rows[i], drawn.rowTitled(QString::fromStdString(items[i].title))) << i;
    }
    ASSERT_TRUE(tick);
    EXPECT_TRUE(tick->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), tick.data());
    ASSERT_EQ(drawn.shown<QScrollArea>(), list);
    EXPECT_EQ(scroll->value(), scrolled);

    drawn.plan = plan(std::vector<Item>(items.begin() + 1, items.end()), {open});
    drawn.draw();
    drawn.letGo();
    EXPECT_FALSE(drawn.rowTitled(QString::fromStdString(items[0].title)));
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i]) << i;
        EXPECT_EQ(rows[i], drawn.rowTitled(QString::fromStdString(items[i].title))) << i;
    }
    EXPECT_EQ(QApplication::focusWidget(), tick.data());
}

TEST_F(CleanupScreens, APlanThatChangedAfterTheSheetWasDrawnRemovesNothing) {
    std::string a = file(".claude/file-history/s1/a.txt", "edit");
    auto model = make();
    scanned(*model);
    model->requestCleanup({"file-history:closed"}, {});
    auto sheet = sheetFor(*model);
    ASSERT_TRUE(sheet->confirmButton()->isEnabled());
    const QString shown = sheet->confirmButton()->text();

    // A rescan lands between the sheet's last draw and the click: one more session's snapshots,
    // which nobody saw, now belong to the item.
    std::string b = file(".claude/file-history/s2/b.txt", std::string(50'000, 'b'));
    scanned(*model);
    EXPECT_EQ(sheet->confirmButton()->text(), shown) << "not drawn again yet";
    sheet->confirmButton()->click();
    settle(*model);
    EXPECT_TRUE(Files::exists(a));
    EXPECT_TRUE(Files::exists(b));
    EXPECT_TRUE(model->history().empty());
    EXPECT_TRUE(model->cleanup()) << "the sheet stays, to be looked at again";
    EXPECT_TRUE(model->lastMessage()->starts_with("Nothing was removed"));

    // Drawn again, the sheet shows the new plan, and confirming it goes ahead.
    redraw(*sheet);
    EXPECT_NE(sheet->confirmButton()->text(), shown);
    sheet->confirmButton()->click();
    settle(*model);
    EXPECT_FALSE(Files::exists(a));
    EXPECT_FALSE(Files::exists(b));
}

TEST_F(CleanupScreens, TrashThenPutBackFromTheHistoryRestoresEveryByte) {
    const std::string first(70'000, 'x');
    const std::string second = "second edit\n";
    std::string a = file(".claude/file-history/s1/a.txt", first);
    std::string b = file(".claude/file-history/s2/deep/b.bin", second);
    auto model = make();
    scanned(*model);
    model->requestCleanup({"file-history:closed"}, {});
    auto sheet = sheetFor(*model);
    EXPECT_EQ(sheet->choices().action, RemovalAction::trash);
    ASSERT_TRUE(sheet->confirmButton()->isEnabled());
    sheet->confirmButton()->click();
    settle(*model);
    EXPECT_FALSE(model->cleanup()) << "the model closes the sheet";
    EXPECT_FALSE(Files::exists(a));
    EXPECT_FALSE(Files::exists(b));
    const std::string trash = data.path() + "/Trash";
    EXPECT_EQ(Trash::homeTrash(), trash);
    EXPECT_EQ(Files::list(trash + "/info").size(), 2u);

    const Instant now{clock.load()};
    HistoryView history(HistoryView::Actions{[&](const QString& id) {
                                                 for (const auto& record : model->history())
                                                     if (record.id == id.toStdString()) model->undo(record);
                                             },
                                             {}});
    history.show();
    history.apply(historyOf(*model, now));
    const QString id = QString::fromStdString(model->history().at(0).id);
    EXPECT_EQ(history.trailing(id), "Undo");
    EXPECT_TRUE(history.detail(id).endsWith(" · all still in the Trash"));
    ASSERT_NE(history.trailingButton(id), nullptr);
    history.trailingButton(id)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isCleaning(); }, 60'000));
    settle(*model);
    EXPECT_EQ(Files::read(a), first);
    EXPECT_EQ(Files::read(b), second);
    EXPECT_TRUE(Files::list(trash + "/info").empty()) << "no Trash info file left behind";
    EXPECT_TRUE(Files::list(trash + "/files").empty());
    history.apply(historyOf(*model, now));
    EXPECT_EQ(history.trailing(id), "Put back");
    EXPECT_EQ(history.trailingButton(id), nullptr);
    EXPECT_TRUE(history.detail(id).endsWith(" · put back"));

    // The same item deleted for good: the history offers no undo.
    model->requestCleanup({"file-history:closed"}, {});
    sheet = sheetFor(*model);
    CleanupChoices permanent = sheet->choices();
    permanent.choose(RemovalAction::permanent);
    sheet->setChoices(permanent);
    EXPECT_FALSE(sheet->confirmButton()->isEnabled()) << "not acknowledged yet";
    permanent.understood = true;
    sheet->setChoices(permanent);
    ASSERT_TRUE(sheet->confirmButton()->isEnabled());
    sheet->confirmButton()->click();
    settle(*model);
    EXPECT_FALSE(Files::exists(a));
    EXPECT_TRUE(Files::list(trash + "/info").empty());
    history.apply(historyOf(*model, now));
    const QString gone = QString::fromStdString(model->history().at(0).id);
    EXPECT_EQ(history.trailing(gone), "No undo");
    EXPECT_EQ(history.trailingButton(gone), nullptr);
    EXPECT_EQ(history.trailing(id), "Put back");
}

// A long history takes a second or two to read at the start: until it has been read, the
// screen says so, never that nothing was removed yet.
TEST_F(CleanupScreens, TheHistoryScreenSaysItIsReadingUntilTheHistoryIsRead) {
    const CleanupRecord done{.id = CleanupRecord::newId(),
                             .date = Instant{std::floor(clock.load())},
                             .items = 1,
                             .bytes = 4096,
                             .titles = {"Plans"}};
    ASSERT_TRUE(CleanupHistory::save(historyFile, {done}));
    // Another copy of the app holds the history meanwhile.
    auto held = Files::LockedFile::open(support + "/cleanup-history.lock");
    ASSERT_TRUE(held);
    StorageModel model(*settings, services());
    std::unique_ptr<HistoryView> history(historyScreen(model));
    history->show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(model.isHistoryRead());
    EXPECT_EQ(history->header()->subtitle(), "Reading the clean-up history…");

    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.isHistoryRead(); }, 60'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(history->header()->subtitle(),
              QString::fromStdString(Format::count(1, "clean-up") + " this week · " + Format::bytes(4096) + " freed"));
    model.waitForExecutorsForTests();
}

// A project of which only memories are left: its item, its row and the clean-up sheet that
// removes it count the same memories, a note in a folder of its own too; the index Claude Code
// keeps beside them is not one of them.
TEST_F(CleanupScreens, TheProjectRowAndTheSheetCountTheSameMemories) {
    const std::string folder = "-home-dev-notes";
    for (const char* name : {"MEMORY.md", "build.md", "style.md", "topics/deploy.md"})
        file(".claude/projects/" + folder + "/memory/" + name, "- a note\n");
    auto model = make();
    scanned(*model);
    const Item* memories = item(*model, "memonly:" + folder);
    ASSERT_TRUE(memories);
    EXPECT_EQ(memories->why, "Only 3 memory files left: no chats");
    const auto& projects = model->scan()->projects;
    const auto project =
        std::find_if(projects.begin(), projects.end(), [&](const Project& each) { return each.folder == folder; });
    ASSERT_NE(project, projects.end());
    const auto row =
        ProjectRowViewModel::build(*project, {*memories}, false, std::nullopt, false, false, model->now(), "en_US");
    EXPECT_TRUE(row.subtitle.endsWith(QStringLiteral(" · 3 memories kept"))) << row.subtitle.toStdString();

    model->requestCleanup({memories->id}, {});
    auto sheet = sheetFor(*model);
    ASSERT_TRUE(sheet->viewModel().memories);
    EXPECT_EQ(sheet->viewModel().memories->heading, "3 memories will go with their projects");
    EXPECT_FALSE(sheet->viewModel().memories->lines.contains(QStringLiteral("MEMORY.md")));
    EXPECT_TRUE(sheet->viewModel().memories->lines.contains(QStringLiteral("notes: topics/deploy.md")));
}

} // namespace
