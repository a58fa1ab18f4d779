// Every page of the main window at the window's smallest size, with the demo's picture: each
// thing drawn on a page lies inside the pane, or inside a page that scrolls to it, and the
// sidebar shows every section without scrolling. With TARROW_SCREENSHOT_DIR set, a picture of
// each page at that size, to look at.

#include "Tarrow/Demo/DemoApp.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Texts.h"
#include "Screens/Activity/LiveTileView.h"
#include "Screens/Storage/Common/ItemRowView.h"
#include "Shell/MainWindow/MainWindow.h"
#include "Shell/MainWindow/Sidebar.h"
#include "ZovazozErar/Scanner.h"

#include "TestSupport/Patience.h"
#include "TestSupport/TempDir.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QLabel>
#include <QAbstractButton>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>

namespace {

struct Page {
    const char* name;
    AppSection section;
    std::optional<StorageSection> storage;
    std::optional<EnvFilter> filter;
    std::optional<UsageTab> tab;
};

const Page pages[] = {
    {"Activity", AppSection::activity, {}, {}, {}},
    {"System", AppSection::system, {}, {}, {}},
    {"Sessions", AppSection::sessions, {}, {}, {}},
    {"VMs & containers", AppSection::environments, {}, EnvFilter::everything, {}},
    {"VMs & containers, Left running", AppSection::environments, {}, EnvFilter::leftovers, {}},
    {"VMs & containers, Volumes", AppSection::environments, {}, EnvFilter::volumes, {}},
    {"Usage, Overview", AppSection::usage, {}, {}, UsageTab::overview},
    {"Usage, Tokens", AppSection::usage, {}, {}, UsageTab::tokens},
    {"Usage, Projects", AppSection::usage, {}, {}, UsageTab::projects},
    {"Usage, Models", AppSection::usage, {}, {}, UsageTab::models},
    {"Codex sessions", AppSection::codexSessions, {}, {}, {}},
    {"Codex usage, Overview", AppSection::codexUsage, {}, {}, UsageTab::overview},
    {"Codex usage, Models", AppSection::codexUsage, {}, {}, UsageTab::models},
    {"Storage overview", AppSection::storage, StorageSection::overview, {}, {}},
    {"Storage projects", AppSection::storage, StorageSection::projects, {}, {}},
    {"Files", AppSection::storage, StorageSection::files, {}, {}},
    {"Locations", AppSection::storage, StorageSection::storage, {}, {}},
    {"Clean-up history", AppSection::storage, StorageSection::history, {}, {}},
};

QString describe(const QWidget* widget) {
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) text += " " + widget->objectName();
    if (!widget->accessibleName().isEmpty()) text += " “" + widget->accessibleName() + "”";
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty())
        text += " “" + label->text().left(40) + "”";
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        text += " “" + button->text() + "”";
    return text;
}

// Why `widget` cannot be seen whole inside `pane`, however its pages are scrolled; empty when
// it can. A page inside a scroll area may be larger than the area's view only in a direction
// in which the area scrolls.
QString outOfReach(const QWidget* widget, const QWidget* pane) {
    QRect rect = widget->rect();
    const QWidget* at = widget;
    while (at != pane) {
        const QWidget* parent = at->parentWidget();
        if (!parent) return QStringLiteral("outside the pane");
        const auto* area = qobject_cast<const QScrollArea*>(parent->parentWidget());
        if (area && area->viewport() == parent && area->widget() == at) {
            if (!at->rect().adjusted(-1, -1, 1, 1).contains(rect)) return "cut by the page of " + describe(area);
            if (at->width() > parent->width() + 1 && !area->horizontalScrollBar()->isVisibleTo(area))
                return "its page is wider than " + describe(area) + ", which does not scroll sideways";
            if (at->height() > parent->height() + 1 && !area->verticalScrollBar()->isVisibleTo(area))
                return "its page is higher than " + describe(area) + ", which does not scroll";
            rect = parent->geometry(); // what shows of the page, in the area
            at = area;
            continue;
        }
        rect.translate(at->pos());
        if (!parent->rect().adjusted(-1, -1, 1, 1).contains(rect))
            return "cut by " + describe(parent) +
                   QStringLiteral(" (%1 wide, needs up to %2)").arg(parent->width()).arg(rect.right() + 1);
        at = parent;
    }
    return {};
}

