#include "Environments/DockerProvider.h"

#include "Platform/Files.h"
#include "TestSupport/FakeTools.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/TempDir.h"
#include "Setup/ContainerHook.h"
#include "Support/Text.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

const std::string db = "3f1c2a9b8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f1a";
const std::string web = "7b2e4d6f8a0c1e3b5d7f9a1c3e5b7d9f1a3c5e7b9d1f3a5c7e9b1d3f5a7c9e1b";
const std::string dev = "c0ffee00112233445566778899aabbccddeeff00112233445566778899aabbcc";

const std::string listCall = "ps --no-trunc --format {{json .}}";
const std::string infoCall = "info --format {{.NCPU}}";
const std::string statsCall = "stats --no-stream --no-trunc --format {{json .}}";
const std::string inspectCall = "inspect --format {{json .}}";

std::string fixture(const std::string& name) { return fixturePath("environments/" + name); }
std::string read(const std::string& name) { return Files::read(fixture(name)).value_or(""); }

const Instant fixtureNow = *Environments::rfc3339("2024-03-05T11:05:30Z");

Environments::DevPodWorkspaces noWorkspaces() { return {}; }

// The facts of the fixtures: statistics, inspection, 8 engine CPUs.
Environments::DockerFacts fixtureFacts() {
    return {Environments::parseDockerStats(read("docker-stats.jsonl")),
            Environments::parseDockerInspect(read("docker-inspect.jsonl")), 8, noWorkspaces};
}

nlohmann::json listing(const std::string& id, const std::string& labels, const std::string& status = "Up 2 hours") {
    return {{"ID", id},         {"Names", "box"},   {"Image", "ubuntu:24.04"},
            {"Labels", labels}, {"Status", status}, {"CreatedAt", "2024-03-06 09:00:00 +0000 UTC"},
            {"Ports", ""}};
}

nlohmann::json inspection(const std::string& id, const std::string& started, const nlohmann::json& labels) {
    return {{"Id", id}, {"State", {{"Status", "running"}, {"StartedAt", started}}}, {"Config", {{"Labels", labels}}}};
}

// A container of an earlier scan with its figures.
Resource measured(const std::string& provider, const std::string& id, std::optional<double> cpu,
                  std::optional<int64_t> memory) {
    Resource resource;
    resource.id = "docker:" + id;
    resource.provider = provider;
    resource.cpu = cpu;
    resource.memory = memory;
    return resource;
}

std::string lines(const std::vector<nlohmann::json>& objects) {
    std::string text;
    for (const auto& object : objects) text += object.dump() + "\n";
    return text;
}

// A stand-in `docker` answering each command from a file (or a shell snippet) and logging
// its calls. `inspect` answers only for the IDs it is asked about.
class FakeDocker {
public:
    // `firstSeenFile`, in the fake's folder: where the provider keeps the dev containers'
    // folders as first seen (none: in memory).
    explicit FakeDocker(const std::string& firstSeenFile = {})
        : tools_(dir_),
          provider_(tools_.runner(), dir_ / "no-docker-desktop", Environments::EngineChecks::none().docker,
                    firstSeenFile.empty() ? std::string() : dir_ / firstSeenFile) {
        answers_["ps"] = "cat '" + fixture("docker-ps.jsonl") + "'";
        answers_["info"] = "echo 8";
        answers_["stats"] = "cat '" + fixture("docker-stats.jsonl") + "'";
        answers_["inspect"] = "shift 3; for id in \"$@\"; do grep \"\\\"Id\\\":\\\"$id\\\"\" '" +
                              fixture("docker-inspect.jsonl") + "'; done";
        answers_["top"] = "cat '" + fixture("docker-top.txt") + "'";
        install();
    }

    void answer(const std::string& command, const std::string& body) {
        answers_[command] = body;
        install();
    }
    // The command prints these lines.
    void print(const std::string& command, const std::vector<nlohmann::json>& objects) {
        answer(command, "cat '" + dir_.write(command + ".jsonl", lines(objects)) + "'");
    }

