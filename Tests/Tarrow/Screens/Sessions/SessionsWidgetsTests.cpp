// The Sessions and Codex Sessions widgets: the list selects through the model, the detail
// area follows the selection, the filter carries over between open sessions, a new call does
// not move the timeline under the reader, and its results keep clear of its scroll bar. With
// TARROW_SCREENSHOT_DIR set, screenshots of both screens on the tool calls the real Claude Code
// and Codex wrote.

#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "Tarrow/Screens/Sessions/BusySession.h"
#include "Screens/Sessions/CodexSessionsView.h"
#include "Screens/Sessions/SessionDetailView.h"
#include "Screens/Sessions/SessionListView.h"
#include "Screens/Sessions/SessionPanelsView.h"
#include "Screens/Sessions/SessionsView.h"
#include "Screens/Sessions/TimelineView.h"

#include "Kit/Theme.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/DetailCards.h"

#include "Model/MachineFacts.h"

#include "Claude/Transcript.h"
#include "Codex/CodexRolloutReader.h"
#include "Platform/Files.h"

#include "TestSupport/Fixtures.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace ActivityFixtures;
using State = SessionInfo::State;

std::vector<ToolEvent> calls(int count, Instant last) {
    std::vector<ToolEvent> events;
    for (int i = 0; i < count; ++i) {
        ToolEvent e;
        e.id = "call-" + std::to_string(i);
        e.tool = i % 4 == 0 ? "Edit" : "Bash";
        e.summary = "npm run test -- --filter case-" + std::to_string(i);
        e.filePath = i % 4 == 0 ? std::optional<std::string>("/home/dev/myapp/src/file" + std::to_string(i % 7) + ".ts")
                                : std::nullopt;
        e.start = last - (count - i) * 7.0;
        e.end = e.start + 1.5;
        events.push_back(e);
    }
    return events;
}

// A screen's view with its inputs, built as its factory builds it: with the view's filter, again
// whenever the view asks.
template <class View, class Inputs, auto build>
struct Built {
    View view;
    Inputs in;
    Instant at = now;

    explicit Built(typename View::Actions actions = {}) : view(std::move(actions)) {
        view.onStateChanged = [this] { apply(); };
        const MachineFacts machine = MachineFacts::current();
        in.activeCores = machine.processorCount;
        in.home = machine.home;
    }
    void apply() {
        in.filter = view.filter();
        view.apply(build(in, at));
    }
};
using Claude = Built<SessionsView, SessionsViewModel::Inputs, &SessionsViewModel::build>;
using Codex = Built<CodexSessionsView, CodexSessionsViewModel::Inputs, &CodexSessionsViewModel::build>;

