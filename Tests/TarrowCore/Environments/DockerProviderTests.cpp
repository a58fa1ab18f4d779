#include "Environments/DockerProvider.h"

#include "Platform/Files.h"
#include "TestSupport/FakeTools.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/TempDir.h"
#include "Setup/ContainerHook.h"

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

std::string fixture(const std::string& name) { return fixturePath("environments/" + name); }

// When the fixture's listing was taken: its "Up …" statuses agree with its starts then.
const Instant fixtureNow = *Environments::rfc3339("2024-03-05T11:05:30Z");

// A stand-in `docker` answering each command from a file (or a shell snippet) and logging
// its calls. `inspect` answers only for the IDs it is asked about.
class FakeDocker {
public:
    FakeDocker() : tools_(dir_) {
        Environments::forgetDockerCaches();
        answers_["ps"] = "cat '" + fixture("docker-ps.jsonl") + "'";
        answers_["info"] = "echo 8";
        answers_["stats"] = "cat '" + fixture("docker-stats.jsonl") + "'";
        answers_["inspect"] = "shift 3; for id in \"$@\"; do grep \"^$id \" '" + fixture("docker-inspect.txt") + "'; done";
        answers_["top"] = "cat '" + fixture("docker-top.txt") + "'";
        install();
    }

    void answer(const std::string& command, const std::string& body) {
        answers_[command] = body;
        install();
    }
    // The listing prints these lines.
    void list(const std::vector<nlohmann::json>& lines) {
        std::string text;
        for (const auto& line : lines) text += line.dump() + "\n";
        answer("ps", "cat '" + dir_.write("ps.jsonl", text) + "'");
    }

    std::vector<std::string> calls() const { return tools_.calls("docker"); }
    const FakeTools& tools() const { return tools_; }
    size_t callsOf(const std::string& command) const {
        auto all = calls();
        return std::count_if(all.begin(), all.end(), [&](const std::string& call) { return call.rfind(command, 0) == 0; });
    }
    const TempDir& dir() const { return dir_; }

    Environments::ProviderResult run(bool withStats, const std::optional<EnvironmentScan>& previous = std::nullopt,
                                     Instant now = fixtureNow) {
        return Environments::docker(ProcessTable(), withStats, previous, now, dir_ / "no-docker-desktop");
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
    std::map<std::string, std::string> answers_;
};

nlohmann::json listing(const std::string& id, const std::string& labels, const std::string& status = "Up 2 hours") {
    return {{"ID", id}, {"Names", "box"}, {"Image", "ubuntu:24.04"}, {"Labels", labels}, {"Status", status},
            {"CreatedAt", "2024-03-06 09:00:00 +0000 UTC"}, {"Ports", ""}};
}

} // namespace

TEST(DockerProvider, NoToolNoRow) {
    TempDir dir;
    FakeTools tools(dir);
    auto [resources, row] = Environments::docker(ProcessTable(), true, std::nullopt, fixtureNow, dir / "missing");
    EXPECT_TRUE(resources.empty());
    EXPECT_FALSE(row);

    Files::makeDirectories(dir / "docker-desktop");
    std::tie(resources, row) = Environments::docker(ProcessTable(), true, std::nullopt, fixtureNow, dir / "docker-desktop");
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(row, (Provider{"Docker", true, false, 0, "Command-line tool not found"}));
}

TEST(DockerProvider, FailingOrHangingListingGivesTheFailureRow) {
    FakeDocker docker;
    docker.answer("ps", "echo 'Cannot connect to the Docker daemon' >&2; exit 1");
    auto [resources, row] = docker.run(true);
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(row, (Provider{"Docker", true, false, 0, std::nullopt}));
    EXPECT_EQ(docker.calls(), std::vector<std::string>{listCall});  // nothing else runs

    docker.answer("ps", "exec /bin/sleep 30");
    std::tie(resources, row) = docker.run(true);
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(row, (Provider{"Docker", true, false, 0, std::nullopt}));
}

TEST(DockerProvider, RealClientWithoutAnEngine) {
    if (!Shell::isExecutableFile("/usr/local/bin/docker") && !Shell::isExecutableFile("/usr/bin/docker"))
        GTEST_SKIP() << "no docker client here";
    Shell::SearchPathOverride paths({"/usr/local/bin", "/usr/bin"});
    ScopedEnvironment host("DOCKER_HOST", "unix:///nonexistent/docker.sock");
    auto [resources, row] = Environments::docker(ProcessTable(), true, std::nullopt, fixtureNow, "/nonexistent");
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(row, (Provider{"Docker", true, false, 0, std::nullopt}));
}

TEST(DockerProvider, EmptyOrUnreadableListing) {
    FakeDocker docker;
    for (const char* output : {"", "not json\n{\"Names\":\"no id\"}\n[1,2]\n"}) {
        docker.answer("ps", std::string("printf '%s' '") + output + "'");
        auto [resources, row] = docker.run(false);
        EXPECT_TRUE(resources.empty());
        EXPECT_EQ(row, (Provider{"Docker", true, true, 0, std::nullopt}));
    }
    EXPECT_EQ(docker.callsOf("inspect"), 0u);
    EXPECT_EQ(docker.callsOf("top"), 0u);
}