    std::vector<std::string> calls() const { return tools_.calls("docker"); }
    FakeTools& tools() { return tools_; }
    size_t callsOf(const std::string& command) const {
        auto all = calls();
        return std::count_if(all.begin(), all.end(),
                             [&](const std::string& call) { return call.rfind(command, 0) == 0; });
    }
    const TempDir& dir() const { return dir_; }
    Environments::DockerProvider& provider() { return provider_; }

    Environments::ProviderResult run(bool withStats, const std::optional<EnvironmentScan>& previous = std::nullopt,
                                     Instant now = fixtureNow) {
        return provider_.list(withStats, previous, now);
    }

private:
    void install() {
        std::string body = "case \"$1\" in\n";
        for (const auto& [command, answer] : answers_) body += command + ") " + answer + " ;;\n";
        body += "*) exit 64 ;;\nesac\n";
        tools_.add("docker", body);
    }

    TempDir dir_;
    FakeTools tools_;
    Environments::DockerProvider provider_;
    std::map<std::string, std::string> answers_;
};

} // namespace

// The readers of Docker's outputs

TEST(DockerParsers, ContainersWithInspectionStatisticsAndEngine) {
    auto [resources, row] = Environments::parseDocker(read("docker-ps.jsonl"), fixtureFacts());
    EXPECT_EQ(row, (Provider{"Docker", true, true, 3, std::nullopt}));
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(resources[0].id, "docker:" + db);
    EXPECT_EQ(resources[1].id, "docker:" + web);
    EXPECT_EQ(resources[2].id, "docker:" + dev);

    const Resource& postgres = resources[0];
    EXPECT_EQ(postgres.kind, Resource::Kind::container);
    EXPECT_EQ(postgres.name, "shop-db-1");
    EXPECT_EQ(postgres.detail, "library/postgres:16");
    EXPECT_EQ(postgres.provider, "Docker");
    EXPECT_EQ(postgres.group, "shop");
    EXPECT_EQ(postgres.state, "Up 2 hours");
    EXPECT_EQ(postgres.cpu, 150.0);
    EXPECT_EQ(postgres.memory, 512 * 1048576);
    EXPECT_EQ(postgres.cores, 8);
    EXPECT_EQ(postgres.ports, std::vector<std::string>{"5432"});
    EXPECT_EQ(postgres.pid, std::nullopt);
    EXPECT_EQ(postgres.stop, (std::vector<std::string>{"docker", "stop", db}));
    EXPECT_EQ(postgres.keywords,
              (std::vector<std::string>{"docker", "compose", "supabase", "devcontainer", "kind", "minikube", "tilt",
                                        "act", "localstack", "shop-db-1", "shop"}));
    ASSERT_TRUE(postgres.started);
    EXPECT_NEAR(postgres.started->seconds, Environments::rfc3339("2024-03-05T09:11:13.123Z")->seconds, 1e-6);
    EXPECT_FALSE(postgres.devContainer);
    EXPECT_FALSE(postgres.context);

    const Resource& nginx = resources[1];
    EXPECT_EQ(nginx.group, std::nullopt); // labels null
    EXPECT_EQ(nginx.detail, "nginx:1.27");
    EXPECT_EQ(nginx.state, "Up 5 minutes (healthy)");
    EXPECT_EQ(nginx.ports, std::vector<std::string>{"8080"});
    EXPECT_NEAR(*nginx.cpu, 0.05, 1e-9);
    EXPECT_EQ(nginx.started, Environments::rfc3339("2024-03-05T11:00:01Z"));

    // A statistics line with unreadable figures gives 0 and what the size parser makes of it.
    const Resource& box = resources[2];
    EXPECT_EQ(box.cpu, 0.0);
    EXPECT_EQ(box.memory, 0);
    ASSERT_TRUE(box.devContainer);
    EXPECT_EQ(*box.devContainer, DevContainer("Dev container", "proj", "/home/me/proj"));
    EXPECT_EQ(box.name, "proj");
    EXPECT_EQ(box.keywords.back(), "proj");
    EXPECT_EQ(box.keywords[box.keywords.size() - 2], "devpod");
    EXPECT_NE(std::find(box.keywords.begin(), box.keywords.end(), "eager_turing"), box.keywords.end());
}