TEST(SessionsWidgets, SelectionDetailAndFilterCarryOver) {
    std::vector<std::string> asked, opened, stopped;
    std::vector<TrackedResource> targets;
    Claude screen({
        .browser = {.choose = [&](const std::string& id) { asked.push_back(id); },
                    .stopResources = [&](const std::vector<TrackedResource>& items,
                                         const std::optional<QString>&) { targets = items; }},
        .open = [&](const SessionInfo& info) { opened.push_back(info.id()); },
        .stop = [&](const SessionInfo& info) { stopped.push_back(info.id()); },
    });
    SessionsView& view = screen.view;
    SessionsViewModel::Inputs& data = screen.in;
    view.resize(1100, 700);
    data.activity.sessions = {session("s1", "One"), session("s2", "Two", State::waiting)};
    SessionRecord record;
    record.id = "r1";
    record.title = "Closed one";
    record.cwd = "/home/dev/shop";
    record.lastActivity = now - 60;
    data.records = {record};
    data.selected = "s1";
    data.timeline = calls(20, now);
    screen.apply();
    EXPECT_EQ(view.detailArea()->currentWidget(), view.openDetail());
    EXPECT_TRUE(view.openDetail()->stopButton()->isVisibleTo(&view));
    EXPECT_EQ(view.openDetail()->openButton()->text(), "Show Folder");
    // The header's buttons name the session shown.
    view.openDetail()->openButton()->click();
    view.openDetail()->stopButton()->click();
    EXPECT_EQ(opened, std::vector<std::string>{"s1"});
    EXPECT_EQ(stopped, std::vector<std::string>{"s1"});

    // A session sharing its process: the button names the process, and asks to stop it.
    for (SessionInfo& shared : data.activity.sessions) {
        shared.sharesProcess = true;
        shared.live.pid = shared.process->pid = 2'000'000'000; // no process has it: named from its command
    }
    screen.apply();
    EXPECT_EQ(view.openDetail()->stopButton()->text(), "Stop “claude”, Ending 2 Sessions…");
    view.openDetail()->stopButton()->click();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].resource.pid, data.activity.sessions[0].live.pid);
    EXPECT_EQ(stopped.size(), 1u) << "the session alone is not stopped";

    // Choosing a row asks the model; the list shows what the model says.
    auto* items = view.list()->items();
    view.list()->view()->selectionModel()->select(items->index(items->rowOf("r1")),
                                                  QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(asked, std::vector<std::string>{"r1"});

    view.chooseFilter(TimelineFilter::files);
    EXPECT_EQ(view.openDetail()->timeline()->rows()->rowCount(), 5);
    screen.apply(); // a refresh keeps it
    EXPECT_EQ(view.openDetail()->timeline()->rows()->rowCount(), 5);
    data.selected = "s2";
    screen.apply();
    EXPECT_EQ(view.filter(), TimelineFilter::files); // open to open keeps it
    data.selected = "r1";
    screen.apply();
    EXPECT_EQ(view.detailArea()->currentWidget(), view.closedDetail());
    EXPECT_EQ(view.filter(), TimelineFilter::all);
    data.selected = "s2";
    screen.apply();
    EXPECT_EQ(view.openDetail()->timeline()->rows()->rowCount(), 20) << "back at All after the closed one";
    data.selected = "gone";
    screen.apply();
    EXPECT_NE(view.detailArea()->currentWidget(), view.openDetail());
    EXPECT_NE(view.detailArea()->currentWidget(), view.closedDetail());
    EXPECT_EQ(asked.size(), 1u); // refreshes never select by themselves
}

TEST(SessionsWidgets, NewCallDoesNotMoveWhatTheUserReads) {
    TimelineList list;
    list.resize(700, 400);
    list.show();
    const Timeline::Clock clock{now, QTimeZone::utc(), QLocale::c()};
    std::vector<ToolEvent> events = calls(300, now);
    list.setRows(Timeline::rows(Timeline::newest(events), {}, clock));
    QApplication::processEvents();
    QScrollBar* scroll = list.view()->verticalScrollBar();
    scroll->setValue(scroll->maximum() / 2);
    const QModelIndex top = list.view()->indexAt(QPoint(0, 0));
    const QString reading = top.data(IdListModel::idRole).toString();
    const int offset = list.view()->visualRect(top).top();

    ToolEvent fresh = events.back();
    fresh.id = "fresh";
    fresh.start = now + 1;
    events.push_back(fresh);
    list.setRows(Timeline::rows(Timeline::newest(events), {}, clock));
    QApplication::processEvents();
    const QModelIndex after = list.view()->indexAt(QPoint(0, 0));
    EXPECT_EQ(after.data(IdListModel::idRole).toString(), reading);
    EXPECT_EQ(list.view()->visualRect(after).top(), offset);
    EXPECT_EQ(list.rows()->rowCount(), 300);
}

