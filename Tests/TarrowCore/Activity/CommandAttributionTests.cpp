#include "Activity/CommandAttribution.h"

#include <gtest/gtest.h>

namespace {

using Activity::Command;

const Instant started{1'800'000'000};
const std::string home = "/home/dev";

ToolEvent event(std::string id, std::string session, std::string text, Instant start,
                std::optional<Instant> end = std::nullopt, bool background = false,
                std::optional<std::string> cwd = std::nullopt) {
    ToolEvent e;
    e.id = std::move(id);
    e.sessionId = std::move(session);
    e.tool = "Bash";
    e.summary = std::move(text);
    e.start = start;
    e.end = end;
    e.isBackground = background;
    e.cwd = std::move(cwd);
    return e;
}

Resource resource(Resource::Kind kind, std::string name, std::vector<std::string> keywords,
                  std::optional<Instant> start = started, std::optional<std::string> group = std::nullopt) {
    return Resource{.id = "x:" + name,
                    .kind = kind,
                    .name = name,
                    .provider = "Docker",
                    .group = std::move(group),
                    .state = "running",
                    .started = start,
                    .keywords = std::move(keywords)};
}

std::vector<std::string> segmentTexts(const Command& command) {
    std::vector<std::string> out;
    for (const auto& segment : command.segments()) out.push_back(segment.text);
    return out;
}

TEST(Command, SegmentsLeaveOutInspectingPiecesAndAssignments) {
    EXPECT_TRUE(Command("ps aux | grep nginx").segments().empty());
    EXPECT_EQ(segmentTexts(Command("cd /srv && npm run dev")), (std::vector<std::string>{"cd /srv ", " npm run dev"}));
    Command assigned("FOO=1 BAR=2 node server.js");
    ASSERT_EQ(assigned.segments().size(), 1u);
    EXPECT_TRUE(assigned.matches("node"));
    EXPECT_TRUE(Command("/usr/bin/grep -r web .").segments().empty());
    EXPECT_TRUE(Command("X=1").segments().empty());

    Command image("docker run --name web nginx:latest /opt/tool");
    for (std::string word : {"nginx", "latest", "--name", "opt", "tool"}) EXPECT_TRUE(image.matches(word)) << word;
    EXPECT_TRUE(image.matches("run --name")); // a key with a blank matches segment text
    EXPECT_FALSE(image.matches("Nginx"));     // case-sensitive

    Command unicode("Starte Größe-Ärger");
    EXPECT_TRUE(unicode.words().contains("Größe"));
    EXPECT_TRUE(unicode.verbs().contains("größe"));
    EXPECT_TRUE(unicode.verbs().contains("ärger"));
}

TEST(CommandCache, ParsesEachEventOnceAndForgetsMissingOnes) {
    Activity::CommandCache cache;
    auto first = cache.prepare({event("a", "s", "docker run web", started), event("b", "s", "ls", started + 1)});
    ASSERT_EQ(first.size(), 2u);
    auto again = cache.prepare({event("a", "s", "docker run web", started, started + 3)});
    EXPECT_EQ(&again[0].segments(), &first[0].segments()); // reused parse
    EXPECT_EQ(again[0].event->end, started + 3);           // with the event passed now
    auto changed = cache.prepare({event("a", "s", "docker run api", started)});
    EXPECT_NE(&changed[0].segments(), &first[0].segments());
    EXPECT_TRUE(changed[0].matches("api"));
    auto back = cache.prepare({event("b", "s", "ls", started + 1)});
    EXPECT_NE(&back[0].segments(), &first[1].segments()); // "b" was forgotten in between
}

// Step after step of a growing day (new calls, calls that end, a history copy that the hook's
// copy overrides, calls that age out), the kept list equals what a fresh cache prepares; asked
// again with the same sources, the cache hands out the very same list. The hook's calls come
// as a list changed in place, or as a new shared reading at each step, as the monitor gives
// them; a quiet step may hand out the same reading again.
TEST(CommandCache, CommandsOfGrowingSourcesEqualAFreshPreparation) {
    for (bool sharedReadings : {false, true}) {
        Activity::CommandCache cache;
        std::vector<ToolEvent> history, hook;
        std::shared_ptr<const std::vector<ToolEvent>> reading;
        auto hookCalls = [&] { return sharedReadings ? Activity::Calls(reading) : Activity::Calls(&hook); };
        for (int step = 0; step < 40; ++step) {
            const std::string n = std::to_string(step);
            SCOPED_TRACE("step " + n + (sharedReadings ? ", shared readings" : ""));
            if (step % 4 != 3) hook.push_back(event("h" + n, "s", "docker run web" + n, started + step % 9));
            if (step % 3 == 0) hook[hook.size() / 2].end = started + 100 + step;
            if (step % 5 == 0) history.push_back(event("h" + n, "s", "docker run old", started - step));
            if (step % 7 == 6) hook.erase(hook.begin());
            if (!reading || *reading != hook) reading = std::make_shared<const std::vector<ToolEvent>>(hook);
            auto warm = cache.commands({&history, hookCalls()});
            auto fresh = Activity::CommandCache().prepare(Activity::shellCommands({&history, &hook}));
            ASSERT_EQ(warm->size(), fresh.size());
            for (size_t i = 0; i < fresh.size(); ++i) {
                EXPECT_EQ((*warm)[i].text(), fresh[i].text());
                EXPECT_EQ((*warm)[i].segments().size(), fresh[i].segments().size());
                EXPECT_EQ(*(*warm)[i].event, *fresh[i].event);
            }
            EXPECT_EQ(cache.commands({&history, hookCalls()}), warm);
        }
    }
}

TEST(Window, HalfOpenWithAMillisecondPastTheEnd) {
    std::vector<Command> commands;
    for (int i = 0; i < 5; ++i) {
        Command c("x");
        c.event = std::make_shared<const ToolEvent>(event(std::to_string(i), "s", "x", started + i));
        commands.push_back(c);
    }
    auto slice = Activity::window(commands, started + 1, started + 3);
    ASSERT_EQ(slice.size(), 3u);
    EXPECT_EQ(slice.front().event->id, "1");
    EXPECT_EQ(slice.back().event->id, "3");
    EXPECT_TRUE(Activity::window(commands, started + 3, started + 1).empty());
}

// The time limits of the start and context searches, from both sides.
TEST(Attribute, StartSearchBoundaries) {
    struct Case {
        Resource::Kind kind;
        double commandBefore; // seconds before the resource started
        bool linked;
    };
    for (auto [kind, before, linked] :
         {Case{Resource::Kind::container, 1199, true}, Case{Resource::Kind::container, 1200, true},
          Case{Resource::Kind::container, 1201, false}, Case{Resource::Kind::vm, 1199, true},
          Case{Resource::Kind::container, -5, true}, Case{Resource::Kind::container, -5.01, false},
          Case{Resource::Kind::process, 599, true}, Case{Resource::Kind::process, 601, false}}) {
        auto r = resource(kind, "web", {"web", "nginx"});
        auto link = Activity::attribute(r, {event("e", "s", "docker run nginx --name web", started - before)}, home);
        // Found by the start search; a container's later command may still count as a use.
        EXPECT_EQ(link && link->started, linked) << before;
        if (linked) {
            EXPECT_EQ(link->at, started - before);
        }
    }
}

TEST(Attribute, ContextSearchCoversRunningCommands) {
    struct Case {
        double startedAfter;
        bool background;
        bool linked;
    };
    for (auto [after, background, linked] :
         {Case{603, false, true}, Case{603.5, false, false}, Case{18, true, true}, Case{18.5, true, false}}) {
        auto r = resource(Resource::Kind::process, "worker", {"worker"}, started + after);
        r.context = "/usr/bin/worker /srv/project";
        // No keyword in the command: only the folder ties it to the process.
        auto e = event("e", "session-1", "make all", started, std::nullopt, background, "/srv/project");
        EXPECT_EQ(Activity::attribute(r, {e}, home).has_value(), linked) << after;
    }
}

TEST(Attribute, ContextSearchNeedsOneSessionAndARealFolder) {
    auto r = resource(Resource::Kind::process, "worker", {"worker"}, started + 700);
    r.context = "/usr/bin/worker /home/dev";
    EXPECT_FALSE(
        Activity::attribute(r, {event("e", "session-1", "make", started + 650, std::nullopt, false, home)}, home));
    r.context = "/usr/bin/worker /";
    EXPECT_FALSE(
        Activity::attribute(r, {event("e", "session-1", "make", started + 650, std::nullopt, false, "/")}, home));

    r.context = "/usr/bin/worker /srv/p";
    auto two = Activity::attribute(r,
                                   {event("a", "session-1", "make", started + 640, std::nullopt, false, "/srv/p"),
                                    event("b", "session-2", "make", started + 650, std::nullopt, false, "/srv/p")},
                                   home);
    EXPECT_FALSE(two);
    // The session id in the process's context ties it too; the newest command names it.
    r.context = "/usr/bin/worker --session s7";
    auto one = Activity::attribute(
        r, {event("a", "s7", "make", started + 640), event("b", "s7", "make test", started + 650)}, home);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->command, "make test");
}

TEST(Attribute, StartSearchRules) {
    auto web = resource(Resource::Kind::container, "web", {"web", "nginx"});
    // Looking and inspecting commands neither start nor use.
    EXPECT_FALSE(Activity::attribute(
        web,
        {event("a", "s", "docker ps nginx", started - 10), event("b", "s", "docker inspect web nginx", started + 10)},
        home));
    // A stop that also starts again still starts; a plain stop does not.
    EXPECT_TRUE(
        Activity::attribute(web, {event("a", "s", "docker rm -f web && docker run --name web nginx", started)}, home));
    auto worker = resource(Resource::Kind::process, "worker", {"worker"});
    EXPECT_FALSE(Activity::attribute(worker, {event("a", "s", "systemctl stop worker", started - 1)}, home));
    // Of two matching commands the newer one wins.
    auto newer = Activity::attribute(
        web,
        {event("a", "old", "docker run nginx", started - 100), event("b", "new", "docker run nginx", started - 50)},
        home);
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->sessionId, "new");
    // A container known only by its name (keys empty after removing it) never links.
    EXPECT_FALSE(Activity::attribute(resource(Resource::Kind::container, "web", {"web"}),
                                     {event("a", "s", "docker run web", started - 1)}, home));
}

