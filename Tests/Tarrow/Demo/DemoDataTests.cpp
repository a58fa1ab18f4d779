// The demo's picture at a fixed instant and time zone: what the model holds after a load,
// through the real activity builder, usage scanner and Codex reader.

#include "Demo/DemoCodex.h"
#include "Demo/DemoData.h"
#include "Demo/DemoFolder.h"
#include "Demo/DemoPicture.h"
#include "Demo/DemoReadings.h"
#include "Demo/DemoUsage.h"

#include "Tarrow/Model/FakeMonitor.h"

#include "Platform/Files.h"
#include "Platform/ProcessInfo.h"
#include "Support/Text.h"
#include "TestSupport/TempDir.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// A Tuesday, 15:30 in Berlin.
const Instant now = *Instant::fromIso8601("2026-12-15T14:30:00Z");
// The calendar is handed to the demo, so its day and week boundaries do not depend on the zone of
// the machine running the tests. Berlin is one hour ahead of UTC in December: 09:00 there is
// 08:00Z in the expectations below.
const LocalCalendar berlin = *LocalCalendar::named("Europe/Berlin");
constexpr int32_t uid = 1000;

// A model filled with the demo's picture at the fixed instant. `model` is declared after `rig`, so
// it is destroyed first, while the rig its services came from still exists.
struct DemoRig {
    ModelRig rig;
    std::unique_ptr<AppModel> model;

    DemoRig() {
        auto services = rig.services(true);
        services.connectorSource = std::nullopt;
        services.appVersion = std::nullopt;
        // The lambda keeps `this`, so a DemoRig has to stay at its address for as long as the
        // model may load the demo.
        services.loadDemo = [this](AppModel& m) { DemoData::load(m, setting()); };
        model = std::make_unique<AppModel>(services);
        model->start();
    }
    // Builds the same values at each call, so a test can ask for it again to find the files that
    // the load wrote, as UsageGoesThroughTheScanner does. Both folders lie under the rig's own
    // directory.
    DemoData::Setting setting() const {
        return {now, berlin, uid, rig.dir / "demo/tarrow-demo", rig.dir / "demo/tarrow-demo-codex"};
    }
};

// The first session with this id. The reference points into the snapshot, so it is good only as
// long as the snapshot is kept unchanged.
const SessionInfo& session(const ActivitySnapshot& snapshot, const std::string& id) {
    auto found = std::find_if(snapshot.sessions.begin(), snapshot.sessions.end(),
                              [&](const SessionInfo& s) { return s.id() == id; });
    EXPECT_NE(found, snapshot.sessions.end()) << id;
    return *found;
}

// Looks up by name where `session` looks up by id; the same rule holds for how long the reference
// is good.
const TrackedResource& resource(const ActivitySnapshot& snapshot, const std::string& name) {
    auto found = std::find_if(snapshot.resources.begin(), snapshot.resources.end(),
                              [&](const TrackedResource& r) { return r.resource.name == name; });
    EXPECT_NE(found, snapshot.resources.end()) << name;
    return *found;
}

// The lines of a file that hold something. Empty ones are dropped, so a newline at the end does
// not add to the count: "a\nb\n" gives two. A file that cannot be read gives none, which the
// caller has to check for.
std::vector<std::string> lines(const std::string& file) {
    std::vector<std::string> out;
    const std::string text = Files::read(file).value_or("");
    for (auto line : Text::split(text, '\n'))
        if (!line.empty()) out.emplace_back(line);
    return out;
}

