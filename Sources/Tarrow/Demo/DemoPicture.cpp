/*
 * Builds the made-up computer from fixed tables: processes, sessions, containers and virtual
 * machines, tool calls, volumes and plug-in versions. Ages in the tables are seconds, subtracted
 * from the `now` that the caller passes in, so one load is consistent throughout. The tables refer
 * to each other by session id, process number and project name, and related rows also share their
 * times. Process 101001, for example, is the process of session s1 and the parent of its dev
 * server. `picture` gathers the main tables, while the other public functions are called
 * separately, so an id or time changed in one table has to be changed in the others too.
 */
#include "Demo/DemoPicture.h"

#include <map>
#include <utility>

namespace DemoData {

namespace {

// The tables give memory in mebibytes; the structures built from them take the product with this,
// in bytes.
constexpr int64_t mebibyte = 1'048'576;
// The command of the five processes whose numbers `liveSessions` repeats, one for each session
// there.
constexpr const char* claudeCode = "claude";
// Four of the sessions run in the Claude desktop app, so that the demo shows what it adds
// (its session records and titles, "Open Claude"); the fifth in a terminal.
constexpr const char* desktopEntry = "claude-desktop";
// Also the value `liveSessions` tests to decide whether a session gets a name and a bridge id or a
// desktop id.
constexpr const char* cliEntry = "cli";
// The virtual machine the field-app session started, as VirtualBox knows it.
constexpr const char* windowsVMId = "4c1f3e2a-7b9d-4e61-a2c8-5f0d9e3b7a14";

// Makes one process row. Memory is multiplied in 64 bits, which the larger rows need: the virtual
// machine's 8400 mebibytes are 8,808,038,400 bytes, more than 32 bits can hold.
ProcessEntry process(int32_t number, int32_t parent, double cpu, int64_t mebibytes, Instant started,
                     std::string command, int32_t uid) {
    // Numbers from the tables go through `pid`, for the parent as well, so that children still
    // point at their parent's converted number. Parent 1 is kept as it is, because it means the
    // system's first process and not a row of the table.
    return ProcessEntry{pid(number),       parent == 1 ? 1 : pid(parent), uid, cpu, mebibytes * mebibyte, started,
                        std::move(command)};
}

// The parent column puts the dev server and the browser helper below session s1 and the test run
// below s2. The web server on port 8080 has parent 1, so the process tree ties it to no session;
// what links it to s9 is the recorded call c3, which starts two seconds before it (21602 against
// 21600).
std::vector<ProcessEntry> processes(Instant now, int32_t uid) {
    // An absolute path, while call c3 names the same folder as `build`, relative to its working
    // directory in docs-site.
    const std::string docsBuild = projectFolder("docs-site") + "/build";
    return {
        process(101001, 1, 6.2, 690, now - 10800, claudeCode, uid),
        process(101101, 101001, 2.1, 214, now - 3000, "/usr/bin/node node_modules/.bin/vite --port 5173", uid),
        process(101102, 101001, 0.2, 96, now - 10800,
                std::string("/usr/bin/node ") + home + "/.npm/_npx/playwright-mcp/index.js", uid),
        process(101002, 1, 4.8, 612, now - 7200, claudeCode, uid),
        process(101201, 101002, 38.0, 180, now - 40, "/usr/bin/python3 -m pytest tests/test_limits.py", uid),
        process(101003, 1, 0.3, 540, now - 18000, claudeCode, uid),
        process(101004, 1, 0.1, 470, now - 32400, claudeCode, uid),
        process(101005, 1, 0.4, 455, now - 1500, claudeCode, uid),
        process(100900, 1, 3.1, 1450, now - 32400, "/usr/share/code/code", uid),
        process(101301, 1, 0.0, 22, now - 21600, "/usr/bin/python3 -m http.server 8080 --directory " + docsBuild, uid),
        process(104001, 1, 2.4, 610, now - 14400,
                std::string(home) + "/.vscode/extensions/openai.chatgpt-linux-x64/bin/linux-x86_64/codex app-server",
                uid),
        process(104002, 1, 0.6, 180, now - 4800, "/usr/local/bin/codex", uid),
        process(102001, 1, 9.5, 8400, now - 4200,
                std::string("/usr/lib/virtualbox/VBoxHeadless --comment Windows 11 --startvm ") + windowsVMId +
                    " --vrde config",
                uid),
        process(
            103001, 1, 22.0, 1900, now - 21600,
            "/usr/lib/jvm/java-17-openjdk-amd64/bin/java -Xmx2g org.gradle.launcher.daemon.bootstrap.GradleDaemon 8.10",
            uid),
        process(103002, 1, 14.0, 2600, now - 28800, "/usr/lib/firefox-esr/firefox-esr", uid),
        process(103003, 1, 11.0, 380, now - 108000, "/usr/bin/gnome-shell", uid),
        process(103004, 1, 7.0, 1200, now - 14400, "/usr/lib/thunderbird/thunderbird", uid),
        process(103005, 1, 3.0, 640, now - 32400, "/usr/lib/slack/slack", uid),
        process(103006, 1, 2.2, 160, now - 108000, "/usr/libexec/tracker-miner-fs-3", uid),
    };
}

// Process numbers and start ages repeat those of the `claude` rows in `processes`: s1, for
// example, is 101001 and 10800 seconds old in both. Keep the two tables in step.
std::vector<LiveSession> liveSessions(Instant now) {
    struct Row {
        const char* id;
        int32_t number;
        const char* project;
        const char* status;
        const char* entrypoint;
        double started;
        double quiet;
    };
    // The last column is how long ago the session was last updated. It is 0 for the busy sessions,
    // and for the idle ones it equals the start age of their call in `latestCalls`, such as 240
    // for s3.
    const Row rows[] = {
        {"s1", 101001, "storefront", "busy", desktopEntry, 10800, 0},
        {"s2", 101002, "payments-api", "busy", desktopEntry, 7200, 0},
        {"s3", 101003, "field-app", "idle", desktopEntry, 18000, 240},
        {"s4", 101004, "docs-site", "idle", desktopEntry, 32400, 10800},
        {"s5", 101005, "data-pipeline", "idle", cliEntry, 1500, 90},
    };
    std::vector<LiveSession> sessions;
    for (const Row& row : rows) {
        LiveSession session;
        session.pid = pid(row.number);
        session.sessionId = row.id;
        session.cwd = projectFolder(row.project);
        session.status = row.status;
        session.entrypoint = row.entrypoint;
        // The terminal session carries its own name, the same as the title of its record. The
        // others get the id of their desktop record instead, so s1 has `local_s1`, which is also
        // the `desktopId` that `sessionRecords` builds.
        if (session.entrypoint == cliEntry) {
            session.name = "Import pipeline fixes";
            session.bridgeSessionId = "session_demo";
        } else {
            session.hostSessionId = "local_" + session.sessionId;
        }
        session.startedAt = now - row.started;
        session.updatedAt = now - row.quiet;
        session.statusSince = now - row.quiet;
        sessions.push_back(std::move(session));
    }
    return sessions;
}

// Records for the five live sessions and for two that no longer run, s9 and s10. The desktop
// records come first, in the order of the title map, then the two terminal ones, which have no
// desktop id.
std::vector<SessionRecord> sessionRecords(Instant now) {
    const std::map<std::string, std::string> projects = {{"s1", "storefront"},    {"s2", "payments-api"},
                                                         {"s3", "field-app"},     {"s4", "docs-site"},
                                                         {"s5", "data-pipeline"}, {"s9", "docs-site"}};
    const std::map<std::string, std::string> titles = {{"s1", "Checkout redesign"},
                                                       {"s2", "API rate limiting"},
                                                       {"s3", "Windows build check"},
                                                       {"s4", "Release notes draft"},
                                                       {"s9", "Docs preview"}};
    std::vector<SessionRecord> records;
    for (const auto& [id, title] : titles) {
        auto project = projects.find(id);
        // A title without an entry in `projects` would get the folder `demo` rather than fail. The
        // ended session s9 was last active five hours ago (18000 seconds); the other records made
        // here count as active now.
        records.push_back(SessionRecord{.id = id,
                                        .desktopId = "local_" + id,
                                        .title = title,
                                        .cwd = projectFolder(project != projects.end() ? project->second : "demo"),
                                        .model = opus,
                                        .lastActivity = id == "s9" ? now - 18000 : now,
                                        .entrypoint = desktopEntry});
    }
    const std::string pipeline = projectFolder("data-pipeline");
    records.push_back(SessionRecord{.id = "s5",
                                    .title = "Import pipeline fixes",
                                    .cwd = pipeline,
                                    .model = sonnet,
                                    .lastActivity = now,
                                    .entrypoint = cliEntry});
    // An ended terminal session, last active two hours ago, with no row in `liveSessions`.
    records.push_back(SessionRecord{.id = "s10",
                                    .title = "Fix flaky schema migration test",
                                    .cwd = pipeline,
                                    .model = sonnet,
                                    .lastActivity = now - 7200,
                                    .entrypoint = cliEntry});
    return records;
}

// Turns a table of containers and virtual machines into a scan dated `now`. Start ages fall within
// the calls in `recordedCommands` that started them: the storefront containers are 3000 seconds
// old and `docker compose up` ran from 3020 to 2995 seconds ago. In the same way v1 (4200) lies
// within `vagrant up` and dc1 (1200) within `devcontainer up`.
EnvironmentScan environmentScan(Instant now) {
    struct Row {
        const char* id;
        Resource::Kind kind;
        const char* name;
        const char* detail;
        const char* provider;
        std::optional<std::string> group;
        int64_t mebibytes;
        double cpu;
        double started;
        std::vector<std::string> ports;
        std::optional<int32_t> pid;
        std::vector<std::string> keywords;
    };
    using Kind = Resource::Kind;
    // The row for v1 repeats the process number, memory, processor load and age of the VirtualBox
    // process in `processes`, so both views of the machine show the same figures. The three
    // storefront containers share a group; the other rows have none.
    const std::vector<Row> rows = {
        {"d1",
         Kind::container,
         "storefront-db-1",
         "postgres:16",
         "Docker",
         "storefront",
         182,
         0.6,
         3000,
         {"5432"},
         std::nullopt,
         {"docker", "compose", "storefront"}},
        {"d2",
         Kind::container,
         "storefront-cache-1",
         "redis:7",
         "Docker",
         "storefront",
         24,
         0.2,
         3000,
         {},
         std::nullopt,
         {"docker", "compose", "storefront"}},
        {"d3",
         Kind::container,
         "storefront-api-1",
         "storefront/api:dev",
         "Docker",
         "storefront",
         310,
         1.4,
         3000,
         {"8000"},
         std::nullopt,
         {"docker", "compose", "storefront"}},
        {"d4",
         Kind::container,
         "billing-webhooks-mock",
         "stoplight/prism:5",
         "Docker",
         std::nullopt,
         96,
         0.3,
         2100,
         {"4010"},
         std::nullopt,
         {"docker", "billing-webhooks-mock"}},
        {"v1",
         Kind::vm,
         "Windows 11",
         "VirtualBox",
         "VirtualBox",
         std::nullopt,
         8400,
         9.5,
         4200,
         {},
         pid(102001),
         {"vboxmanage", "virtualbox", "vagrant", "Windows 11"}},
        {"dc1",
         Kind::container,
         "data-pipeline",
         "devcontainers/python:3.12",
         "Docker",
         std::nullopt,
         640,
         3.1,
         1200,
         {},
         std::nullopt,
         {"docker", "devcontainer", "data-pipeline"}},
        {"v2",
         Kind::vm,
         "Docker Desktop VM",
         "Linux · Docker’s containers",
         "Docker Desktop",
         std::nullopt,
         2100,
         2.0,
         32400,
         {},
         std::nullopt,
         {}},
    };
    EnvironmentScan scan;
    scan.date = now;
    for (const Row& row : rows) {
        // The stop command is the `true` program, which does nothing and reports success, so
        // running it would leave this computer's own containers and machines alone.
        Resource resource{.id = row.id,
                          .kind = row.kind,
                          .name = row.name,
                          .detail = row.detail,
                          .provider = row.provider,
                          .group = row.group,
                          .state = "running",
                          .memory = row.mebibytes * mebibyte,
                          .cpu = row.cpu,
                          .started = now - row.started,
                          .ports = row.ports,
                          .pid = row.pid,
                          .stop = std::vector<std::string>{"true"},
                          .keywords = row.keywords};
        // This row gets its extra fields here because the table has no columns for them. The
        // folder is the one session s5 works in.
        if (resource.id == "dc1") {
            resource.cores = 8;
            DevContainer devContainer;
            devContainer.tool = "Dev container";
            devContainer.name = "data-pipeline";
            devContainer.folder = projectFolder("data-pipeline");
            resource.devContainer = devContainer;
        }
        if (resource.id == "v2") resource.stop.reset(); // Docker Desktop runs its VM itself
        scan.resources.push_back(std::move(resource));
    }
    // The figures 5 and 1 equal the number of rows whose provider is Docker (d1 to d4 and dc1) and
    // VirtualBox (v1). Adding or removing a row means changing them here.
    scan.providers = {Provider{"Docker", true, true, 5, std::nullopt},
                      Provider{"VirtualBox", true, true, 1, std::nullopt}};
    return scan;
}

// Shared by the three tables of tool calls. An event without an end is still running. Background
// flag, working directory and file path are left for the caller to set where its table has them.
ToolEvent hookEvent(std::string id, std::string sessionId, std::string tool, std::string summary, Instant start,
                    std::optional<Instant> end) {
    ToolEvent event;
    event.id = std::move(id);
    event.sessionId = std::move(sessionId);
    event.tool = std::move(tool);
    event.summary = std::move(summary);
    event.start = start;
    event.end = end;
    event.source = ToolEvent::Source::hook;
    return event;
}

// The calls that started the containers, the virtual machine and the web server. Their summaries
// and times are what match them to the rows in `environmentScan` and `processes`, so an age
// changed there has to stay within the call's start and end here.
std::vector<ToolEvent> recordedCommands(Instant now) {
    struct Row {
        const char* id;
        const char* session;
        const char* summary;
        double start;
        std::optional<double> end;
        const char* project;
    };
    const Row rows[] = {
        {"c1", "s1", "docker compose up -d", 3020, 2995, "storefront"},
        {"c2", "s3", "vagrant up", 4210, 4180, "field-app"},
        {"c4", "s5", "devcontainer up --workspace-folder .", 1215, 1175, "data-pipeline"},
        {"c3", "s9", "python3 -m http.server 8080 --directory build", 21602, std::nullopt, "docs-site"},
    };
    std::vector<ToolEvent> commands;
    for (const Row& row : rows) {
        ToolEvent event = hookEvent(row.id, row.session, "Bash", row.summary, now - row.start,
                                    row.end ? std::optional<Instant>(now - *row.end) : std::nullopt);
        // In this table a missing end means a command left running in the background, which is the
        // case for c3. `timeline` cannot use this rule and has a column of its own.
        event.isBackground = !row.end;
        event.cwd = projectFolder(row.project);
        commands.push_back(std::move(event));
    }
    return commands;
}

// One call for each live session, keyed by session id. `emplace` keeps the first entry for a key,
// so a second row for the same session would be dropped without notice.
std::unordered_map<std::string, ToolEvent> latestCalls(Instant now) {
    struct Row {
        const char* session;
        const char* id;
        const char* tool;
        const char* summary;
        double start;
        std::optional<double> end;
    };
    // The busy sessions s1 and s2 have a call still running, the idle ones a finished call. The
    // test run of s2 started 40 seconds ago, like its process 101201, and the call of s1 is the
    // last one in `timeline`.
    const Row rows[] = {
        {"s1", "ls1", "Bash", "npm run test -- checkout", 12, std::nullopt},
        {"s2", "ls2", "Bash", "python3 -m pytest tests/test_limits.py", 40, std::nullopt},
        {"s3", "ls3", "Bash", "VBoxManage guestcontrol \"Windows 11\" run -- dotnet build", 240, 238},
        {"s4", "ls4", "Edit", "~/Code/docs-site/content/releases/2-4.md", 10800, 10798},
        {"s5", "ls5", "Read", "~/Code/data-pipeline/import/schema.sql", 90, 88},
    };
    std::unordered_map<std::string, ToolEvent> calls;
    for (const Row& row : rows)
        calls.emplace(row.session, hookEvent(row.id, row.session, row.tool, row.summary, now - row.start,
                                             row.end ? std::optional<Instant>(now - *row.end) : std::nullopt));
    return calls;
}

} // namespace

// Sessions, calls, records and files all get their paths from here, so equal project names give
// equal folders.
std::string projectFolder(const std::string& project) { return std::string(home) + "/Code/" + project; }

Picture picture(Instant now, int32_t uid) {
    Picture picture;
    picture.entries = processes(now, uid);
    // Built from `entries`, so the processes have to be filled in first.
    picture.table = ProcessTable(now, picture.entries);
    picture.live = liveSessions(now);
    picture.records = sessionRecords(now);
    picture.environments = environmentScan(now);
    picture.commands = recordedCommands(now);
    picture.lastEvents = latestCalls(now);
    // Sessions s4 and s5 have no entry, so a reader of this map has to cope with a missing id.
    picture.models = {{"s1", opus}, {"s2", opus}, {"s3", sonnet}};
    return picture;
}

// The activity builder's view of the computer. Both lookups answer none for every process, because
// a made-up number could belong to a real process here, whose paths must not get into the demo.
// The memory is 48 GiB (48 × 1,073,741,824 bytes).
Activity::Host host(int32_t uid) {
    return Activity::Host{.pid = 0,
                          .uid = uid,
                          .home = home,
                          .physicalMemory = 51'539'607'552,
                          .executablePath = [](int32_t) { return std::optional<std::string>(); },
                          .workingDirectory = [](int32_t) { return std::optional<std::string>(); }};
}

// Two writers follow the version passed in, while s4 keeps a fixed 0.2.2, so the list shows
// sessions on different versions. The writer s5 has no title and gives its folder instead.
std::vector<PluginWriters::Writer> pluginWriters(Instant now, const std::string& currentVersion) {
    return {
        PluginWriters::Writer{"s1", "Checkout redesign", std::nullopt, currentVersion, now, std::nullopt},
        PluginWriters::Writer{"s5", std::nullopt, projectFolder("data-pipeline"), currentVersion, now, std::nullopt},
        PluginWriters::Writer{"s4", "Release notes draft", std::nullopt, "0.2.2", now, std::nullopt},
    };
}

// The older version dates from ten days ago (864000 seconds), the current one from four hours ago.
std::vector<ConnectorInstaller::CachedVersion> connectorHistory(Instant now, const std::string& currentVersion) {
    return {{"0.2.5", now - 864000}, {currentVersion, now - 14400}};
}

// Lists volumes of several kinds: in use by a running container, used by a stopped one, linked to
// a session's command, and with no known user. The small functions below turn ages into times and
// build the labels.
Volumes::Scan volumes(Instant now) {
    const std::string postgres = "postgres:16-alpine";
    // `finished` is none for a running container. The stopped database container started 781200
    // and ended 777600 seconds ago, so it ran for one hour, nine days back.
    auto user = [&](std::string id, std::string name, bool running, double started, std::optional<double> finished) {
        return ContainerVolume::User{std::move(id), std::move(name),
                                     postgres,      running,
                                     now - started, finished ? std::optional<Instant>(now - *finished) : std::nullopt};
    };
    // The labels Docker Compose puts on the volumes it creates, naming the project and the
    // volume's name within it.
    auto compose = [](const char* project, const char* volume) {
        return Environments::Labels{{"com.docker.compose.project", project}, {"com.docker.compose.volume", volume}};
    };
    const Environments::Labels anonymous = {{"com.docker.volume.anonymous", ""}};
    // Eight copies of an eight-digit piece give 64 hexadecimal digits, the length of the names
    // Docker generates for anonymous volumes.
    auto repeated = [](const std::string& piece) {
        std::string name;
        for (int i = 0; i < 8; ++i) name += piece;
        return name;
    };
    auto volume = [&](std::string name, double created, int64_t size, Environments::Labels labels) {
        ContainerVolume v;
        v.name = std::move(name);
        v.created = now - created;
        v.size = size;
        v.labels = std::move(labels);
        return v;
    };
    // The order matters: the steps below add users, a link and a last use by position, so a row
    // inserted above them would move those details to the wrong volume.
    std::vector<ContainerVolume> list = {
        volume("storefront_pgdata", 3024000, 6'800'000'000, compose("storefront", "pgdata")),
        volume("storefront_redis", 3024000, 40'000'000, compose("storefront", "redis")),
        volume("payments-api_mssql", 5184000, 2'400'000'000, compose("payments-api", "mssql")),
        volume("field-app-gradle-cache", 3456000, 3'100'000'000, {}),
        volume("ci-test-target-4f2a", 172800, 1'800'000'000, {}),
        volume("ci-test-target-9b71", 259200, 1'700'000'000, {}),
        volume(repeated("8e3fa1c2"), 1728000, 900'000'000, anonymous),
        volume(repeated("1d4b7a90"), 3888000, 800'000, anonymous),
    };
    list[0].users = {user("c-storefront-db-1", "storefront-db-1", true, 3600, std::nullopt)};
    list[1].users = {user("c-storefront-cache-1", "storefront-cache-1", true, 3600, std::nullopt)};
    list[2].users = {user("c-payments-api-mssql-1", "payments-api-mssql-1", false, 781200, 777600)};
    // The linked command has the same age as the volume, 172800 seconds or two days, as the run
    // that created it.
    list[4].link =
        Attribution{"s3", Attribution::How::hook, true, "docker run -v ci-test-target-4f2a:/target …", now - 172800};
    // Half an hour after the volume was created: 259200 − 257400 = 1800 seconds.
    list[5].lastSeenInUse = now - 257400;
    // The made-up engine listed its volumes and their containers: the list is complete and
    // unused volumes may be chosen.
    return Volumes::Scan{
        .volumes = std::move(list), .note = std::nullopt, .date = now, .listed = true, .usersKnown = true};
}

// The calls of session s1, oldest first. Some repeat other tables and have to agree with them: t1
// is call c1, t2 started together with the dev server process 3000 seconds ago, and t9 is the call
// `latestCalls` gives for s1.
std::vector<ToolEvent> timeline(Instant now) {
    struct Row {
        const char* id;
        const char* tool;
        const char* summary;
        double start;
        std::optional<double> end;
        bool background;
        std::optional<std::string> file; // below the storefront project
    };
    const Row rows[] = {
        {"t1", "Bash", "docker compose up -d", 3020, 2995, false, std::nullopt},
        {"t2", "Bash", "npx vite --port 5173", 3000, std::nullopt, true, std::nullopt},
        {"t3", "Read", "~/Code/storefront/src/cart/Checkout.tsx", 1800, 1799, false, "src/cart/Checkout.tsx"},
        {"t4", "Edit", "~/Code/storefront/src/cart/Checkout.tsx", 1680, 1679, false, "src/cart/Checkout.tsx"},
        {"t5", "Edit", "~/Code/storefront/src/cart/Summary.tsx", 1200, 1199, false, "src/cart/Summary.tsx"},
        {"t6", "Agent", "Explore: find every place prices are rounded", 900, 840, false, std::nullopt},
        {"t7", "Bash", "npm run test -- checkout", 360, 339, false, std::nullopt},
        {"t8", "Edit", "~/Code/storefront/tests/checkout.test.ts", 180, 179, false, "tests/checkout.test.ts"},
        {"t9", "Bash", "npm run test -- checkout", 12, std::nullopt, false, std::nullopt},
    };
    std::vector<ToolEvent> events;
    for (const Row& row : rows) {
        ToolEvent event = hookEvent(row.id, "s1", row.tool, row.summary, now - row.start,
                                    row.end ? std::optional<Instant>(now - *row.end) : std::nullopt);
        // Taken from the table and not from a missing end: t2 and t9 are both still running, but
        // t2 alone runs in the background.
        event.isBackground = row.background;
        // The summary shortens the home folder to `~`; the event's path is the full one.
        if (row.file) event.filePath = projectFolder("storefront") + "/" + *row.file;
        events.push_back(std::move(event));
    }
    return events;
}

} // namespace DemoData
