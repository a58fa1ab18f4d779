// The session screens' detail pages inside the main window, at its smallest and its default
// size, opened so or resized to it: the page asks for no more room than the window gives it,
// nothing is cut at its side, every card gets at least the height it needs and the figures
// keep theirs.

#include "Shell/MainWindow/MainWindow.h"
#include "Shell/MainWindow/ScreenRegistry.h"

#include "Kit/Widgets/DetailCards.h"
#include "Model/MachineFacts.h"
#include "Screens/Sessions/CodexSessionsView.h"
#include "Screens/Sessions/SessionDetailView.h"
#include "Screens/Sessions/SessionsView.h"
#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "Tarrow/Screens/Sessions/BusySession.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

using namespace ActivityFixtures;
using Navigation::Screen;

// A busy session's calls, oldest first: commands, and edits spread over a handful of files.
std::vector<ToolEvent> calls(const std::string& session) {
    std::vector<ToolEvent> events;
    for (int i = 0; i < 60; ++i) {
        ToolEvent e;
        e.id = session + "-" + std::to_string(i);
        e.sessionId = session;
        e.tool = i % 3 == 0 ? "Edit" : "Bash";
        e.summary = "npm run test -- --filter the-case-with-a-rather-long-name-" + std::to_string(i);
        if (i % 3 == 0) e.filePath = "/home/dev/myapp/src/module" + std::to_string(i % 7) + "/file.ts";
        e.start = now - (60 - i) * 20.0;
        e.end = e.start + 2;
        events.push_back(e);
    }
    return events;
}

// What a session started: a container and a server it only used, with ports, and children.
std::vector<TrackedResource> started(const std::string& session) {
    TrackedResource db = resource("docker:db", Resource::Kind::container, "app-postgres", session, 96'000'000);
    db.resource.ports = {"5432", "8080", "443"};
    TrackedResource cache = resource("docker:cache", Resource::Kind::container, "app-redis", session, 20'000'000);
    cache.link->started = false;
    return {db, cache};
}

SessionsViewModel::Inputs claudeData(const std::string& selected) {
    SessionsViewModel::Inputs data;
    data.activeCores = MachineFacts::current().processorCount;
    data.home = MachineFacts::current().home;
    SessionInfo open = session("s1", "Add a health check to the API", SessionInfo::State::working, 412'000'000, 37);
    open.children = {process(5001, 3, 50'000'000, "node mcp-server.js"), process(5002, 1, 20'000'000, "npm test")};
    data.activity.sessions = {open};
    data.activity.resources = started("s1");
    SessionRecord closed;
    closed.id = "r1";
    closed.title = "Fix the flaky login test";
    closed.cwd = "/home/dev/app";
    closed.entrypoint = "cli";
    closed.lastActivity = now - 600;
    data.records = {closed};
    data.selected = selected;
    data.timeline = calls(selected);
    data.agg = BusySession::tokens(selected);
    data.samples["s1"] = BusySession::trail(now);
    return data;
}

CodexSessionsViewModel::Inputs codexData() {
    CodexSessionsViewModel::Inputs data;
    data.activeCores = MachineFacts::current().processorCount;
    data.home = MachineFacts::current().home;
    CodexSession codex;
    codex.id = "c1";
    codex.cwd = "/home/dev/api";
    codex.model = "gpt-5-codex";
    codex.lastActivity = now - 30;
    data.sessions = {codex};
    SessionInfo live = session("c1", "Add retries to the fetch client");
    live.assistant = Assistant::codex;
    data.activity.codexSessions = {live};
    data.activity.resources = started("c1");
    data.selected = "c1";
    data.codexAgg = BusySession::tokens("c1");
    data.events = calls("c1");
    return data;
}

// The cards or the figure tiles of a page: they are no QObject classes of their own, so their
// type tells them apart.
template <typename Kind>
std::vector<Kind*> all(QWidget* page) {
    std::vector<Kind*> found;
    for (QWidget* widget : page->findChildren<QWidget*>())
        if (auto* kind = dynamic_cast<Kind*>(widget)) found.push_back(kind);
    return found;
}