// The widgets a user sees on the page: every shown one with nothing shown inside it.
std::vector<QWidget*> drawn(QWidget* page) {
    std::vector<QWidget*> out;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(page) || widget->size().isEmpty()) continue;
        if (qobject_cast<QScrollBar*>(widget) || qobject_cast<QScrollBar*>(widget->parentWidget())) continue;
        bool leaf = true;
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && child->isVisibleTo(page)) leaf = false;
        if (leaf) out.push_back(widget);
    }
    return out;
}

struct SmallestWindow : ::testing::Test {
    TempDir runtime;
    // The storage screens show this computer's storage even in the demo: a home where Claude Code
    // and Codex have left something in each kind of place gives the Locations page its rows.
    TempDir home;
    ScopedEnvironment homeVariable{"HOME", home.path().c_str()};
    ScopedEnvironment claudeVariable{"CLAUDE_CONFIG_DIR", (home / ".claude").c_str()};
    ScopedEnvironment codexVariable{"CODEX_HOME", (home / ".codex").c_str()};
    std::unique_ptr<DemoApp> app;
    MainWindow* window = nullptr;

    void SetUp() override {
        fillHome();
        ::chmod(runtime.path().c_str(), 0700);
        app = std::make_unique<DemoApp>(QString::fromStdString(runtime.path()));
        window = app->shell->window();
        ASSERT_NE(window, nullptr);
        window->resize(MainWindow::minimumWindowSize);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app->storage->isScanning() && app->storage->scan(); },
                                    Patience::milliseconds));
        settle();
        ASSERT_EQ(window->size(), MainWindow::minimumWindowSize);
    }

    void fillHome() {
        const std::string project = ".claude/projects/" + ZovazozErar::Scanner::folderName(home / "work/app");
        for (const char* path :
             {"/0b7e9f3a-1111-4c2d-9e8f-aaaaaaaaaaaa.jsonl", "/0b7e9f3a-2222-4c2d-9e8f-bbbbbbbbbbbb.jsonl"})
            home.write(project + path, R"({"type":"user","cwd":")" + (home / "work/app") + "\"}\n");
        home.write(".claude/file-history/5c1f0a2e-7d1b-4c4e-9a51-100000000000/edit@v1", "edit");
        home.write(".claude/debug/log-1.txt", "debug");
        home.write(".claude/shell-snapshots/snapshot-bash-1.sh", "snapshot");
        home.write(".claude/settings.json", "{}");
        home.write(".codex/sessions/2026/12/01/rollout-2026-12-01T10-00-00-5f2a.jsonl", "{}\n");
        home.write(".codex/archived_sessions/rollout-2026-11-01T10-00-00-6a3b.jsonl", "{}\n");
        home.write(".codex/shell_snapshots/snapshot.sh", "snapshot");
        home.write(".codex/config.toml", "");
    }

    void show(const Page& page) {
        if (page.storage) app->storage->setSection(*page.storage);
        if (page.filter) app->model->setEnvFilter(*page.filter);
        if (page.tab) app->model->setUsageTab(*page.tab);
        app->model->setSection(page.section);
        settle();
    }

    // The window follows the model once per turn of the event loop, and a layout that changes a
    // page's height can show a scroll bar that narrows it again: wait until nothing moves any more.
    void settle() {
        auto geometries = [this] {
            std::vector<std::pair<const QWidget*, QRect>> out;
            for (const QWidget* widget : window->findChildren<QWidget*>())
                if (widget->isVisibleTo(window)) out.emplace_back(widget, widget->geometry());
            return out;
        };
        auto before = geometries();
        int still = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QCoreApplication::sendPostedEvents();
                auto now = geometries();
                still = now == before ? still + 1 : 0;
                before = std::move(now);
                return still >= 3;
            },
            Patience::milliseconds));
    }
};