// The time column is as wide as the widest time it shows — a call from an earlier day with its
// weekday, or one of today with its seconds — in a locale with AM and PM.
TEST(SessionsWidgets, TimeColumnFitsTheWidestTime) {
    TimelineList list;
    list.resize(700, 300);
    list.show();
    const Timeline::Clock clock{now, QTimeZone::utc(), QLocale(QLocale::English, QLocale::UnitedStates)};
    std::vector<ToolEvent> events = calls(3, now);
    events[0].start = now - 5 * 86400 + 0.5; // an earlier day: its weekday and time
    events[1].start = now - 3600 * 9;
    list.setRows(Timeline::rows(Timeline::newest(events), {}, clock));
    QApplication::processEvents();
    const QFontMetrics caption(Typography::caption());
    int widest = 0;
    for (int row = 0; row < list.rows()->rowCount(); ++row) {
        const TimelineRow shown = list.rows()->index(row).data(Qt::UserRole + 1).value<TimelineRow>();
        SCOPED_TRACE(shown.time.toStdString());
        EXPECT_GE(list.delegate()->timeWidth(), caption.horizontalAdvance(shown.time));
        widest = std::max(widest, caption.horizontalAdvance(shown.time));
    }
    EXPECT_LE(list.delegate()->timeWidth(), widest + 1); // no wider than it needs

    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        list.grab().save(folder + "/timeline-times.png");
    }
}

// Rows of one folder run the same way differ in their time alone: where the subtitle is too
// wide for the list, the pieces before the time give way, never the time.
TEST(SessionsWidgets, AShortenedRowSubtitleKeepsItsTime) {
    const QFontMetrics caption(Typography::caption());
    const QString time = QStringLiteral("3 days ago");
    const QString subtitle = QStringLiteral("payments-service · Terminal (CLI) · ") + time;
    const int whole = caption.horizontalAdvance(subtitle);
    const int timeAlone = caption.horizontalAdvance(time);
    struct Case {
        int width;
        bool keepsTheTime;
    };
    for (const Case& c : {Case{whole, true}, Case{whole - 40, true}, Case{timeAlone + 60, true},
                          Case{timeAlone + 2, true}, Case{timeAlone - 10, false}}) {
        SCOPED_TRACE(c.width);
        const QString shown = SessionRowDelegate::fittedSubtitle(subtitle, caption, c.width);
        EXPECT_LE(caption.horizontalAdvance(shown), c.width) << shown.toStdString();
        EXPECT_EQ(shown.endsWith(time), c.keepsTheTime) << shown.toStdString();
        if (c.width >= whole) {
            EXPECT_EQ(shown, subtitle);
        } else if (c.width > timeAlone + 30) {
            EXPECT_TRUE(shown.startsWith(QLatin1Char('p'))) << shown.toStdString();
        }
    }
    // A subtitle of one piece is shortened at its end.
    EXPECT_EQ(SessionRowDelegate::fittedSubtitle(QStringLiteral("payments-service"), caption, 40),
              caption.elidedText(QStringLiteral("payments-service"), Qt::ElideRight, 40));
}

// Whether a line of `image` changes colour between columns `from` and `to`: text, where the rows'
// backgrounds and dividers are one colour across.
bool inkBetween(const QImage& image, int from, int to) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = from + 1; x < to; ++x)
            if (image.pixel(x, y) != image.pixel(from, y)) return true;
    return false;
}

