#include "Environments/DevContainers.h"

#include "TestSupport/FakeTools.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

using Environments::Labels;

namespace {

// Instants far enough apart (and ahead of the clock) that each test starts with the DevPod
// cache out of date.
Instant freshTime() {
    static double next = Instant::now().seconds + 1e6;
    next += 1e5;
    return Instant{next};
}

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
        {"a=x\\,y,b=2", {{"a", "x\\"}, {"b", "2"}}},  // an escaped comma still ends the value
        {",,a=1,,", {{"a", "1"}}},
        {"", {}},
        {"com.docker.compose.project=shop,com.docker.compose.service=web",
         {{"com.docker.compose.project", "shop"}, {"com.docker.compose.service", "web"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Environments::parseLabels(c.text), c.expected) << c.text;
}

TEST(DevContainers, LocalFolderLabel) {
    auto withSlash = Environments::devContainer({{"devcontainer.local_folder", "/home/me/proj/"}}, freshTime());
    ASSERT_TRUE(withSlash);
    EXPECT_EQ(withSlash->tool, "Dev container");
    EXPECT_EQ(withSlash->name, "proj");
    EXPECT_EQ(withSlash->folder, "/home/me/proj/");
    EXPECT_FALSE(withSlash->hookInstalled);
    EXPECT_FALSE(withSlash->claudeProcesses);

    auto plain = Environments::devContainer({{"devcontainer.local_folder", "/home/me/proj"}}, freshTime());
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, "proj");
    EXPECT_EQ(plain->folder, "/home/me/proj");

    EXPECT_FALSE(Environments::devContainer({}, freshTime()));
    EXPECT_FALSE(Environments::devContainer({{"com.docker.compose.project", "shop"}}, freshTime()));
}

TEST(DevContainers, DevPodWorkspacesByIdAndUid) {
    TempDir dir;
    FakeTools tools(dir);
    tools.add("devpod", R"(cat <<'JSON'
[{"id":"proj","uid":"default-pr-1a2b3","source":{"localFolder":"/home/me/proj"}},
 {"id":"bare"},
 {"uid":"no-id","source":{"localFolder":"/x"}},
 {"id":"odd","source":"not an object"}]
JSON)");
    Instant now = freshTime();
    // Both labels: the local folder wins and DevPod is not asked.
    auto both = Environments::devContainer({{"devcontainer.local_folder", "/a/b"}, {"dev.containers.id", "proj"}}, now);
    EXPECT_EQ(both->tool, "Dev container");
    EXPECT_TRUE(tools.calls("devpod").empty());

    auto byUid = Environments::devContainer({{"dev.containers.id", "default-pr-1a2b3"}}, now);
    ASSERT_TRUE(byUid);
    EXPECT_EQ(*byUid, DevContainer("DevPod", "proj", "/home/me/proj"));
    EXPECT_EQ(Environments::devContainer({{"dev.containers.id", "proj"}}, now + 1), byUid);
    EXPECT_EQ(Environments::devContainer({{"dev.containers.id", "bare"}}, now + 2),
              DevContainer("DevPod", "bare", std::nullopt));
    EXPECT_EQ(Environments::devContainer({{"dev.containers.id", "unknown"}}, now + 3),
              DevContainer("DevPod", std::nullopt, std::nullopt));
    auto workspaces = Environments::devPodWorkspaces(now + 4);
    EXPECT_EQ(workspaces.size(), 4u);  // proj, its uid, bare, odd
    EXPECT_EQ(workspaces.at("odd").folder, std::nullopt);
    // One run within the minute; the next one after it.
    EXPECT_EQ(tools.calls("devpod"), std::vector<std::string>{"list --output json"});
    Environments::devPodWorkspaces(now + 60);
    EXPECT_EQ(tools.calls("devpod").size(), 2u);
}

TEST(DevContainers, DevPodFailuresAreCachedAsEmpty) {
    TempDir dir;
    FakeTools tools(dir);
    Instant now = freshTime();
    // No tool: an empty map, served for the next minute without looking again.
    EXPECT_EQ(Environments::devContainer({{"dev.containers.id", "proj"}}, now),
              DevContainer("DevPod", std::nullopt, std::nullopt));
    tools.add("devpod", R"(echo '[{"id":"proj"}]')");
    EXPECT_TRUE(Environments::devPodWorkspaces(now + 59).empty());
    EXPECT_TRUE(tools.calls("devpod").empty());

    const char* bodies[] = {"exit 1", "echo 'not json'", R"(echo '{"id":"proj"}')", R"(echo '[{"id":"proj"}, 3]')",
                            R"(echo '[{"id":"proj"}]'; exit 2)"};
    for (const char* body : bodies) {
        tools.add("devpod", body);
        EXPECT_TRUE(Environments::devPodWorkspaces(freshTime()).empty()) << body;
    }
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
