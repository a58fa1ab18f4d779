/*
 * Checks ToolEvent: the one-line summary and file path drawn from a tool's input, the readable
 * form of a tool name, the sorting of tools into file changes and commands, the duration, and the
 * JSON form. Summaries are tested through the static summarize, without an event; the other tests
 * fill an event or decode one. Encoding and decoding are tied together by a round trip, and
 * decoding is then tried with each needed key taken away.
 */
#include "Hooks/ToolEvent.h"

#include "Platform/UserAccount.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using nlohmann::json;

namespace {
// Paths are shortened by HOME, which the test program points at its own folder.
std::string homeFolder() { return UserAccount::homeFromEnvironment().value_or(""); }
} // namespace

TEST(ToolEvent, SummarizesEachToolKind) {
    const std::string home = homeFolder();
    struct Case {
        const char* tool;
        json input;
        std::string summary;
        std::optional<std::string> file;
    };
    const std::string code = home + "/app/main.c";
    // Missing, empty and non-text values are treated alike: Bash then shows its fixed word
    // "command", Edit its own name, and Grep nothing. The summary shortens the home folder to ~,
    // but the file keeps the full path, since it has to name a real file.
    const Case cases[] = {
        {"Bash", {{"command", "npm test\necho done"}}, "npm test", std::nullopt},
        {"Bash", json::object(), "command", std::nullopt},
        {"Bash", {{"command", ""}}, "command", std::nullopt},
        {"Bash", {{"command", 42}}, "command", std::nullopt},
        {"Read", {{"file_path", code}}, "~/app/main.c", code},
        {"Write", {{"file_path", "/tmp/x.txt"}}, "/tmp/x.txt", "/tmp/x.txt"},
        {"Edit", json::object(), "Edit", std::nullopt},
        {"NotebookEdit", {{"notebook_path", home + "/n.ipynb"}}, "~/n.ipynb", home + "/n.ipynb"},
        {"Grep", {{"pattern", "foo"}, {"path", home + "/src"}}, "foo in ~/src", std::nullopt},
        {"Grep", {{"path", home + "/src"}}, "in ~/src", std::nullopt},
        {"Grep", json::object(), "", std::nullopt},
        {"Glob", {{"pattern", "**/*.h"}}, "**/*.h", std::nullopt},
        {"Glob", json::object(), "files", std::nullopt},
        {"Task",
         {{"subagent_type", "explorer"}, {"description", "Find the parser"}},
         "explorer: Find the parser",
         std::nullopt},
        {"Agent", {{"description", "Look around"}}, "Look around", std::nullopt},
        {"WebFetch", json::object(), "page", std::nullopt},
        {"WebSearch", {{"query", "qt charts"}}, "qt charts", std::nullopt},
        {"Skill", json::object(), "skill", std::nullopt},
        {"Monitor", {{"command", "tail -f log"}}, "tail -f log", std::nullopt},
        {"Monitor", json::object(), "watching", std::nullopt},
        {"mcp__x__y", {{"prompt", ""}, {"query", "weather"}}, "weather", std::nullopt},
        {"Custom", {{"file_path", "/a/b"}}, "", "/a/b"}, // the file is returned for every tool
        {"Custom", "not an object", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto result = ToolEvent::summarize(c.tool, c.input);
        EXPECT_EQ(result.summary, c.summary) << c.tool << " " << c.input.dump();
        EXPECT_EQ(result.file, c.file) << c.tool << " " << c.input.dump();
    }
}

// The limit counts characters as a reader sees them, not bytes or code points.
TEST(ToolEvent, SummaryIsOneLineOfAtMost400Characters) {
    std::string longCommand(1000, 'x');
    EXPECT_EQ(ToolEvent::summarize("Bash", {{"command", longCommand}}).summary, std::string(400, 'x'));

    std::string accents;
    for (int i = 0; i < 500; ++i) accents += "e\u0301"; // two code points, one character each
    std::string cut = ToolEvent::summarize("Bash", {{"command", accents}}).summary;
    // Each accented letter is one byte for the e and two for the U+0301 in UTF-8, so 400
    // characters take 1200 bytes. Counting code points would stop after 200 letters, and counting
    // bytes could split a letter from its accent.
    EXPECT_EQ(cut.size(), 400u * 3);
    EXPECT_EQ(cut, accents.substr(0, 1200));

    // Blank lines at the start are passed over until a line has text.
    EXPECT_EQ(ToolEvent::summarize("Bash", {{"command", "\n\nsecond\nthird"}}).summary, "second");
    // With no line that has text, the input is kept as it is and only cut, from 450 line feeds to
    // 400.
    std::string feeds(450, '\n');
    EXPECT_EQ(ToolEvent::summarize("Bash", {{"command", feeds}}).summary, std::string(400, '\n'));
}

TEST(ToolEvent, SummaryShortensOnlyTheWholeHomeFolder) {
    const std::string home = homeFolder();
    // The path begins with the same letters as the home folder but goes on without a slash: with a
    // home of /home/dev it would be /home/devow/file, which lies outside that home.
    auto result = ToolEvent::summarize("Read", {{"file_path", home + "ow/file"}});
    EXPECT_EQ(result.summary, home + "ow/file");
}

TEST(ToolEvent, PrettyToolNames) {
    // The leading mcp__ goes and each remaining pair of underscores becomes a dot between spaces.
    // The four underscores in a____b are two pairs, hence two dots with two spaces between them. A
    // name starting with a single mcp_ is left alone.
    const std::pair<const char*, const char*> cases[] = {
        {"mcp__github__create_issue", "github \u00B7 create_issue"},
        {"Bash", "Bash"},
        {"mcp__", ""},
        {"mcp__a____b", "a \u00B7  \u00B7 b"},
        {"mcp_single", "mcp_single"},
    };
    for (const auto& [name, pretty] : cases) EXPECT_EQ(ToolEvent::prettyTool(name), pretty) << name;
}

TEST(ToolEvent, ClassifiesToolsAndMeasuresDuration) {
    ToolEvent event;
    event.tool = "Read";
    EXPECT_FALSE(event.changesFile());
    EXPECT_FALSE(event.isCommand());
    event.tool = "apply_patch";
    EXPECT_TRUE(event.changesFile());
    event.tool = "exec_command";
    EXPECT_TRUE(event.isCommand());
    event.start = Instant{100};
    // An event that has not ended has no duration, which differs from a duration of zero.
    EXPECT_FALSE(event.duration());
    event.end = Instant{102.5};
    EXPECT_DOUBLE_EQ(*event.duration(), 2.5);
    // An end before the start gives a negative duration; it is not raised to zero.
    event.end = Instant{99};
    EXPECT_DOUBLE_EQ(*event.duration(), -1);
}

TEST(ToolEvent, JsonRoundTrip) {
    // The JSON counts its times from 978307200 on the Instant scale, so 978307210.25 is written as
    // 10.25 and 978307212 as 12. Decoding has to add the same amount for the round trip to hold.
    ToolEvent event{"toolu_1",
                    "s-1",
                    "Bash",
                    "ls /tmp",
                    Instant{978307210.25},
                    Instant{978307212},
                    true,
                    false,
                    std::string("/a/b"),
                    std::string("/home/dev/app"),
                    ToolEvent::Source::hook};
    std::string text = event.json();
    EXPECT_EQ(text,
              R"({"id":"toolu_1","sessionId":"s-1","tool":"Bash","summary":"ls \/tmp","start":10.25,"end":12,)"
              R"("isError":true,"isBackground":false,"filePath":"\/a\/b","cwd":"\/home\/dev\/app","source":"hook"})");
    auto decoded = ToolEvent::fromJsonText(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, event);
}

TEST(ToolEvent, DecodingRequiresTheStoredKeys) {
    // Has no end, filePath or cwd: these may be missing, and decoding leaves the first two empty.
    const std::string complete =
        R"({"id":"a","sessionId":"s","tool":"Read","summary":"x","start":1,"isError":false,"isBackground":false,"source":"history"})";
    auto decoded = ToolEvent::fromJsonText(complete);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->end);
    EXPECT_FALSE(decoded->duration());
    EXPECT_FALSE(decoded->filePath);

    const char* required[] = {"id", "sessionId", "tool", "summary", "start", "isError", "isBackground", "source"};
    // Each round starts again from the complete text, so exactly one key is missing at a time.
    for (const char* key : required) {
        json object = json::parse(complete);
        object.erase(key);
        EXPECT_FALSE(ToolEvent::fromJson(object)) << "without " << key;
    }
    // A source outside the known names refuses the whole event.
    json wrong = json::parse(complete);
    wrong["source"] = "codex";
    EXPECT_FALSE(ToolEvent::fromJson(wrong));
    wrong = json::parse(complete);
    // The number 0 does not pass for false.
    wrong["isError"] = 0;
    EXPECT_FALSE(ToolEvent::fromJson(wrong));
    EXPECT_FALSE(ToolEvent::fromJsonText("{not json"));
}