// A long timeline scrolls in its list, and the result column ends a little short of the list's
// scroll bar rather than under it, on both pages, in the screen's pane of the smallest window,
// the default one and a full-HD one.
TEST(SessionsWidgets, ResultColumnKeepsClearOfTheTimelineScrollBar) {
    constexpr int clear = 6;
    for (const QSize pane : {QSize(799, 602), QSize(1039, 762), QSize(1679, 1022)}) {
        for (const bool codex : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << (codex ? "Codex" : "Claude") << " at " << pane.width() << "×" << pane.height());
            Claude claude;
            Codex codexScreen;
            SessionDetailView* detail = nullptr;
            QWidget* view = nullptr;
            if (codex) {
                CodexSession session;
                session.id = "c1";
                session.cwd = "/home/dev/api";
                session.lastActivity = now - 30;
                codexScreen.in.sessions = {session};
                codexScreen.in.selected = "c1";
                codexScreen.in.events = calls(60, now);
                codexScreen.apply();
                detail = codexScreen.view.detail();
                view = &codexScreen.view;
            } else {
                claude.in.activity.sessions = {session("s1", "Add a health check to the API")};
                claude.in.selected = "s1";
                claude.in.timeline = calls(60, now);
                claude.apply();
                detail = claude.view.openDetail();
                view = &claude.view;
            }
            QListView* list = detail->timeline()->view();
            view->resize(pane);
            view->show();
            QApplication::processEvents();
            QApplication::processEvents();
            ASSERT_TRUE(list->verticalScrollBar()->isVisible());
            const QImage rows = list->viewport()->grab().toImage();
            const int right = rows.width();
            EXPECT_TRUE(inkBetween(rows, right - 60, right - clear)) << "the results are drawn";
            EXPECT_FALSE(inkBetween(rows, right - clear, right)) << "a result runs up to or under the scroll bar";
            const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
            if (!folder.isEmpty() && pane.width() < 1000) {
                QDir().mkpath(folder);
                detail->grab().save(folder + (codex ? "/codex-timeline-scrolling.png" : "/timeline-scrolling.png"));
            }
        }
    }
}

// Every figure tile is wide enough for its figure, shrunk as far as it may be: a wide one
// ("347k · 155k") puts the tiles in two rows rather than cutting it, on the detail pane of
// the window's default size; the widest pane keeps them in one row.
TEST(SessionsWidgets, FigureTilesShowTheirFiguresWhole) {
    const std::vector<MiniStatViewModel> figures = {{"CPU", "0.1%"},
                                                    {"Session memory", "610 MB"},
                                                    {"Plus what it started", "96 MB"},
                                                    {"Tokens, with cache", "2.1M"},
                                                    {"Input · output", "347k · 155k"},
                                                    {"Commands", "3"}};
    for (const auto& [width, rows] : std::vector<std::pair<int, int>>{{790, 2}, {1430, 1}}) {
        SCOPED_TRACE(width);
        SessionDetailView view({});
        view.resize(width, 700);
        view.setFigures(figures);
        view.show();
        QApplication::processEvents();
        QApplication::processEvents();
        std::set<int> tops;
        for (const QWidget* child : view.findChildren<QWidget*>()) {
            const auto* tile = dynamic_cast<const MiniStat*>(child);
            if (!tile) continue;
            EXPECT_GE(tile->width(), tile->wholeWidth());
            tops.insert(tile->y());
        }
        EXPECT_EQ(static_cast<int>(tops.size()), rows);
    }
}

// A quiet session's trail, with one blip of 0.3 % of a core on an 8-core machine: its bar
// stays a sliver at the foot of the chart instead of filling its height.
TEST(SessionsWidgets, TrailChartDrawsABlipAgainstTheScaleFloor) {
    std::vector<Sample> samples;
    for (int i = 0; i < 40; ++i) samples.push_back(Sample{now - 40 + i, i == 20 ? 0.32 : 0.0, 100'000'000 + i});
    const ResourcesPanelViewModel model = SessionPanels::resources(samples, 8);
    TrailChart chart(model.samples, model.cpuTop);
    chart.resize(240, chart.sizeHint().height());
    chart.setAutoFillBackground(true);
    const QImage image = chart.grab().toImage();
    const QColor background = image.pixelColor(0, 0);
    int tallest = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < 50; ++y)
            if (image.pixelColor(x, y) != background) {
                tallest = std::max(tallest, 50 - y);
                break;
            }
    EXPECT_LE(tallest, 2);

    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        // Beside it, a busy trail for comparison.
        std::vector<Sample> busy = samples;
        for (int i = 0; i < 40; ++i) busy[i].cpu = 120 + 80 * std::sin(i / 4.0);
        const ResourcesPanelViewModel busyModel = SessionPanels::resources(busy, 8);
        TrailChart busyChart(busyModel.samples, busyModel.cpuTop);
        busyChart.resize(240, chart.height());
        busyChart.setAutoFillBackground(true);
        QImage both(490, chart.height(), QImage::Format_RGB32);
        both.fill(background);
        QPainter painter(&both);
        painter.drawImage(0, 0, image);
        painter.drawPixmap(250, 0, busyChart.grab());
        painter.end();
        both.save(folder + "/trail-chart-floor.png");
    }
}