TEST(DockerProvider, ListsContainersWithStatistics) {
    FakeDocker docker;
    auto [resources, row] = docker.run(true);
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
    EXPECT_EQ(postgres.keywords, (std::vector<std::string>{"docker", "compose", "supabase", "devcontainer", "kind",
                                                           "minikube", "tilt", "act", "localstack", "shop-db-1", "shop"}));
    ASSERT_TRUE(postgres.started);
    EXPECT_NEAR(postgres.started->seconds, Environments::rfc3339("2024-03-05T09:11:13.123Z")->seconds, 1e-6);
    EXPECT_FALSE(postgres.devContainer);
    EXPECT_FALSE(postgres.context);

    const Resource& nginx = resources[1];
    EXPECT_EQ(nginx.group, std::nullopt);
    EXPECT_EQ(nginx.detail, "nginx:1.27");
    EXPECT_EQ(nginx.state, "Up 5 minutes (healthy)");
    EXPECT_EQ(nginx.ports, std::vector<std::string>{"8080"});
    EXPECT_NEAR(*nginx.cpu, 0.05, 1e-9);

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
    EXPECT_EQ(docker.callsOf("top"), 0u);  // no hook in that folder

    EXPECT_EQ(docker.calls(), (std::vector<std::string>{listCall, infoCall, statsCall,
                                                        "inspect --format {{.Id}} {{.State.StartedAt}} " + db + " " +
                                                            web + " " + dev}));
}

TEST(DockerProvider, MissingFieldsFallBack) {
    FakeDocker docker;
    docker.list({{{"ID", db}}, {{"ID", web}, {"State", "paused"}, {"Image", 5}}});
    docker.answer("inspect", "exit 1");
    auto [resources, row] = docker.run(false);
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].name, db.substr(0, 12));
    EXPECT_EQ(resources[0].detail, "");
    EXPECT_EQ(resources[0].state, "running");
    EXPECT_EQ(resources[0].started, std::nullopt);
    EXPECT_EQ(resources[0].cpu, std::nullopt);
    EXPECT_EQ(resources[0].memory, std::nullopt);
    EXPECT_EQ(resources[1].state, "paused");
    EXPECT_EQ(resources[1].detail, "");  // a key whose value is not text counts as missing
}

TEST(DockerProvider, CarriesStatisticsOver) {
    FakeDocker docker;
    EnvironmentScan previous;
    Resource kept;
    kept.id = "docker:" + db;
    kept.provider = "Docker";
    kept.cpu = 12.5;
    kept.memory = 1000;
    Resource blank;
    blank.id = "docker:" + web;
    blank.provider = "Docker";
    Resource other;
    other.id = "docker:" + dev;  // same key, another product
    other.provider = "Podman";
    other.cpu = 99;
    previous.resources = {kept, blank, other};

    auto [resources, row] = docker.run(false, previous);
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(resources[0].cpu, 12.5);
    EXPECT_EQ(resources[0].memory, 1000);
    EXPECT_EQ(resources[1].cpu, 0.0);
    EXPECT_EQ(resources[1].memory, 0);
    EXPECT_EQ(resources[2].cpu, std::nullopt);
    EXPECT_EQ(docker.callsOf("stats"), 0u);

    // Statistics that fail are replaced by the previous figures too.
    docker.answer("stats", "exit 1");
    std::tie(resources, row) = docker.run(true, previous);
    EXPECT_EQ(resources[0].cpu, 12.5);
    EXPECT_EQ(docker.callsOf("stats"), 1u);

    // Without a previous scan nothing is carried.
    std::tie(resources, row) = docker.run(false);
    EXPECT_EQ(resources[0].cpu, std::nullopt);
    EXPECT_EQ(resources[0].memory, std::nullopt);
}

TEST(DockerProvider, AsksForEachStartOnceAndAgainAfterARestart) {
    FakeDocker docker;
    Instant now = fixtureNow;
    docker.run(false, std::nullopt, now);
    EXPECT_EQ(docker.callsOf("inspect"), 1u);
    auto first = Environments::startedCache().get(db);
    ASSERT_TRUE(first);
    docker.run(false, std::nullopt, now + 10);
    EXPECT_EQ(docker.callsOf("inspect"), 1u);  // all known

    // The database container is restarted: it now says it has been up a few seconds, less
    // than its learnt start implies, so its start is asked for again (and only its).
    docker.list({listing(db, "", "Up 3 seconds"), listing(web, "", "Up About an hour")});
    docker.answer("inspect", "shift 3; for id in \"$@\"; do echo \"$id 2024-03-05T12:00:00Z\"; done");
    Instant later = Instant{Environments::rfc3339("2024-03-05T12:00:05Z")->seconds};
    auto [resources, row] = docker.run(false, std::nullopt, later);
    EXPECT_EQ(docker.calls().back(), "inspect --format {{.Id}} {{.State.StartedAt}} " + db);
    EXPECT_EQ(resources[0].started, Environments::rfc3339("2024-03-05T12:00:00Z"));
    EXPECT_EQ(Environments::startedCache().get(db), Environments::rfc3339("2024-03-05T12:00:00Z"));

    // A restart whose new start cannot be learnt falls back to the creation time, not the old start.
    docker.list({listing(web, "", "Up 1 second")});
    docker.answer("inspect", "exit 1");
    std::tie(resources, row) = docker.run(false, std::nullopt, later);
    EXPECT_EQ(resources[0].started, Environments::dockerDate("2024-03-06 09:00:00 +0000 UTC"));
}