TEST(DockerParsers, WithoutAnInspectionTheListingServes) {
    Environments::DockerFacts facts;
    facts.devPodWorkspaces = noWorkspaces;
    auto [resources, row] = Environments::parseDocker(lines({{{"ID", db}},
                                                             {{"ID", web}, {"State", "paused"}, {"Image", 5}},
                                                             listing(dev, "a=1,com.docker.compose.project=shop")}),
                                                      facts);
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(resources[0].name, db.substr(0, 12));
    EXPECT_EQ(resources[0].detail, "");
    EXPECT_EQ(resources[0].state, "running");
    EXPECT_EQ(resources[0].started, std::nullopt);
    EXPECT_EQ(resources[0].cpu, std::nullopt);
    EXPECT_EQ(resources[0].memory, std::nullopt);
    EXPECT_EQ(resources[0].cores, std::nullopt);
    EXPECT_EQ(resources[1].state, "paused");
    EXPECT_EQ(resources[1].detail, "");    // a key whose value is not text counts as missing
    EXPECT_EQ(resources[2].group, "shop"); // from the one-line label text
    EXPECT_EQ(resources[2].started, Environments::dockerDate("2024-03-06 09:00:00 +0000 UTC"));

    // Lines that are no JSON object, or have no ID, give nothing.
    std::tie(resources, row) = Environments::parseDocker("not json\n{\"Names\":\"no id\"}\n[1,2]\n", facts);
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(row, (Provider{"Docker", true, true, 0, std::nullopt}));
}

TEST(DockerParsers, LabelsWithCommasAndEqualsComeWholeFromTheInspection) {
    // The one-line text would cut the folder at its comma and read a compose group out of
    // another label's value.
    const std::string text = "devcontainer.local_folder=/home/me/dev,comma,note=x,com.docker.compose.project=forged";
    Environments::DockerFacts facts;
    facts.devPodWorkspaces = noWorkspaces;
    facts.inspections =
        Environments::parseDockerInspect(lines({inspection(dev, "2024-03-05T11:04:30Z",
                                                           {{"devcontainer.local_folder", "/home/me/dev,comma"},
                                                            {"note", "x,com.docker.compose.project=forged"},
                                                            {"equation", "a=b=c"}})}));
    EXPECT_EQ(facts.inspections.at(dev).labels.at("equation"), "a=b=c");

    auto [resources, row] = Environments::parseDocker(lines({listing(dev, text)}), facts);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].group, std::nullopt);
    ASSERT_TRUE(resources[0].devContainer);
    EXPECT_EQ(resources[0].devContainer->folder, "/home/me/dev,comma");
    EXPECT_EQ(resources[0].name, "dev,comma");

    // The same container without its inspection: the text shows a value held a comma (a piece
    // without "="), so no pair of it gives a group or a dev container.
    facts.inspections.clear();
    std::tie(resources, row) = Environments::parseDocker(lines({listing(dev, text)}), facts);
    EXPECT_EQ(resources[0].devContainer, std::nullopt);
    EXPECT_EQ(resources[0].group, std::nullopt);
    EXPECT_EQ(resources[0].name, "box");
}

TEST(DockerParsers, OneLineLabelTextThatShowsACommaInAValue) {
    for (const auto& [text, ambiguous] : std::vector<std::pair<std::string, bool>>{
             {"", false},
             {"a=1,com.docker.compose.project=shop", false},
             {"com.docker.volume.anonymous=", false},
             {"folder=/home/me/dev,comma", true},
             {"note=x,com.docker.compose.project=forged,com.docker.compose.project=shop", true}})
        EXPECT_EQ(Environments::labelTextIsAmbiguous(text), ambiguous) << text;
}