struct Page {
    const char* name;
    Screen screen;
    std::function<QWidget*()> make;
    // The detail page the screen shows.
    std::function<SessionDetailView*(QWidget*)> detail;
};

const std::vector<Page>& pages() {
    static const std::vector<Page> all{
        {"open Claude session", Screen::sessions,
         [] {
             auto* view = new SessionsView;
             view->apply(SessionsViewModel::build(claudeData("s1"), now));
             return view;
         },
         [](QWidget* screen) { return static_cast<SessionsView*>(screen)->openDetail(); }},
        {"closed Claude session", Screen::sessions,
         [] {
             auto* view = new SessionsView;
             view->apply(SessionsViewModel::build(claudeData("r1"), now));
             return view;
         },
         [](QWidget* screen) { return static_cast<SessionsView*>(screen)->closedDetail(); }},
        {"Codex session", Screen::codexSessions,
         [] {
             auto* view = new CodexSessionsView;
             view->apply(CodexSessionsViewModel::build(codexData(), now));
             return view;
         },
         [](QWidget* screen) { return static_cast<CodexSessionsView*>(screen)->detail(); }},
    };
    return all;
}

TEST(SessionScreensFit, DetailFitsTheWindowAndNoCardIsSqueezed) {
    const QSize smallest = MainWindow::minimumWindowSize, usual = MainWindow::defaultWindowSize;
    struct Size {
        QSize opened;
        QSize window; // after the user resized it
        bool cardsUnderTimeline;
    };
    for (const Size& size : {Size{smallest, smallest, true}, Size{usual, usual, false}, Size{usual, smallest, true},
                             Size{smallest, usual, false}}) {
        for (const Page& page : pages()) {
            SCOPED_TRACE(::testing::Message() << page.name << " at " << size.window.width() << "×"
                                              << size.window.height() << ", opened at " << size.opened.width());
            ScreenRegistry screens;
            screens.add(page.screen, page.make);
            MainWindow window(screens);
            window.resize(size.opened);
            window.show();
            window.showScreen(page.screen);
            QApplication::processEvents();
            window.resize(size.window);
            QApplication::processEvents();
            ASSERT_EQ(window.size(), size.window);
            SessionDetailView* detail = page.detail(window.screenWidget());
            ASSERT_TRUE(detail->isVisible());
            EXPECT_EQ(detail->cardsUnderTimeline(), size.cardsUnderTimeline);

            // The room the window gives the page holds the least the page asks for.
            const QSize room = detail->size();
            const QSize least = detail->minimumSizeHint();
            EXPECT_LE(least.width(), room.width());
            EXPECT_LE(least.height(), room.height());
            // The page is never wider than what shows of it: nothing is cut at its side.
            auto* scroll = detail->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(scroll, nullptr);
            EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());

            const std::vector<Panel*> panels = all<Panel>(detail);
            EXPECT_FALSE(panels.empty());
            for (const Panel* panel : panels) {
                ASSERT_TRUE(panel->isVisible());
                const int needed = panel->hasHeightForWidth() ? std::max(panel->minimumSizeHint().height(),
                                                                         panel->heightForWidth(panel->width()))
                                                              : panel->minimumSizeHint().height();
                EXPECT_GE(panel->height(), needed) << panel->findChild<QLabel*>()->text().toStdString();
                EXPECT_GE(panel->width(), panel->minimumSizeHint().width());
                EXPECT_LE(panel->mapTo(detail, QPoint(panel->width(), 0)).x(), detail->width());
            }
            // The figures keep the height they ask for, whatever the rows they were in before.
            for (const MiniStat* tile : all<MiniStat>(detail)) EXPECT_EQ(tile->height(), tile->sizeHint().height());
        }
    }
}

} // namespace