TEST(Attribute, UseSearchAfterTheStart) {
    auto db = resource(Resource::Kind::container, "postgres-db", {"postgres-db", "postgres"}, started);
    auto used =
        Activity::attribute(db, {event("a", "s", "docker exec postgres-db psql -U postgres", started + 60)}, home);
    ASSERT_TRUE(used);
    EXPECT_FALSE(used->started);
    // Before the start: not a use.
    EXPECT_FALSE(
        Activity::attribute(db, {event("a", "s", "docker exec postgres-db psql -U postgres", started - 2000)}, home));
    // Names of two characters or fewer leave only the start search.
    auto short_ = resource(Resource::Kind::container, "db", {"db", "postgres"}, started, "ab");
    EXPECT_FALSE(Activity::attribute(short_, {event("a", "s", "docker exec db postgres", started + 60)}, home));
    // No start time: every command is searched for a use.
    auto undated = resource(Resource::Kind::container, "postgres-db", {"postgres-db", "postgres"}, std::nullopt);
    EXPECT_TRUE(
        Activity::attribute(undated, {event("a", "s", "docker exec postgres-db psql -U postgres", started)}, home));
}

TEST(Attribute, HowFollowsTheCommandsSource) {
    auto web = resource(Resource::Kind::container, "web", {"web", "nginx"});
    auto e = event("a", "s", "docker run nginx", started);
    e.source = ToolEvent::Source::hook;
    EXPECT_EQ(Activity::attribute(web, {e}, home)->how, Attribution::How::hook);
    e.source = ToolEvent::Source::history;
    EXPECT_EQ(Activity::attribute(web, {e}, home)->how, Attribution::How::history);
}

