#include "Environments/DevContainers.h"

#include "TestSupport/FakeTools.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

using Environments::Labels;

namespace {

Environments::DevPodWorkspaces noWorkspaces() { return {}; }

} // namespace

TEST(DevContainers, ParseLabels) {
    struct Case {
        const char* text;
        Labels expected;
    };
    const Case cases[] = {
        {"a=1,b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1=2", {{"a", "1=2"}}},
        {"a==", {{"a", "="}}},
        {"=a=1", {{"a", "1"}}},
        {"a=", {}},
        {"=1", {}},
        {"a", {}},
        {"a=1,a=2", {{"a", "2"}}},
        {"a=x,y", {{"a", "x"}}},
        {"a=x\\,y,b=2", {{"a", "x\\"}, {"b", "2"}}}, // an escaped comma still ends the value
        {",,a=1,,", {{"a", "1"}}},
        {"", {}},
        {"com.docker.compose.project=shop,com.docker.compose.service=web",
         {{"com.docker.compose.project", "shop"}, {"com.docker.compose.service", "web"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Environments::parseLabels(c.text), c.expected) << c.text;
}

TEST(DevContainers, LocalFolderLabel) {
    auto withSlash = Environments::devContainer({{"devcontainer.local_folder", "/home/me/proj/"}}, noWorkspaces);
    ASSERT_TRUE(withSlash);
    EXPECT_EQ(withSlash->tool, "Dev container");
    EXPECT_EQ(withSlash->name, "proj");
    EXPECT_EQ(withSlash->folder, "/home/me/proj/");
    EXPECT_FALSE(withSlash->hookInstalled);
    EXPECT_FALSE(withSlash->claudeProcesses);

    auto plain = Environments::devContainer({{"devcontainer.local_folder", "/home/me/proj"}}, noWorkspaces);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, "proj");
    EXPECT_EQ(plain->folder, "/home/me/proj");

    EXPECT_FALSE(Environments::devContainer({}, noWorkspaces));
    EXPECT_FALSE(Environments::devContainer({{"com.docker.compose.project", "shop"}}, noWorkspaces));
}

TEST(DevContainers, DevPodWorkspacesByIdAndUid) {
    auto workspaces = Environments::parseDevPodWorkspaces(R"(
[{"id":"proj","uid":"default-pr-1a2b3","source":{"localFolder":"/home/me/proj"}},
 {"id":"bare"},
 {"uid":"no-id","source":{"localFolder":"/x"}},
 {"id":"odd","source":"not an object"}])");
    EXPECT_EQ(workspaces.size(), 4u); // proj, its uid, bare, odd
    EXPECT_EQ(workspaces.at("odd").folder, std::nullopt);
    int asked = 0;
    auto lookup = [&] {
        ++asked;
        return workspaces;
    };
    // Both labels: the local folder wins and DevPod is not asked.
    auto both =
        Environments::devContainer({{"devcontainer.local_folder", "/a/b"}, {"dev.containers.id", "proj"}}, lookup);
    EXPECT_EQ(both->tool, "Dev container");
    EXPECT_EQ(asked, 0);

    auto byUid = Environments::devContainer({{"dev.containers.id", "default-pr-1a2b3"}}, lookup);
    ASSERT_TRUE(byUid);
    EXPECT_EQ(*byUid, DevContainer("DevPod", "proj", "/home/me/proj"));
    EXPECT_EQ(Environments::devContainer({{"dev.containers.id", "proj"}}, lookup), byUid);
    EXPECT_EQ(Environments::devContainer({{"dev.containers.id", "bare"}}, lookup),
              DevContainer("DevPod", "bare", std::nullopt));
    EXPECT_EQ(Environments::devContainer({{"dev.containers.id", "unknown"}}, lookup),
              DevContainer("DevPod", std::nullopt, std::nullopt));

    for (const char* out : {"not json", R"({"id":"proj"})", R"([{"id":"proj"}, 3])", ""})
        EXPECT_TRUE(Environments::parseDevPodWorkspaces(out).empty()) << out;
}

TEST(DevContainers, DevPodIsAskedOnceAMinuteFailuresToo) {
    TempDir dir;
    FakeTools tools(dir);
    Environments::DevPodWorkspaceCache cache(tools.runner());
    Instant now{1'800'000'000.0};
    // No tool: an empty map, served for the next minute without looking again.
    EXPECT_TRUE(cache.get(now).empty());
    tools.add("devpod", R"(echo '[{"id":"proj"}]')");
    EXPECT_TRUE(cache.get(now + 59).empty());

    TempDir other;
    FakeTools installed(other);
    installed.add("devpod", R"(echo '[{"id":"proj"}]')");
    Environments::DevPodWorkspaceCache fresh(installed.runner());
    EXPECT_EQ(fresh.get(now).size(), 1u);
    EXPECT_EQ(fresh.get(now + 59).size(), 1u);
    EXPECT_EQ(installed.calls("devpod"), std::vector<std::string>{"list --output json"});
    installed.add("devpod", "exit 1");
    EXPECT_TRUE(fresh.get(now + 60).empty()); // a failed run after the minute
    EXPECT_EQ(installed.calls("devpod").size(), 2u);
}

TEST(DevContainers, ShortImage) {
    struct Case {
        const char* image;
        const char* expected;
    };
    const Case cases[] = {
        {"a.b/team/app:1", "team/app:1"},
        {"ghcr.io/team/app@sha256:0123abcd", "team/app@sha256:0123abcd"},
        {"registry.example.com:5000/team/sub/app:2", "team/sub/app:2"},
        {"docker.io//library/postgres:16", "library/postgres:16"},
        {"a.b/app:1", "a.b/app:1"},
        {"host:5000/team/app", "host:5000/team/app"},
        {"postgres:16", "postgres:16"},
        {"library/postgres", "library/postgres"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Environments::shortImage(c.image), c.expected) << c.image;
}

TEST(DevContainers, PublishedPorts) {
    using Ports = std::vector<std::string>;
    struct Case {
        const char* text;
        Ports expected;
    };
    const Case cases[] = {
        {"0.0.0.0:8080->80/tcp, [::]:8080->80/tcp, 5432/tcp", {"8080"}},
        {"0.0.0.0:8080->80/tcp, :::8080->80/tcp", {"8080"}},
        {"127.0.0.1:5433->5432/tcp, 0.0.0.0:8081->81/tcp", {"5433", "8081"}},
        {"0.0.0.0:3000-3005->3000-3005/tcp", {"3000-3005"}},
        {"80/tcp", {}},
        {"8080->80/tcp", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Environments::publishedPorts(c.text), c.expected) << c.text;
}

TEST(DevContainers, IsClaudeCommand) {
    struct Case {
        const char* line;
        bool expected;
    };
    const Case cases[] = {
        {"12 /usr/local/bin/claude", true},
        {"  101   /usr/local/bin/claude --resume", true},
        {"12 claude", true},
        {"12 /usr/lib/node_modules/@anthropic-ai/claude-code/bin/claude.exe", true},
        {"12 node /opt/x/claude-code/cli.js", true},
        {"12 /usr/bin/node /usr/lib/node_modules/@anthropic-ai/claude-code/cli.js --x", true},
        {"12 node server.js", false},
        {"12 node", false},
        {"claude", false},
        {"12 Claude", false},
        {"12 bash -c claude", false},
        {"12", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Environments::isClaudeCommand(c.line), c.expected) << c.line;
}