TEST(DemoData, SessionsStatesChildrenAndTheOneThingLeftRunning) {
    DemoRig demo;
    const ActivitySnapshot& snapshot = demo.model->activity();
    using State = SessionInfo::State;
    // What is expected of one open session; `children` is how many child processes are listed
    // under it.
    struct Case {
        const char* id;
        State state;
        size_t children;
        const char* title;
    };
    for (const Case& c :
         {Case{"s1", State::working, 2, "Checkout redesign"}, Case{"s2", State::working, 1, "API rate limiting"},
          Case{"s3", State::waiting, 0, "Windows build check"}, Case{"s4", State::idle, 0, "Release notes draft"},
          Case{"s5", State::waiting, 0, "Import pipeline fixes"}}) {
        SCOPED_TRACE(c.id);
        const SessionInfo& s = session(snapshot, c.id);
        EXPECT_EQ(s.state, c.state);
        EXPECT_EQ(s.children.size(), c.children);
        EXPECT_EQ(s.title, c.title);
    }
    // The loop above finds each of the five by id; the count makes sure that there is no sixth.
    // The closed sessions s9 and s10 appear only among the model's records.
    EXPECT_EQ(snapshot.sessions.size(), 5u);
    EXPECT_NEAR(session(snapshot, "s1").coreCpu(), 8.5, 1e-9);
    // 1000 MiB, which is 1'048'576'000 bytes: the same figure that ReadingsFollowTheirCurves
    // expects at the end of this session's trail.
    EXPECT_EQ(session(snapshot, "s1").memory(), int64_t{1000} * 1'048'576);

    // What each session started lies just after its command; only the closed session's web
    // server is left running.
    struct Link {
        const char* name;
        const char* session;
        Attribution::How how;
    };
    for (const Link& l :
         {Link{"storefront-db-1", "s1", Attribution::How::hook},
          Link{"storefront-cache-1", "s1", Attribution::How::hook},
          Link{"storefront-api-1", "s1", Attribution::How::hook}, Link{"Windows 11", "s3", Attribution::How::hook},
          Link{"data-pipeline", "s5", Attribution::How::hook},
          // Read back from Codex's own rollout: a chat-history link.
          Link{"billing-webhooks-mock", DemoData::selectedCodexThread, Attribution::How::history}}) {
        SCOPED_TRACE(l.name);
        const TrackedResource& r = resource(snapshot, l.name);
        // Stops the test here when there is no link, because the next lines read through it.
        ASSERT_TRUE(r.link);
        EXPECT_EQ(r.link->sessionId, l.session);
        EXPECT_EQ(r.link->how, l.how);
        EXPECT_FALSE(r.isLeftover);
    }
    std::vector<std::string> leftovers;
    for (const TrackedResource& r : snapshot.resources)
        if (r.isLeftover) leftovers.push_back(r.resource.id);
    // The whole list is compared, so a second leftover fails the test just as a missing one does.
    ASSERT_EQ(leftovers, std::vector<std::string>{"pid:" + std::to_string(DemoData::pid(101301))});
    const TrackedResource& server = resource(snapshot, "python3");
    EXPECT_EQ(server.link->sessionId, "s9");
    EXPECT_EQ(server.link->how, Attribution::How::hook);
    // A resource that no session started stays without a link.
    EXPECT_FALSE(resource(snapshot, "Docker Desktop VM").link);

    // The two open Codex threads, held by the two Codex processes.
    EXPECT_EQ(snapshot.codexSessions.size(), 2u);
    // Open threads only: the model lists three Codex sessions in all, as
    // CodexThreadsGoThroughTheReader checks.
    EXPECT_EQ(snapshot.codexOpenIDs.size(), 2u);
}

// No demo pid is one Linux could hand out: nothing in the picture can be a process of this
// machine, and none is ever looked up.
// Day and week boundaries are taken in the zone the user set (TZ), the one the screens show
// times in, whatever this machine's own zone is: the demo's weekly reset, due at 09:00
// local time, reads 09:00. Of the two zones one is not the machine's.
TEST(DemoData, TheWeeklyResetIsAtNineInTheZoneTheUserSet) {
    // These zones are UTC+14 and UTC-11. Being 25 hours apart, they never share a calendar date,
    // so a day boundary taken in the wrong zone has little chance of passing in both.
    for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        SCOPED_TRACE(zone);
        // Set before the rig, the folder and the model are built, and destroyed after them, so
        // that the whole load runs in this zone.
        ScopedEnvironment tz("TZ", zone);
        ModelRig rig;
        DemoFolder folder;
        ASSERT_TRUE(folder.isValid());
        auto services = rig.services(true);
        // DemoRig would not do here: it passes the Berlin calendar itself, and TZ would then have
        // no say. This goes through `install`, as the started demo does.
        DemoData::install(services, folder);
        AppModel model(services);
        model.start();
        ASSERT_TRUE(model.plan());
        const PlanWindow* week = model.plan()->week();
        ASSERT_TRUE(week && week->resetsAt);
        // The seconds are scaled and then rounded, not cut off: a value a hair below the whole
        // millisecond would otherwise show as 08:59:59.999 and fail the comparison with 09:00.
        const QDateTime shown =
            QDateTime::fromMSecsSinceEpoch(std::llround(week->resetsAt->seconds * 1000), QTimeZone::systemTimeZone());
        // Makes sure that Qt has taken up TZ. Without this, a reading of 09:00 could have come
        // from the machine's own zone.
        EXPECT_EQ(QTimeZone::systemTimeZoneId(), QByteArray(zone));
        EXPECT_EQ(shown.time(), QTime(9, 0));
    }
}

