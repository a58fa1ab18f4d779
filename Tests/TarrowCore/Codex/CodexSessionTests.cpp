/*
 * Checks the stored form of a session and the two facts derived from it: whether a turn is running
 * and which label tells how it was run. Sessions are written to JSON text and read back, and
 * damaged texts must give no session instead of a partly filled one. The derived facts are checked
 * through tables of cases.
 */
#include "Codex/CodexSession.h"

#include <gtest/gtest.h>

TEST(CodexSession, StoredJsonRoundTrip) {
    CodexSession session;
    session.id = "019b";
    session.path = "/home/me/.codex/sessions/2026/12/14/rollout-019b.jsonl";
    // Larger than 32 bits can hold, so a narrower type anywhere on the way would show.
    session.offset = 5000000000ULL;
    session.cwd = "/home/me/p";
    session.started = Instant{1765700000.125};
    session.lastActivity = Instant{1765700100.5};
    session.turnEnded = Instant{1765700090};
    session.recognised = true;
    std::string json = session.json();
    // Stored times count from the start of 2001 (UTC), 978307200 seconds after the Unix epoch:
    // 1765700000.125 becomes 787392800.125. Slashes are escaped, and optional fields without a
    // value are left out.
    EXPECT_EQ(
        json,
        R"({"id":"019b","path":"\/home\/me\/.codex\/sessions\/2026\/12\/14\/rollout-019b.jsonl","offset":5000000000,)"
        R"("cwd":"\/home\/me\/p","isSubagent":false,"started":787392800.125,"lastActivity":787392900.5,)"
        R"("turnEnded":787392890,"recognised":true})");
    EXPECT_EQ(CodexSession::fromJsonText(json), session);
}

TEST(CodexSession, DecodingRequiresEveryPlainField) {
    const std::string base = R"("id":"a","path":"/p","offset":1,"isSubagent":false,"lastActivity":1,"recognised":true)";
    EXPECT_TRUE(CodexSession::fromJsonText("{" + base + "}"));
    EXPECT_TRUE(CodexSession::fromJsonText("{" + base + R"(,"model":null})"));
    // Each text includes its leading comma, so cutting it out leaves valid JSON and the refusal
    // can come only from the missing field.
    for (std::string missing : {",\"recognised\":true", ",\"lastActivity\":1", ",\"offset\":1"}) {
        std::string text = "{" + base + "}";
        text.erase(text.find(missing), missing.size());
        SCOPED_TRACE(text);
        EXPECT_FALSE(CodexSession::fromJsonText(text));
    }
    // An optional field may be absent or null, but a value of the wrong type spoils the whole
    // session. So does a negative offset.
    EXPECT_FALSE(CodexSession::fromJsonText("{" + base + R"(,"model":5})"));
    EXPECT_FALSE(CodexSession::fromJsonText(
        R"({"id":"a","path":"/p","offset":-1,"isSubagent":false,"lastActivity":1,"recognised":true})"));
    EXPECT_FALSE(CodexSession::fromJsonText("[]"));
    EXPECT_FALSE(CodexSession::fromJsonText(""));
}

TEST(CodexSession, IsWorkingFromTheLatestTurnTimes) {
    struct Case {
        std::optional<Instant> started, ended;
        bool working;
    };
    // A turn is running if it has a start and no end at or after it; equal times count as ended.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false}, {Instant{10}, std::nullopt, true}, {std::nullopt, Instant{10}, false},
        {Instant{10}, Instant{10}, false},   {Instant{10}, Instant{9}, true},   {Instant{10}, Instant{11}, false},
    };
    for (const auto& c : cases) {
        CodexSession session;
        session.turnStarted = c.started;
        session.turnEnded = c.ended;
        EXPECT_EQ(session.isWorking(), c.working);
    }
}

TEST(CodexSession, HowRunFromTheOriginator) {
    struct Case {
        std::optional<std::string> originator;
        std::string label;
    };
    // The order of the tests matters where a name fits two labels. An unknown name is its own
    // label, even when empty, and only a missing one becomes "Codex".
    const Case cases[] = {
        {"Codex Desktop", "Codex app"},
        {"codex_vscode", "IDE"},
        {"codex_cli_ide", "IDE"}, // "ide" comes before "cli"
        {"codex_cli_rs", "Terminal (CLI)"},
        {"codex_exec", "Terminal (CLI)"},
        {"guides", "IDE"}, // a plain substring test
        {"My Tool", "My Tool"},
        {"", ""},
        {std::nullopt, "Codex"},
    };
    for (const auto& c : cases) {
        CodexSession session;
        session.originator = c.originator;
        EXPECT_EQ(session.howRun(), c.label) << c.originator.value_or("<none>");
    }
}