TEST(ProcessWords, ToolsAndKeywords) {
    ProcessEntry entry;
    EXPECT_TRUE(Activity::looksLikeTool(entry, "/usr/bin/redis-server"));
    EXPECT_TRUE(Activity::looksLikeTool(entry, "/home/dev/.cargo/bin/cargo"));
    for (std::string system : {"/usr/lib/systemd/systemd", "/usr/libexec/gvfsd", "/usr/sbin/cron", "/sbin/agetty",
                               "/snap/firefox/123/firefox"})
        EXPECT_FALSE(Activity::looksLikeTool(entry, system)) << system;
    entry.command = "/usr/sbin/sshd -D";
    EXPECT_FALSE(Activity::looksLikeTool(entry, std::nullopt)); // the command line stands in

    entry.command = "node /srv/app/worker.js --port 3000";
    EXPECT_EQ(Activity::processKeywords(entry, "node"), (std::vector<std::string>{"node", "worker"}));
    entry.command = "sh ./index.sh";
    EXPECT_TRUE(Activity::processKeywords(entry, "sh").empty());
    entry.command = "python3 -u main.py";
    EXPECT_EQ(Activity::processKeywords(entry, "python3"), (std::vector<std::string>{"python3"}));
    entry.command = "redis-server *:6379";
    EXPECT_EQ(Activity::processKeywords(entry, "redis-server"),
              (std::vector<std::string>{"redis-server", "redis server"}));
}

} // namespace