TEST(DockerParsers, InspectLines) {
    auto inspections = Environments::parseDockerInspect(lines({inspection(db, "2024-03-05T09:11:13Z", nullptr),
                                                               inspection(web, "yesterday", {{"a", "1"}, {"n", 2}}),
                                                               {{"State", {{"StartedAt", "2024-03-05T09:11:13Z"}}}}}) +
                                                        "not json\n");
    ASSERT_EQ(inspections.size(), 2u); // the object without an Id is skipped
    EXPECT_EQ(inspections.at(db), (Environments::DockerInspection{Environments::rfc3339("2024-03-05T09:11:13Z"), {}}));
    // An unreadable start is none; labels that are not text are left out.
    EXPECT_EQ(inspections.at(web), (Environments::DockerInspection{std::nullopt, {{"a", "1"}}}));
}

TEST(DockerParsers, StatisticsAndCarriedFigures) {
    auto statistics = Environments::parseDockerStats(read("docker-stats.jsonl"));
    EXPECT_EQ(statistics.at(db), (std::pair<double, int64_t>{150.0, 512 * 1048576}));

    EnvironmentScan previous;
    Resource other = measured("Podman", dev, 99, std::nullopt); // same key, another product
    previous.resources = {measured("Docker", db, 12.5, 1000), measured("Docker", web, std::nullopt, std::nullopt),
                          other};
    auto carried = Environments::carriedStatistics(previous);
    EXPECT_EQ(carried.size(), 2u);
    EXPECT_EQ(carried.at(db), (std::pair<double, int64_t>{12.5, 1000}));
    EXPECT_EQ(carried.at(web), (std::pair<double, int64_t>{0, 0}));
    EXPECT_TRUE(Environments::carriedStatistics(std::nullopt).empty());
}

// The provider's commands, on a stand-in docker

TEST(DockerProvider, NoToolNoRow) {
    TempDir dir;
    FakeTools tools(dir);
    Environments::DockerProvider missing(tools.runner(), dir / "missing");
    auto [resources, row] = missing.list(true, std::nullopt, fixtureNow);
    EXPECT_TRUE(resources.empty());
    EXPECT_FALSE(row);

    Files::makeDirectories(dir / "docker-desktop");
    Environments::DockerProvider desktop(tools.runner(), dir / "docker-desktop");
    std::tie(resources, row) = desktop.list(true, std::nullopt, fixtureNow);
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(row, (Provider{"Docker", true, false, 0, "Command-line tool not found"}));
}

TEST(DockerProvider, FailingListingGivesTheFailureRowAndRunsNothingElse) {
    FakeDocker docker;
    docker.answer("ps", "echo 'Cannot connect to the Docker daemon at unix:///var/run/docker.sock.' >&2; exit 1");
    auto [resources, row] = docker.run(true);
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(row, (Provider{"Docker", true, false, 0, std::nullopt}));
    EXPECT_EQ(docker.calls(), std::vector<std::string>{listCall});

    // A socket this account may not use: the engine runs, and the row says why nothing shows.
    docker.answer("ps",
                  "echo 'permission denied while trying to connect to the docker API at "
                  "unix:///var/run/docker.sock' >&2; exit 1");
    std::tie(resources, row) = docker.run(true);
    EXPECT_EQ(row, (Provider{"Docker", true, false, 0,
                             "Docker is running but this account may not use it: add it to the docker group"}));
}

TEST(DockerProvider, RealClientWithoutAnEngine) {
    if (!CommandRunner::isExecutableFile("/usr/local/bin/docker") &&
        !CommandRunner::isExecutableFile("/usr/bin/docker"))
        GTEST_SKIP() << "no docker client here";
    ToolRunner tools({"/usr/local/bin", "/usr/bin"});
    ScopedEnvironment host("DOCKER_HOST", "unix:///nonexistent/docker.sock");
    Environments::DockerProvider provider(tools, "/nonexistent");
    auto [resources, row] = provider.list(true, std::nullopt, fixtureNow);
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(row, (Provider{"Docker", true, false, 0, std::nullopt}));
}