// Pictures of a Codex session's detail right after Codex was turned on (its history still
// being read), and of an open Claude session with child processes and nothing else started.
TEST(SessionsWidgets, ScreenshotsOfReadingAndChildProcesses) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    Codex codexScreen;
    CodexSessionsViewModel::Inputs& codexData = codexScreen.in;
    CodexSession codex;
    codex.id = "c1";
    codex.cwd = "/home/dev/api";
    codex.lastActivity = now - 60;
    codexData.sessions = {codex};
    codexData.selected = "c1";
    codexData.claudeAgg = Aggregate{};
    CodexSessionsView& codexView = codexScreen.view;
    codexView.resize(1000, 700);
    codexScreen.apply();
    codexView.show();
    QApplication::processEvents();
    codexView.grab().save(folder + "/codex-reading.png");

    Claude screen;
    SessionsViewModel::Inputs& data = screen.in;
    SessionInfo open = session("s1", "Add a health check to the API", SessionInfo::State::working, 412'000'000, 37);
    open.children = {process(5001, 3, 50'000'000, "node mcp-server.js"), process(5002, 1, 20'000'000, "npm test")};
    data.activity.sessions = {open};
    data.selected = "s1";
    data.agg = Aggregate{};
    SessionsView& view = screen.view;
    view.resize(1000, 700);
    screen.apply();
    view.show();
    QApplication::processEvents();
    view.grab().save(folder + "/session-child-processes.png");
}

TEST(SessionsWidgets, CodexShowFolderOpensTheSessionsFolder) {
    std::vector<std::string> opened;
    Codex screen({.showFolder = [&](const std::string& folder) { opened.push_back(folder); }});
    CodexSessionsView& view = screen.view;
    CodexSessionsViewModel::Inputs& data = screen.in;
    CodexSession s;
    s.id = "c1";
    s.cwd = "/home/dev/api";
    s.lastActivity = now - 60;
    data.sessions = {s};
    data.selected = "c1";
    screen.apply();
    ASSERT_EQ(view.detailArea()->currentWidget(), view.detail());
    EXPECT_FALSE(view.detail()->stopButton()->isVisibleTo(&view));
    view.detail()->openButton()->click();
    EXPECT_EQ(opened, std::vector<std::string>{"/home/dev/api"});
    data.sessions[0].cwd = std::nullopt;
    screen.apply();
    EXPECT_FALSE(view.detail()->openButton()->isEnabled());
}

// ---- Screenshots on recorded sessions.

std::vector<ToolEvent> recordedClaude(const std::string& id) {
    const std::string text =
        Files::read(recordedClaudeDir() + "/.claude/projects/-home-dev-app/" + id + ".jsonl").value_or("");
    return Transcript::events(text, id, false);
}

std::vector<ToolEvent> recordedCodex(CodexSession& session) {
    std::vector<ToolEvent> all;
    const QDir folder(QString::fromStdString(recordedCodexDir() + "/.codex/sessions/2026/12/14"));
    for (const QString& name : folder.entryList({"rollout-*.jsonl"}, QDir::Files, QDir::Name)) {
        CodexRolloutReader reader(session);
        reader.read(Files::read(folder.filePath(name).toStdString()).value_or(""));
        if (reader.commands.size() > all.size()) {
            all = reader.commands;
            session = reader.session;
        }
    }
    return all;
}