TEST(DockerProvider, InspectLinesThatDoNotReadStoreNothing) {
    FakeDocker docker;
    docker.list({listing(db, ""), listing(web, ""), listing(dev, "")});
    docker.answer("inspect", "echo '" + db + " 2024-03-05T09:11:13Z extra'; echo '" + web + " yesterday'; echo '" +
                                 dev + " 2024-03-05T09:30:00Z'");
    auto [resources, row] = docker.run(false);
    EXPECT_FALSE(Environments::startedCache().get(db));
    EXPECT_FALSE(Environments::startedCache().get(web));
    EXPECT_TRUE(Environments::startedCache().get(dev));
    EXPECT_EQ(resources[0].started, Environments::dockerDate("2024-03-06 09:00:00 +0000 UTC"));
    docker.run(false);
    EXPECT_EQ(docker.calls().back(), "inspect --format {{.Id}} {{.State.StartedAt}} " + db + " " + web);
}

TEST(DockerProvider, CountsClaudeCodeInDevContainersWithTheHook) {
    FakeDocker docker;
    std::string project = docker.dir() / "proj";
    Files::makeDirectories(project);
    ContainerHook::install(project);
    std::string other = docker.dir() / "other";
    Files::makeDirectories(other);
    docker.list({listing(dev, "devcontainer.local_folder=" + project), listing(web, "devcontainer.local_folder=" + other)});

    auto [resources, row] = docker.run(false);
    ASSERT_EQ(resources.size(), 2u);
    ASSERT_TRUE(resources[0].devContainer);
    EXPECT_TRUE(resources[0].devContainer->hookInstalled);
    EXPECT_EQ(resources[0].devContainer->claudeProcesses, 2);  // claude --resume and node …/claude-code/cli.js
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

TEST(DockerProvider, DevPodContainerTakesTheWorkspaceName) {
    FakeDocker docker;
    docker.list({listing(dev, "dev.containers.id=default-pr-1a2b3")});
    docker.tools().add("devpod",
                       R"(echo '[{"id":"proj","uid":"default-pr-1a2b3","source":{"localFolder":"/home/me/proj"}}]')");
    // An instant of its own, so no DevPod list cached by another test is in date.
    auto [resources, row] = docker.run(false, std::nullopt, fixtureNow + 1e6);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(*resources[0].devContainer, DevContainer("DevPod", "proj", "/home/me/proj"));
    EXPECT_EQ(resources[0].name, "proj");
    auto& keywords = resources[0].keywords;
    EXPECT_EQ(std::vector<std::string>(keywords.end() - 3, keywords.end()),
              (std::vector<std::string>{"box", "devpod", "proj"}));
    EXPECT_EQ(docker.tools().calls("devpod").size(), 1u);
}

TEST(DockerProvider, EngineCpuCountIsCachedForTenMinutes) {
    FakeDocker docker;
    docker.answer("info", "printf '8\\n'");
    Instant now = fixtureNow;
    EXPECT_EQ(Environments::dockerCPUs(now), 8);
    EXPECT_EQ(Environments::dockerCPUs(now + 599), 8);
    EXPECT_EQ(docker.callsOf("info"), 1u);

    docker.answer("info", "echo eight");
    EXPECT_EQ(Environments::dockerCPUs(now + 600), std::nullopt);
    docker.answer("info", "echo 4");
    EXPECT_EQ(Environments::dockerCPUs(now + 1000), std::nullopt);  // the failure is kept too
    EXPECT_EQ(Environments::dockerCPUs(now + 1200), 4);
    EXPECT_EQ(docker.callsOf("info"), 3u);
}

TEST(DockerProvider, LongestUpTime) {
    struct Case {
        const char* status;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"Up Less than a second", 1},
        {"Up 1 second", 2},
        {"Up 45 seconds", 46},
        {"Up About a minute", 120},
        {"Up 5 minutes (healthy)", 360},
        {"Up About an hour", 5400},
        {"Up 2 hours (Paused)", 9000},
        {"Up 3 days", 4 * 86400},
        {"Up 2 weeks", 21 * 86400},
        {"Up 3 months", 120 * 86400},
        {"Up 2 years", 3 * 365 * 86400},
        {"Exited (0) 5 minutes ago", std::nullopt},
        {"Restarting (1) 2 seconds ago", std::nullopt},
        {"Up", std::nullopt},
        {"Up many hours", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Environments::longestUpTime(c.status), c.expected) << c.status;
}