TEST(DockerProvider, EmptyListingRunsNeitherInspectTopNorStats) {
    FakeDocker docker;
    docker.answer("ps", "true");
    auto [resources, row] = docker.run(true);
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(row, (Provider{"Docker", true, true, 0, std::nullopt}));
    EXPECT_EQ(docker.callsOf("inspect"), 0u);
    EXPECT_EQ(docker.callsOf("top"), 0u);
    EXPECT_EQ(docker.callsOf("stats"), 0u); // asked for statistics, but nothing runs to measure
}

TEST(DockerProvider, OneScanInspectsEveryListedContainerAtOnce) {
    FakeDocker docker;
    auto [resources, row] = docker.run(true);
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(resources[0].cpu, 150.0);
    EXPECT_EQ(resources[0].cores, 8);
    EXPECT_EQ(resources[0].group, "shop");
    EXPECT_EQ(docker.calls(), (std::vector<std::string>{listCall, infoCall, statsCall,
                                                        inspectCall + " " + db + " " + web + " " + dev}));
    EXPECT_EQ(docker.callsOf("top"), 0u); // no hook in the dev container's folder

    // A container gone since the listing fails the inspect for itself alone.
    docker.answer("inspect", "grep '\"Id\":\"" + db + "\"' '" + fixture("docker-inspect.jsonl") +
                                 "'; echo 'Error: No such object: x' >&2; exit 1");
    std::tie(resources, row) = docker.run(false);
    EXPECT_NEAR(resources[0].started->seconds, Environments::rfc3339("2024-03-05T09:11:13.123Z")->seconds, 1e-6);
    EXPECT_EQ(resources[1].started, Environments::dockerDate("2024-03-05 11:00:00 +0000 UTC"));
}

TEST(DockerProvider, RestartRightAfterALearntStartIsSeen) {
    FakeDocker docker;
    docker.print("ps", {listing(db, "")});
    docker.print("inspect", {inspection(db, "2024-03-05T11:05:00Z", nullptr)});
    auto [resources, row] = docker.run(false, std::nullopt, fixtureNow);
    EXPECT_EQ(resources[0].started, Environments::rfc3339("2024-03-05T11:05:00Z"));

    // Restarted ten seconds later: the next scan asks again and shows the new start.
    docker.print("inspect", {inspection(db, "2024-03-05T11:05:10Z", nullptr)});
    std::tie(resources, row) = docker.run(false, std::nullopt, fixtureNow + 12);
    EXPECT_EQ(resources[0].started, Environments::rfc3339("2024-03-05T11:05:10Z"));
    EXPECT_EQ(docker.callsOf("inspect"), 2u);
}

TEST(DockerProvider, StatisticsOnlyWhenAskedElseCarriedOver) {
    FakeDocker docker;
    EnvironmentScan previous;
    previous.resources = {measured("Docker", db, 12.5, 1000)};

    auto [resources, row] = docker.run(false, previous);
    EXPECT_EQ(resources[0].cpu, 12.5);
    EXPECT_EQ(resources[1].cpu, std::nullopt);
    EXPECT_EQ(docker.callsOf("stats"), 0u);

    docker.answer("stats", "exit 1"); // failing statistics are replaced by the previous figures too
    std::tie(resources, row) = docker.run(true, previous);
    EXPECT_EQ(resources[0].cpu, 12.5);
    EXPECT_EQ(resources[0].memory, 1000);
    EXPECT_EQ(docker.callsOf("stats"), 1u);
}