TEST(SessionsWidgets, ScreenshotsOfRecordedSessions) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    const std::string first = "993c603c-eac6-4935-8253-d98d7b0f28b0", second = "69870fd3-e890-4cfa-9fc2-e99973f82550";
    std::vector<ToolEvent> timeline = recordedClaude(first);
    ASSERT_FALSE(timeline.empty());
    const Instant when = timeline.back().end.value_or(timeline.back().start) + 40;

    SessionsViewModel::Inputs data = Claude().in;
    SessionInfo open = session(first, "Add a health check to the API", State::working, 412'000'000, 37);
    open.live.startedAt = when - 1500;
    open.live.cwd = "/home/dev/app";
    open.project = "app";
    open.model = "claude-opus-4-5-20251001";
    SessionInfo idle = session("idle-1", "Tidy the README", State::idle, 180'000'000, 0.4);
    idle.quietFor = 1500;
    data.activity.sessions = {open, idle};
    TrackedResource db = resource("docker:db", Resource::Kind::container, "app-postgres", first, 96'000'000);
    db.resource.ports = {"5432", "8080", "443"};
    db.link->at = timeline.front().start;
    data.activity.resources = {db};
    SessionRecord closed;
    closed.id = second;
    closed.title = "Fix the flaky login test";
    closed.cwd = "/home/dev/app";
    closed.entrypoint = "cli";
    closed.model = "claude-sonnet-4-5";
    closed.lastActivity = when - 3 * 3600;
    SessionRecord remote = closed;
    remote.id = "remote-1";
    remote.title = "Review the release notes";
    remote.remoteControl = true;
    remote.lastActivity = when - 600;
    data.records = {closed, remote};
    data.samples[first] = BusySession::trail(when);
    const Aggregate agg = BusySession::tokens(first);
    data.agg = agg;

    CodexSession codex;
    codex.id = "01a273a4-fe21-7743-963c-f768d0b42b80";
    std::vector<ToolEvent> codexEvents = recordedCodex(codex);
    CodexSessionsViewModel::Inputs codexData = Codex().in;
    codexData.sessions = {codex};
    codexData.titles = {{codex.id, "Add retries to the fetch client"}};
    codexData.selected = codex.id;
    codexData.events = codexEvents;
    codexData.claudeAgg = agg;

    const QPalette original = QApplication::palette();
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(Theme::palette(appearance));
        const QString suffix = appearance == Appearance::dark ? "dark" : "light";
        Claude screen;
        screen.in = data;
        screen.at = when;
        SessionsView& view = screen.view;
        view.resize(1200, 820);
        view.show();
        screen.in.timeline = timeline;
        screen.in.selected = first;
        screen.apply();
        QApplication::processEvents();
        EXPECT_TRUE(view.grab().save(folder + "/sessions-open-" + suffix + ".png"));
        screen.in.timeline = recordedClaude(second);
        screen.in.selected = second;
        screen.apply();
        QApplication::processEvents();
        EXPECT_TRUE(view.grab().save(folder + "/sessions-closed-" + suffix + ".png"));
        screen.in.selected = std::nullopt;
        screen.apply();
        QApplication::processEvents();
        EXPECT_TRUE(view.grab().save(folder + "/sessions-browser-" + suffix + ".png"));

        Codex codexScreen;
        codexScreen.in = codexData;
        codexScreen.at = codex.lastActivity + 120;
        CodexSessionsView& codexView = codexScreen.view;
        codexView.resize(1200, 820);
        codexView.show();
        codexScreen.apply();
        QApplication::processEvents();
        EXPECT_TRUE(codexView.grab().save(folder + "/codex-sessions-" + suffix + ".png"));
    }
    QApplication::setPalette(original);
}

} // namespace