TEST(DemoData, NoPidOfThisMachine) {
    DemoRig demo;
    const ActivitySnapshot& snapshot = demo.model->activity();
    // Pids are gathered from the sessions and their children, the resources that have one, the two
    // top lists and the Claude and Codex pid lists. Duplicates do no harm, since each entry is
    // only tested by itself.
    std::vector<int32_t> pids;
    for (const auto& s : snapshot.sessions) {
        pids.push_back(s.live.pid);
        for (const auto& child : s.children) pids.push_back(child.pid);
    }
    for (const auto& r : snapshot.resources)
        if (r.resource.pid) pids.push_back(*r.resource.pid);
    for (const auto& list : {snapshot.topCPU, snapshot.topMemory})
        for (const auto& entry : list) pids.push_back(entry.pid);
    pids.insert(pids.end(), snapshot.claudePIDs.begin(), snapshot.claudePIDs.end());
    pids.insert(pids.end(), snapshot.codexPIDs.begin(), snapshot.codexPIDs.end());
    // Keeps the loop below from passing merely because the picture came out empty or nearly so.
    ASSERT_GT(pids.size(), 20u);
    for (int32_t pid : pids) EXPECT_FALSE(ProcessInfo::couldExist(pid)) << pid;
    EXPECT_EQ(snapshot.topCPU.size(), 8u);
    EXPECT_EQ(snapshot.topMemory.front().command.find("VBoxHeadless") != std::string::npos, true);
}

TEST(DemoData, RecordsEnvironmentsVolumesAndTimeline) {
    DemoRig demo;
    AppModel& model = *demo.model;
    std::vector<std::string> records;
    for (const auto& r : model.sessionRecords()) records.push_back(r.id + " " + r.title);
    // Sorted, so that the order of the records does not matter. It is an order of text: "s1 "
    // comes before "s10" because a space sorts before a digit, and "s10" comes before "s2".
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records,
              (std::vector<std::string>{"s1 Checkout redesign", "s10 Fix flaky schema migration test",
                                        "s2 API rate limiting", "s3 Windows build check", "s4 Release notes draft",
                                        "s5 Import pipeline fixes", "s9 Docs preview"}));
    ASSERT_TRUE(model.environments());
    EXPECT_EQ(model.environments()->resources.size(), 7u);
    EXPECT_EQ(model.environments()->resources[5].devContainer->folder, "/home/demo/Code/data-pipeline");

    ASSERT_TRUE(model.volumeScan());
    const auto& volumes = model.volumeScan()->volumes;
    // Has to stop the test on a wrong count, because volumes are read by position below, up to
    // index 6.
    ASSERT_EQ(volumes.size(), 8u);
    int64_t bytes = 0;
    std::vector<std::string> linked;
    for (const auto& v : volumes) {
        // A volume whose size is not known adds nothing to the sum.
        bytes += v.size.value_or(0);
        if (v.link) linked.push_back(v.name);
    }
    EXPECT_EQ(bytes, 16'740'800'000);
    EXPECT_EQ(linked, std::vector<std::string>{"ci-test-target-4f2a"});
    EXPECT_EQ(volumes[0].use(), ContainerVolume::Use::running);
    EXPECT_EQ(volumes[2].use(), ContainerVolume::Use::stopped);
    EXPECT_TRUE(volumes[6].isAnonymous());

    EXPECT_EQ(model.selectedSession(), "s1");
    ASSERT_EQ(model.timeline().size(), 9u);
    // Instants count in seconds: the last step of the timeline began twelve seconds before the
    // fixed instant.
    EXPECT_EQ(model.timeline().back().start, now - 12);
    EXPECT_EQ(model.hookVersion(), "0.2.16");
    EXPECT_FALSE(model.connectorVersion());
    ASSERT_EQ(model.connectorHistory().size(), 2u);
    EXPECT_EQ(model.connectorHistory().back().version, "0.2.7");
    std::vector<std::string> outdated;
    // The version compared with is the last one in the connector's history, checked just above; a
    // writer with another version is listed with its session.
    for (const auto& w : model.pluginWriters())
        if (w.version != "0.2.7") outdated.push_back(w.sessionId + " " + w.version);
    EXPECT_EQ(outdated, std::vector<std::string>{"s4 0.2.2"});
}