TEST(DockerProvider, CountsClaudeCodeInDevContainersWithTheHook) {
    FakeDocker docker;
    std::string project = docker.dir() / "proj";
    Files::makeDirectories(project);
    ContainerHook::install(project);
    std::string other = docker.dir() / "other";
    Files::makeDirectories(other);
    docker.print("ps", {listing(dev, ""), listing(web, "")});
    docker.print("inspect", {inspection(dev, "2024-03-05T11:04:30Z", {{"devcontainer.local_folder", project}}),
                             inspection(web, "2024-03-05T11:00:01Z", {{"devcontainer.local_folder", other}})});

    auto [resources, row] = docker.run(false);
    ASSERT_EQ(resources.size(), 2u);
    ASSERT_TRUE(resources[0].devContainer);
    EXPECT_TRUE(resources[0].devContainer->hookInstalled);
    EXPECT_EQ(resources[0].devContainer->claudeProcesses, 2); // claude --resume and node …/claude-code/cli.js
    EXPECT_FALSE(resources[1].devContainer->hookInstalled);
    EXPECT_EQ(resources[1].devContainer->claudeProcesses, std::nullopt);
    EXPECT_EQ(docker.calls().back(), "top " + dev + " -eo pid,args");
    EXPECT_EQ(docker.callsOf("top"), 1u);

    docker.answer("top", "printf 'PID COMMAND\\n'");
    std::tie(resources, row) = docker.run(false);
    EXPECT_EQ(resources[0].devContainer->claudeProcesses, 0);
    docker.answer("top", "exit 1");
    std::tie(resources, row) = docker.run(false);
    EXPECT_EQ(resources[0].devContainer->claudeProcesses, std::nullopt);
}

// The dev-container hook goes only where the project folder was when first seen: a folder the
// container swaps for a link later keeps that real path, and no longer reads as reporting. So
// also when it is swapped while the app is closed: what was first seen is kept.
TEST(DockerProvider, ADevContainersFolderKeepsTheRealPathItWasFirstSeenAt) {
    for (bool restarts : {false, true}) {
        SCOPED_TRACE(restarts ? "swapped while the app was closed" : "swapped while it ran");
        FakeDocker docker(restarts ? "first-seen.json" : "");
        const std::string project = docker.dir() / "proj";
        const std::string other = docker.dir() / "other";
        Files::makeDirectories(project);
        Files::makeDirectories(other);
        ContainerHook::install(project);
        ContainerHook::install(other);
        docker.print("ps", {listing(dev, "")});
        docker.print("inspect", {inspection(dev, "2024-03-05T11:04:30Z", {{"devcontainer.local_folder", project}})});
        auto [resources, row] = docker.run(false);
        ASSERT_TRUE(resources.at(0).devContainer);
        const std::optional<std::string> seen = Files::realPath(project);
        EXPECT_EQ(resources[0].devContainer->realFolder, seen);
        EXPECT_TRUE(resources[0].devContainer->hookInstalled);

        ASSERT_EQ(::rename(project.c_str(), (docker.dir() / "proj-moved").c_str()), 0);
        ASSERT_EQ(::symlink(other.c_str(), project.c_str()), 0);
        if (restarts) {
            Environments::DockerProvider restarted(docker.tools().runner(), docker.dir() / "no-docker-desktop",
                                                   Environments::EngineChecks::none().docker,
                                                   docker.dir() / "first-seen.json");
            std::tie(resources, row) = restarted.list(false, std::nullopt, fixtureNow);
        } else {
            std::tie(resources, row) = docker.run(false);
        }
        EXPECT_EQ(resources.at(0).devContainer->realFolder, seen) << "as first seen";
        EXPECT_FALSE(resources[0].devContainer->hookInstalled) << "the other project's hook";
        EXPECT_THROW(ContainerHook::remove(project, resources[0].devContainer->realFolder), UserError);
        EXPECT_TRUE(ContainerHook::isInstalled(other)) << "the other project keeps its hook";
    }
}

