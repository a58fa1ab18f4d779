/*
 * Pins down how recorded shell calls are parsed, cached and tied to the containers, VMs, volumes
 * and processes they started or used. The helpers build calls and resources around one fixed
 * instant, so the offsets in the tests read as seconds. The checks follow the path of the data: a
 * command's text becomes segments, words and targets, the cache keeps those parses between
 * readings, a time window narrows the list, and attribute() weighs what is left against one
 * resource and gives a link or nothing. The words taken from a process's command line, which serve
 * as its keywords, come last. The tests share only constants, so they can run in any order.
 */
#include "Activity/CommandAttribution.h"

#include <gtest/gtest.h>

namespace {

using Activity::Command;

// Offsets added to this are seconds, fractions included, so `started + 603.5` is a moment half a
// second after `started + 603`.
const Instant started{1'800'000'000};
// Passed to attribute() as the user's home folder. A command run in this very folder must not be
// tied to a process by the folder alone.
const std::string home = "/home/dev";

// Without `end` the call counts as having no recorded end, and attribution then assumes how long
// it ran. `source` keeps its default, so a test that depends on it has to set it.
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

// `name` is copied because the id and the name field both read it; moving it into either would
// leave the other empty. The provider is the same for VMs and processes too, so these tests say
// nothing about other providers.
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

// Copies the texts out, so the result may outlive a temporary Command. Blanks around the operators
// are kept, and the expected values must have them.
std::vector<std::string> segmentTexts(const Command& command) {
    std::vector<std::string> out;
    for (const auto& segment : command.segments()) out.push_back(segment.text);
    return out;
}

TEST(Command, SegmentsLeaveOutInspectingPiecesAndAssignments) {
    // Both sides of the pipe only look at things, so no segment is left that could start or use a
    // resource.
    EXPECT_TRUE(Command("ps aux | grep nginx").segments().empty());
    // The text is cut at `&&` and not trimmed: the first piece keeps its blank at the end, the
    // second its blank at the front.
    EXPECT_EQ(segmentTexts(Command("cd /srv && npm run dev")), (std::vector<std::string>{"cd /srv ", " npm run dev"}));
    // Leading assignments are skipped to reach the program, so `node` is found as if it came
    // first.
    Command assigned("FOO=1 BAR=2 node server.js");
    ASSERT_EQ(assigned.segments().size(), 1u);
    EXPECT_TRUE(assigned.matches("node"));
    // A program given by its full path is judged by its last part, so this grep is left out like a
    // bare one.
    EXPECT_TRUE(Command("/usr/bin/grep -r web .").segments().empty());
    EXPECT_TRUE(Command("X=1").segments().empty());

    // Words are cut at `:` and `/`, so `nginx:latest` gives two and `/opt/tool` gives `opt` and
    // `tool`, while an option such as `--name` keeps its dashes.
    Command image("docker run --name web nginx:latest /opt/tool");
    for (std::string word : {"nginx", "latest", "--name", "opt", "tool"}) EXPECT_TRUE(image.matches(word)) << word;
    EXPECT_TRUE(image.matches("run --name")); // a key with a blank matches segment text
    EXPECT_FALSE(image.matches("Nginx"));     // case-sensitive

    // The hyphen parts two words. `words()` keeps their case while `verbs()` holds them in lower
    // case, which has to work for letters outside ASCII as well.
    Command unicode("Starte Größe-Ärger");
    EXPECT_TRUE(unicode.words().contains("Größe"));
    EXPECT_TRUE(unicode.verbs().contains("größe"));
    EXPECT_TRUE(unicode.verbs().contains("ärger"));
}

TEST(CommandCache, ParsesEachEventOnceAndForgetsMissingOnes) {
    Activity::CommandCache cache;
    // `first` has to stay alive to the end of the test. While it holds the old parses, no new
    // parse can be given their addresses, so a different address below does prove a new parse.
    auto first = cache.prepare({event("a", "s", "docker run web", started), event("b", "s", "ls", started + 1)});
    ASSERT_EQ(first.size(), 2u);
    // Id and text are the same and only the end is new, as when a running call finishes. That must
    // not cost a second parse, yet the new end must show.
    auto again = cache.prepare({event("a", "s", "docker run web", started, started + 3)});
    EXPECT_EQ(&again[0].segments(), &first[0].segments()); // reused parse
    EXPECT_EQ(again[0].event->end, started + 3);           // with the event passed now
    // The same id with another text must not get the old parse, or `api` would be matched against
    // the words of `web`.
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
        // In the first mode the pointer stays the same while the list behind it changes, so an
        // unchanged address must not be taken for unchanged calls.
        auto hookCalls = [&] { return sharedReadings ? Activity::Calls(reading) : Activity::Calls(&hook); };
        for (int step = 0; step < 40; ++step) {
            const std::string n = std::to_string(step);
            SCOPED_TRACE("step " + n + (sharedReadings ? ", shared readings" : ""));
            // The starts wrap around: step 8 gives +8 and step 9 gives +0 again, the same as step
            // 0. Calls thus arrive out of order and with equal starts. A step such as 3 adds none.
            if (step % 4 != 3) hook.push_back(event("h" + n, "s", "docker run web" + n, started + step % 9));
            // Changes a call that was passed before, so the length of the list alone cannot tell
            // whether it is the same. At step 3 the list holds h0, h1 and h2, and h1 gets its end.
            // The index is valid because step 0 adds a call first and the list never runs empty.
            if (step % 3 == 0) hook[hook.size() / 2].end = started + 100 + step;
            // Shares its id with the hook's call of the same step but has another text and start,
            // so a wrong choice between the copies shows. Steps 15 and 35 add no hook call, so h15
            // and h35 exist in the history alone.
            if (step % 5 == 0) history.push_back(event("h" + n, "s", "docker run old", started - step));
            // Drops the oldest call. The first time, at step 6, that is h0, whose history copy is
            // then left on its own.
            if (step % 7 == 6) hook.erase(hook.begin());
            // Makes a new reading only when the calls differ. Step 7 changes nothing, so it passes
            // the very pointer of step 6.
            if (!reading || *reading != hook) reading = std::make_shared<const std::vector<ToolEvent>>(hook);
            auto warm = cache.commands({&history, hookCalls()});
            // A cache made for this one step has nothing to reuse, which makes it the measure for
            // the warm one.
            auto fresh = Activity::CommandCache().prepare(Activity::shellCommands({&history, &hook}));
            ASSERT_EQ(warm->size(), fresh.size());
            for (size_t i = 0; i < fresh.size(); ++i) {
                EXPECT_EQ((*warm)[i].text(), fresh[i].text());
                EXPECT_EQ((*warm)[i].segments().size(), fresh[i].segments().size());
                EXPECT_EQ(*(*warm)[i].event, *fresh[i].event);
            }
            // Compares the pointers, not the contents: an equal but newly built list would fail.
            EXPECT_EQ(cache.commands({&history, hookCalls()}), warm);
        }
    }
}

TEST(Window, HalfOpenWithAMillisecondPastTheEnd) {
    std::vector<Command> commands;
    // The commands stand in rising order of start, from +0 to +4, and each needs an event because
    // the window goes by the event's start.
    for (int i = 0; i < 5; ++i) {
        Command c("x");
        c.event = std::make_shared<const ToolEvent>(event(std::to_string(i), "s", "x", started + i));
        commands.push_back(c);
    }
    // The end reaches a millisecond further than asked, so the command at exactly +3 is in and the
    // one at +4 is out.
    auto slice = Activity::window(commands, started + 1, started + 3);
    ASSERT_EQ(slice.size(), 3u);
    EXPECT_EQ(slice.front().event->id, "1");
    EXPECT_EQ(slice.back().event->id, "3");
    // Bounds in the wrong order give an empty window, not a range that runs backwards.
    EXPECT_TRUE(Activity::window(commands, started + 3, started + 1).empty());
}

// The time limits of the start and context searches, from both sides. The command is still
// running when the resource starts.
TEST(Attribute, StartSearchBoundaries) {
    // A negative `commandBefore` means that the command began after the resource did.
    struct Case {
        Resource::Kind kind;
        double commandBefore; // seconds before the resource started
        bool linked;
    };
    // Containers and VMs are searched 1200 s back, processes 600 s. The limit itself still counts,
    // as 1200 links and 1201 does not. On the other side one second of slack is allowed: -1 links,
    // -1.01 does not.
    for (auto [kind, before, linked] :
         {Case{Resource::Kind::container, 1199, true}, Case{Resource::Kind::container, 1200, true},
          Case{Resource::Kind::container, 1201, false}, Case{Resource::Kind::vm, 1199, true},
          Case{Resource::Kind::container, -1, true}, Case{Resource::Kind::container, -1.01, false},
          Case{Resource::Kind::container, -5, false}, // a command cannot start what started before it
          Case{Resource::Kind::process, 599, true}, Case{Resource::Kind::process, 601, false}}) {
        auto r = resource(kind, "web", {"web", "nginx"});
        // The end at +10 keeps the command running at the resource's start in the cases with a
        // positive offset, so only the search limit decides there.
        auto link = Activity::attribute(
            r, {event("e", "s", "docker run nginx --name web", started - before, started + 10)}, home);
        // Found by the start search; a container's later command may still count as a use.
        EXPECT_EQ(link && link->started, linked) << before;
        // The link carries the time of the command, not that of the resource.
        if (linked) {
            EXPECT_EQ(link->at, started - before);
        }
    }
}

// A volume is searched for as a container. Its keywords are the engines' words alone, without its
// name, so a link in these cases has to come from the command naming the volume.
Resource volumeNamed(const std::string& name) {
    return resource(Resource::Kind::container, name, {"docker", "compose", "volume", "podman"});
}

// Who started a container, VM, volume or process: a command that names it wins, one that
// names another never counts, the engines' own words alone link nothing, and a command only
// starts what starts while it runs (a second of slack before, a few seconds after its end; a
// background command runs 15 s, one without a recorded end 600 s).
TEST(Attribute, OnlyACommandThatCouldHaveStartedItLinks) {
    const std::vector<std::string> dockerWords = {"docker",   "compose", "supabase", "devcontainer", "kind",
                                                  "minikube", "tilt",    "act",      "localstack"};
    // The group is added as a keyword as well as set as the group, so a compose project can be
    // matched by its name.
    auto container = [&](const std::string& name, std::optional<std::string> group = std::nullopt) {
        std::vector<std::string> keywords = dockerWords;
        keywords.push_back(name);
        if (group) keywords.push_back(*group);
        return resource(Resource::Kind::container, name, keywords, started, group);
    };
    // The times are seconds from the resource's start. The session is made from the id, so a link
    // shows which of several commands won. The default folder matches no project here, which keeps
    // the folder from linking by accident.
    auto ran = [](std::string id, std::string text, double from, double to, std::string cwd = "/srv/elsewhere") {
        return event(id, "s-" + id, std::move(text), started + from, started + to, false, std::move(cwd));
    };
    // Without an end the assumed 15 s apply: a start at -10 reaches past the resource's start,
    // while the copy at -20 is over by -5, too early even with the few seconds allowed after an
    // end.
    auto background = ran("bg", "sleep 480", -10, 0);
    background.end = std::nullopt;
    background.isBackground = true;
    auto lateBackground = background;
    lateBackground.start = started - 20;
    // Has no end and is not in the background, so it is taken to run 600 s: from -500 to +100,
    // across the process's start.
    auto open = ran("open", "npm run dev", -500, 0);
    open.end = std::nullopt;
    auto sleeper = resource(Resource::Kind::process, "sleep", {"sleep"});
    auto npm = resource(Resource::Kind::process, "npm", {"npm"});

    // `session` holds the bare id, without the `s-` that ran() puts before it. Nothing there means
    // that no link may be found, and `started` set to false expects a use.
    struct Case {
        std::string what;
        Resource resource;
        std::vector<ToolEvent> events;
        std::optional<std::string> session; // the linked command's id
        bool started = true;
    };
    // Many of the cases without a link do share a word with the resource, so they show that a
    // shared word is not enough. `-p blog` run in /srv/shop belongs to blog, as the option
    // outranks the folder. `docker run -d busy` matches `busy` but ended 17 s too early.
    const std::vector<Case> cases = {
        {"same name", container("web"), {ran("a", "docker run -d --name web busy", -1, 1)}, "a"},
        {"a different name", container("web"), {ran("a", "docker run -d --name api busy", -1, 1)}, std::nullopt},
        {"engine words only", container("web"), {ran("a", "docker compose up -d", -1, 1)}, std::nullopt},
        {"the named command over a newer unnamed one",
         resource(Resource::Kind::container, "web", {"docker", "nginx", "web"}),
         {ran("old", "docker run --name web nginx", -3, 1), ran("new", "docker run nginx", -2, 1)},
         "old"},
        {"the compose project by option",
         container("shop-web-1", "shop"),
         {ran("a", "docker compose -p shop up -d", -1, 1)},
         "a"},
        {"the compose project by its folder",
         container("shop-web-1", "shop"),
         {ran("a", "docker compose up -d", -1, 1, "/srv/shop")},
         "a"},
        {"another compose project",
         container("shop-web-1", "shop"),
         {ran("a", "docker compose -p blog up -d", -1, 1, "/srv/shop")},
         std::nullopt},
        {"volume created by name, then used by a later run and another's run in between",
         volumeNamed("linkvol"),
         {ran("create", "docker volume create linkvol", -0.5, 0.2), ran("other", "docker run -d --name x busy", 1, 2),
          ran("use", "docker run -d -v linkvol:/d busy", 30, 31)},
         "create"},
        {"a volume only mounted later is used, not started",
         volumeNamed("linkvol"),
         {ran("use", "docker run -d -v linkvol:/d busy", 30, 31)},
         "use",
         false},
        {"another volume's creation",
         volumeNamed("linkvol"),
         {ran("a", "docker volume create other", -0.5, 0.2)},
         std::nullopt},
        {"a container made 17 s after the command returned",
         resource(Resource::Kind::container, "manual", {"docker", "busy", "manual"}),
         {ran("a", "docker run -d busy", -18, -17)},
         std::nullopt},
        {"a VM whose start command had returned",
         resource(Resource::Kind::vm, "dev", {"limactl", "lima", "dev"}),
         {ran("a", "limactl start dev", -40, -30)},
         std::nullopt},
        {"a VM started while its command ran",
         resource(Resource::Kind::vm, "dev", {"limactl", "lima", "dev"}),
         {ran("a", "limactl start dev", -40, 2)},
         "a"},
        {"a process started after the matching command ended",
         sleeper,
         {ran("a", "sleep 1; echo done", -90, -89)},
         std::nullopt},
        {"a background command", sleeper, {background}, "bg"},
        {"a background command 20 s before", sleeper, {lateBackground}, std::nullopt},
        {"a command with no recorded end", npm, {open}, "open"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        auto link = Activity::attribute(test.resource, test.events, home);
        // Stops the test when only one side has a value, so after the `continue` both optionals
        // can be read.
        ASSERT_EQ(link.has_value(), test.session.has_value());
        if (!link) continue;
        EXPECT_EQ(link->sessionId, "s-" + *test.session);
        EXPECT_EQ(link->started, test.started);
    }
}

TEST(Command, TargetsAreWhatItNamesOutright) {
    using Targets = std::unordered_set<std::string>;
    // The container's name and the two named volumes count. The anonymous volume `/anon`, the
    // folder `./here`, the path inside the container, the ports and the image do not.
    EXPECT_EQ(Command("docker run -d --name=web -v data:/d -v /anon -v ./here:/h --mount type=volume,source=cache,"
                      "target=/c -p 8080:80 img")
                  .targets(),
              (Targets{"web", "data", "cache"}));
    // The values of options are skipped: `-d` takes one here, the driver, though it takes none in
    // `docker run`. The quotes around the name are removed.
    EXPECT_EQ(Command("docker volume create --label a=b -d local 'linkvol'").targets(), Targets{"linkvol"});
    // After `compose`, `-p` gives the project. After `run` it publishes a port, so the next line
    // must find no target.
    EXPECT_EQ(Command("cd /srv && docker compose -p shop up -d").targets(), Targets{"shop"});
    EXPECT_TRUE(Command("docker run -p 80:80 img && docker compose up").targets().empty());
}

// The limits are the assumed run time plus 3 s: 600 + 3 = 603 for a command without an end, 15 + 3
// = 18 for one in the background. Both limits still count.
TEST(Attribute, ContextSearchCoversRunningCommands) {
    struct Case {
        double startedAfter;
        bool background;
        bool linked;
    };
    for (auto [after, background, linked] :
         {Case{603, false, true}, Case{603.5, false, false}, Case{18, true, true}, Case{18.5, true, false}}) {
        // The process's start moves and the command stays at `started`, the reverse of the start
        // search test.
        auto r = resource(Resource::Kind::process, "worker", {"worker"}, started + after);
        r.context = "/usr/bin/worker /srv/project";
        // No keyword in the command: only the folder ties it to the process.
        auto e = event("e", "session-1", "make all", started, std::nullopt, background, "/srv/project");
        EXPECT_EQ(Activity::attribute(r, {e}, home).has_value(), linked) << after;
    }
}

TEST(Attribute, ContextSearchNeedsOneSessionAndARealFolder) {
    // The commands below begin at +640 or +650 and have no end, so they count as running well past
    // +700. Time therefore never rules them out, and a missing link is due to the folder or the
    // sessions.
    auto r = resource(Resource::Kind::process, "worker", {"worker"}, started + 700);
    // Many unrelated processes mention the home folder or the root, so neither ties a process to a
    // command.
    r.context = "/usr/bin/worker /home/dev";
    EXPECT_FALSE(
        Activity::attribute(r, {event("e", "session-1", "make", started + 650, std::nullopt, false, home)}, home));
    r.context = "/usr/bin/worker /";
    EXPECT_FALSE(
        Activity::attribute(r, {event("e", "session-1", "make", started + 650, std::nullopt, false, "/")}, home));

    r.context = "/usr/bin/worker /srv/p";
    // Both sessions worked in the folder and nothing tells them apart, so no link is given, not
    // even to the newer one.
    auto two = Activity::attribute(r,
                                   {event("a", "session-1", "make", started + 640, std::nullopt, false, "/srv/p"),
                                    event("b", "session-2", "make", started + 650, std::nullopt, false, "/srv/p")},
                                   home);
    EXPECT_FALSE(two);
    // The session id in the process's context ties it too; the newest command names it.
    r.context = "/usr/bin/worker --session s7";
    // These calls have no folder at all, so the session id `s7` is the only tie.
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
    // The command names the worker one second before its start, which would fit in time. Only the
    // stop keeps it from linking.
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
    // At 60 s after the start the command is far past the one second of slack, so it can only be a
    // use.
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
    // The same call is tried with both sources, so nothing but `source` can change the result.
    auto e = event("a", "s", "docker run nginx", started);
    e.source = ToolEvent::Source::hook;
    EXPECT_EQ(Activity::attribute(web, {e}, home)->how, Attribution::How::hook);
    e.source = ToolEvent::Source::history;
    EXPECT_EQ(Activity::attribute(web, {e}, home)->how, Attribution::How::history);
}

TEST(ProcessWords, ToolsAndKeywords) {
    // The entry is left empty, so the path alone decides in the first checks.
    ProcessEntry entry;
    EXPECT_TRUE(Activity::looksLikeTool(entry, "/usr/bin/redis-server"));
    EXPECT_TRUE(Activity::looksLikeTool(entry, "/home/dev/.cargo/bin/cargo"));
    // The folders of the system's own daemons and of snaps are ruled out, while /usr/bin above is
    // not.
    for (std::string system : {"/usr/lib/systemd/systemd", "/usr/libexec/gvfsd", "/usr/sbin/cron", "/sbin/agetty",
                               "/snap/firefox/123/firefox"})
        EXPECT_FALSE(Activity::looksLikeTool(entry, system)) << system;
    entry.command = "/usr/sbin/sshd -D";
    EXPECT_FALSE(Activity::looksLikeTool(entry, std::nullopt)); // the command line stands in

    // The script adds its name without folder and extension. The option and its value add nothing.
    entry.command = "node /srv/app/worker.js --port 3000";
    EXPECT_EQ(Activity::processKeywords(entry, "node"), (std::vector<std::string>{"node", "worker"}));
    // Neither the shell nor `index` says which program this is, so no keyword is left.
    entry.command = "sh ./index.sh";
    EXPECT_TRUE(Activity::processKeywords(entry, "sh").empty());
    entry.command = "python3 -u main.py";
    EXPECT_EQ(Activity::processKeywords(entry, "python3"), (std::vector<std::string>{"python3"}));
    // A name with a hyphen also gives a form with a blank, which is matched against the text of a
    // segment and not against single words. The address adds nothing.
    entry.command = "redis-server *:6379";
    EXPECT_EQ(Activity::processKeywords(entry, "redis-server"),
              (std::vector<std::string>{"redis-server", "redis server"}));
}

} // namespace