TEST(DemoData, ReadingsFollowTheirCurves) {
    const auto metrics = DemoData::metricsHistory(now);
    const auto system = DemoData::systemHistory(now);
    ASSERT_EQ(metrics.size(), 150u);
    ASSERT_EQ(system.size(), 150u);
    // 150 readings two seconds apart span 149 steps, and 149 × 2 is 298. The last one falls on the
    // instant itself.
    EXPECT_EQ(metrics.front().t, now - 298);
    EXPECT_EQ(metrics.back().t, now);
    EXPECT_EQ(metrics[0].memory, 14'200'000'000);
    EXPECT_DOUBLE_EQ(metrics[0].machineCpu, 18);
    EXPECT_DOUBLE_EQ(metrics[0].netOut, 110'000);
    EXPECT_DOUBLE_EQ(metrics[0].diskRead, 0);
    EXPECT_EQ(metrics.back().memory, 14'388'088'679);
    // The expected value is written to two decimals, so the tolerance is half of the last one.
    // Memory is a whole number of bytes and is compared exactly.
    EXPECT_NEAR(metrics.back().machineCpu, 4.50, 0.005);
    EXPECT_DOUBLE_EQ(system[0].cpu, 43);
    EXPECT_DOUBLE_EQ(system[0].netOut, 500'000);
    EXPECT_NEAR(system.back().cpu, 37.51, 0.005);
    EXPECT_EQ(system.back().memUsed, 28'919'292'853);

    DemoRig demo;
    const auto& trail = demo.model->samples().at("s1");
    ASSERT_EQ(trail.size(), 60u);
    EXPECT_EQ(trail.back().t, now);
    EXPECT_EQ(trail.back().memory, 1'048'576'000);
    // The trail rises by 53'100'000 bytes over its 59 steps, 900'000 a step on average, and ends
    // at the memory the session shows.
    EXPECT_EQ(trail.front().memory, 1'048'576'000 - 53'100'000);
    EXPECT_EQ(demo.model->samples().size(), 5u);
    EXPECT_EQ(demo.model->activity().perCore.size(), 16u);
}

TEST(DemoData, UsageGoesThroughTheScanner) {
    DemoRig demo;
    AppModel& model = *demo.model;
    ASSERT_TRUE(model.agg());
    const Aggregate& agg = *model.agg();
    // The current hour: only field-app and docs-site wrote, with Haiku; the message ids run on
    // across the files, in project order.
    const std::string projects = demo.setting().usageFolder + "/config/projects/-demo-";
    // The instant as text, in the form the usage files carry, since it is searched for in their
    // raw lines.
    const std::string current = now.iso8601(true);
    int written = 0;
    // The order of the files matters: each one's first message id is worked out from the number of
    // lines in those before it.
    for (const char* file : {"storefront/s1", "payments-api/s2", "field-app/s3", "docs-site/s4", "data-pipeline/s5"}) {
        SCOPED_TRACE(file);
        const auto text = lines(projects + file + ".jsonl");
        ASSERT_FALSE(text.empty());
        // If the files so far held 100 lines, this one has to begin with m101. The closing quote
        // is part of the search, so that m1 is not found in m10.
        EXPECT_NE(text.front().find("\"id\":\"m" + std::to_string(written + 1) + "\""), std::string::npos);
        written += static_cast<int>(text.size());
        const bool wroteNow = text.back().find(current) != std::string::npos;
        // One side is made a std::string so that the text is compared; two plain literals would
        // compare their addresses.
        EXPECT_EQ(wroteNow, file == std::string("field-app/s3") || file == std::string("docs-site/s4"));
        if (wroteNow) {
            EXPECT_NE(text.back().find("claude-haiku-4-5-20251001"), std::string::npos);
        }
    }
    EXPECT_EQ(written, 439);
    // Fewer than the 439 lines written: the scan has to leave out what lies before the week, and
    // for today's count what lies before today.
    EXPECT_EQ(agg.week.messages, 113);
    EXPECT_EQ(agg.week.total(), 172'457'666);
    EXPECT_EQ(agg.today.messages, 22);
    ASSERT_TRUE(model.plan());
    EXPECT_EQ(model.plan()->week()->percentUsed, 58);
    // 7800 seconds are 2 h 10 min, so the five-hour window resets at 16:40Z.
    EXPECT_EQ(model.plan()->fiveHour()->resetsAt, now + 7800);
    // The weekly window resets on Friday at 09:00 in Berlin.
    EXPECT_EQ(*model.plan()->week()->resetsAt, *Instant::fromIso8601("2026-12-18T08:00:00Z"));
    const auto& history = model.snapshots();
    ASSERT_FALSE(history.empty());
    // The history begins with the weekly window, seven days before its reset.
    EXPECT_EQ(history.front().at, *Instant::fromIso8601("2026-12-11T08:00:00Z"));
    // One reading for each half hour since the window began: 102.5 hours are 369'000 seconds, and
    // divided by 1800 that gives 205. Counting both ends would give 206.
    EXPECT_EQ(history.size(), static_cast<size_t>((now - history.front().at) / 1800));
    EXPECT_DOUBLE_EQ(history.back().weeklyPercent, 58.0);
    // Use within one window can only grow. Equal neighbours pass, since the order asks only that
    // no reading is lower than the one before.
    EXPECT_TRUE(std::is_sorted(history.begin(), history.end(), [](const PlanReading& a, const PlanReading& b) {
        return a.weeklyPercent < b.weeklyPercent;
    }));
}

// The made-up day is one a Linux user could have: no Claude desktop app (it has no Linux
// build) behind any session, record or token count, a plan reading as a session's last reply
// gives it (no per-model weekly limits), and Codex in VS Code and the terminal, not its app.
TEST(DemoData, ShowsWhatLinuxCanHave) {
    DemoRig demo;
    AppModel& model = *demo.model;
    std::vector<std::string> entries;
    for (const SessionInfo& session : model.activity().sessions) {
        // A session without an entrypoint goes in as an empty string, which matches neither of the
        // names counted below.
        entries.push_back(session.live.entrypoint.value_or(""));
        EXPECT_FALSE(session.live.hostSessionId) << session.id();
    }
    for (const SessionRecord& record : model.sessionRecords()) {
        entries.push_back(record.entrypoint.value_or(""));
        EXPECT_FALSE(record.desktopId) << record.id;
    }
    ASSERT_TRUE(model.agg());
    for (const RankedRow& row : model.agg()->entrypoints) entries.push_back(row.name);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "claude-desktop"), 0);
    // The terms follow the order of gathering: sessions, then records, then the single row the
    // usage ranking has for this entrypoint.
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "claude-vscode"), 4 + 5 + 1);

    ASSERT_TRUE(model.plan());
    EXPECT_EQ(model.plan()->source, Plan::Source::session);
    EXPECT_TRUE(model.plan()->modelWindows().empty());
    // Only the beginning is compared. The apostrophe is the typographic one, and a plain one would
    // not match.
    EXPECT_TRUE(model.planSourceNote().starts_with("From a session’s last reply")) << model.planSourceNote();

    for (const CodexSession& session : model.codexSessions()) EXPECT_NE(session.howRun(), "Codex app");
}

TEST(DemoData, CodexThreadsGoThroughTheReader) {
    DemoRig demo;
    AppModel& model = *demo.model;
    EXPECT_EQ(model.codexSessions().size(), 3u);
    EXPECT_EQ(model.codexTitles().at(DemoData::selectedCodexThread), "Migrate billing webhooks");
    EXPECT_EQ(model.selectedCodexSession(), DemoData::selectedCodexThread);
    ASSERT_TRUE(model.codexPlan());
    ASSERT_TRUE(model.codexPlan()->week());
    EXPECT_DOUBLE_EQ(model.codexPlan()->week()->percentUsed, 36);
    // 190'800 seconds are 53 hours, so Codex's week resets on 17 December at 19:30Z, apart from
    // Claude's on the 18th.
    EXPECT_EQ(model.codexPlan()->week()->resetsAt, now + 190800);
    EXPECT_EQ(model.codexPlan()->plan, "plus");
    ASSERT_TRUE(model.demoCodexCommands());
    EXPECT_EQ(model.demoCodexCommands()->size(), 6u);
    EXPECT_TRUE(model.codexEnabled());
    ASSERT_TRUE(model.codexAgg());
    // Shows only that token counts came through the reader; the exact sum is not fixed here.
    EXPECT_GT(model.codexAgg()->week.output, 0);
}

} // namespace