TEST(DockerProvider, DevPodContainerTakesTheWorkspaceName) {
    FakeDocker docker;
    docker.print("ps", {listing(dev, "")});
    docker.print("inspect", {inspection(dev, "2024-03-05T11:04:30Z", {{"dev.containers.id", "default-pr-1a2b3"}})});
    docker.tools().add("devpod",
                       R"(echo '[{"id":"proj","uid":"default-pr-1a2b3","source":{"localFolder":"/home/me/proj"}}]')");
    auto [resources, row] = docker.run(false);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(*resources[0].devContainer, DevContainer("DevPod", "proj", "/home/me/proj"));
    EXPECT_EQ(resources[0].name, "proj");
    auto& keywords = resources[0].keywords;
    EXPECT_EQ(std::vector<std::string>(keywords.end() - 3, keywords.end()),
              (std::vector<std::string>{"box", "devpod", "proj"}));
    docker.run(false, std::nullopt, fixtureNow + 30);
    EXPECT_EQ(docker.tools().calls("devpod").size(), 1u); // kept for a minute
}

TEST(DockerProvider, EngineCpuCountIsKeptForTenMinutes) {
    FakeDocker docker;
    auto& provider = docker.provider();
    docker.answer("info", "printf '8\\n'");
    Instant now = fixtureNow;
    EXPECT_EQ(provider.engineCPUs(now), 8);
    EXPECT_EQ(provider.engineCPUs(now + 599), 8);
    EXPECT_EQ(docker.callsOf("info"), 1u);

    docker.answer("info", "echo eight");
    EXPECT_EQ(provider.engineCPUs(now + 600), std::nullopt);
    docker.answer("info", "echo 4");
    EXPECT_EQ(provider.engineCPUs(now + 1000), std::nullopt); // the failure is kept too
    EXPECT_EQ(provider.engineCPUs(now + 1200), 4);
    EXPECT_EQ(docker.callsOf("info"), 3u);

    docker.answer("info", "printf 'WARNING: No swap limit support\\n6\\n'");
    EXPECT_EQ(provider.engineCPUs(now + 2000), 6); // a notice before the count
}

TEST(DockerProvider, RealEngineAgreesWithInspect) {
    // Opt-in: runs only where a Docker engine answers and an image is at hand; nothing is pulled.
    ToolRunner tools;
    auto version = tools.tool("docker", {"version", "--format", "{{.Server.Version}}"}, 10);
    if (!version || !version->ok()) GTEST_SKIP() << "no Docker engine answers here";
    auto images = tools.tool("docker", {"images", "--format", "{{.Repository}}:{{.Tag}}"}, 10);
    std::string image;
    if (images && images->ok())
        for (auto line : Text::split(images->out, '\n'))
            if (!line.ends_with(":<none>")) image = std::string(line);
    if (image.empty()) GTEST_SKIP() << "no local image to run";

    auto started = tools.tool("docker",
                              {"run", "-d", "--rm", "--label", "tarrow.test=a,b=c", "--label",
                               "com.docker.compose.project=tarrow-test", "--entrypoint", "sleep", image, "60"},
                              60);
    ASSERT_TRUE(started && started->ok()) << (started ? started->err : "");
    std::string id(Text::split(started->out, '\n').at(0));
    Environments::DockerProvider provider(tools, "/nonexistent");
    auto [resources, row] = provider.list(false, std::nullopt, Instant::now());
    auto inspect = tools.tool("docker", {"inspect", "--format", "{{json .}}", id}, 10);
    tools.tool("docker", {"rm", "-f", id}, 30);

    ASSERT_TRUE(inspect && inspect->ok());
    auto expected = nlohmann::json::parse(inspect->out);
    auto found =
        std::find_if(resources.begin(), resources.end(), [&](const Resource& r) { return r.id == "docker:" + id; });
    ASSERT_NE(found, resources.end());
    EXPECT_EQ(found->name, expected["Name"].get<std::string>().substr(1));
    EXPECT_EQ(found->group, "tarrow-test");
    EXPECT_EQ(found->started, Environments::rfc3339(expected["State"]["StartedAt"].get<std::string>()));
    EXPECT_EQ(found->stop, (std::vector<std::string>{"docker", "stop", id}));
    EXPECT_TRUE(row && row->isRunning);
}