TEST_F(SmallestWindow, EveryPageShowsAllItHoldsInsideThePane) {
    QWidget* pane = window->findChild<QWidget*>(QStringLiteral("detail"));
    ASSERT_NE(pane, nullptr);
    const QString shots = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (!shots.isEmpty()) QDir().mkpath(shots + "/smallest");
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        show(page);
        ASSERT_NE(window->screenWidget(), nullptr);
        if (!shots.isEmpty()) {
            const QString name = shots + "/smallest/" + QString(page.name).replace(' ', '-');
            window->grab().save(name + ".png");
            // The whole page, what scrolling shows too.
            auto* area = qobject_cast<QScrollArea*>(window->screenWidget());
            if (!area) area = window->screenWidget()->findChild<QScrollArea*>();
            if (area && area->widget()) area->widget()->grab().save(name + "-page.png");
        }
        const std::vector<QWidget*> widgets = drawn(window->screenWidget());
        EXPECT_FALSE(widgets.empty());
        for (const QWidget* widget : widgets) {
            const QString why = outOfReach(widget, pane);
            EXPECT_TRUE(why.isEmpty()) << describe(widget).toStdString() << ": " << why.toStdString();
        }
        // Fitting is done by columns giving way, not by scrolling sideways.
        for (const QScrollArea* area : window->screenWidget()->findChildren<QScrollArea*>())
            EXPECT_FALSE(area->horizontalScrollBar()->isVisibleTo(area)) << describe(area).toStdString();
        if (auto* self = qobject_cast<QScrollArea*>(window->screenWidget())) {
            EXPECT_FALSE(self->horizontalScrollBar()->isVisibleTo(self));
        }
        // The tiles' notes are whole ("Not available on this computer" under GPU).
        for (const QWidget* widget : window->screenWidget()->findChildren<QWidget*>()) {
            const auto* tile = dynamic_cast<const LiveTileView*>(widget);
            if (!tile) continue;
            const QStringList lines = tile->note()->lines(tile->note()->width());
            EXPECT_EQ(lines.join(' ').simplified(), tile->tile().note.simplified()) << tile->tile().label.toStdString();
            EXPECT_LE(lines.size() * QFontMetrics(Typography::caption()).lineSpacing(), tile->note()->height());
        }
        // The places' names are whole ("Recent Codex sessions"): their size gauges give way first.
        if (page.storage == StorageSection::storage) {
            int rows = 0;
            for (const QWidget* widget : window->screenWidget()->findChildren<QWidget*>()) {
                const auto* row = dynamic_cast<const ItemRowView*>(widget);
                if (!row || !row->isVisibleTo(window)) continue;
                ++rows;
                const FittedText* title = row->title();
                EXPECT_GE(title->width(), title->sizeHint().width()) << title->text().toStdString();
            }
            EXPECT_GT(rows, 3);
        }
    }
}

TEST_F(SmallestWindow, TheSidebarShowsEverySectionWithoutScrolling) {
    auto* list = window->sidebar()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 10);
    for (int i = 0; i < list->count(); ++i) {
        const QRect row = list->visualItemRect(list->item(i));
        EXPECT_TRUE(list->viewport()->rect().contains(row)) << list->item(i)->text().toStdString();
    }
    // Nothing below the list is cut either.
    for (const QWidget* widget : drawn(window->sidebar())) {
        const QString why = outOfReach(widget, window->sidebar());
        EXPECT_TRUE(why.isEmpty()) << describe(widget).toStdString() << ": " << why.toStdString();
    }
}

} // namespace
