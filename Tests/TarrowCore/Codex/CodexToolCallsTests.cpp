/*
 * Checks how tool calls, given as script code or as plain function calls with JSON arguments,
 * become events for commands, patched files and generated images. Fields are picked out of the
 * code as text, without running or fully parsing it. The event ids add a suffix to the call id: a
 * number for commands, p and a number for patched files, img for an image. Folder and session id
 * come from the session passed in unless the call names a folder itself.
 */
#include "Codex/CodexToolCalls.h"

#include "Platform/UserAccount.h"

#include <gtest/gtest.h>

using namespace CodexToolCalls;

namespace {

// The folder given here is the fallback for calls that name none.
CodexSession sessionIn(std::string cwd) {
    CodexSession session;
    session.id = "s1";
    session.cwd = std::move(cwd);
    return session;
}

const Instant at{1797236522.8};

std::vector<std::string> ids(const std::vector<ToolEvent>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) result.push_back(event.id);
    return result;
}

} // namespace

TEST(CodexToolCalls, StringFieldReadsEveryQuoteAndKeyForm) {
    struct Case {
        const char* text;
        std::optional<std::string> cmd;
    };
    // An empty string is a value, while an unquoted or unclosed one is none. The text ending in a
    // lone backslash checks that reading an escape stops at the end of the text.
    const Case cases[] = {
        {R"({cmd: "ls -la"})", "ls -la"},
        {R"({cmd: 'ls'})", "ls"},
        {"{cmd: `ls`}", "ls"},
        {R"({"cmd":"ls"})", "ls"}, // a JSON-quoted key
        {R"({'cmd': 'ls'})", "ls"},
        {R"({cmd  :  "ls"})", "ls"},            // spaces around the colon
        {R"({xcmd: "no", cmd: "yes"})", "yes"}, // a name that only ends a word is not the field
        {R"({xcmd: "no"})", std::nullopt},
        {R"({cmd: "say \"hi\"\nnext\tx\\y"})", "say \"hi\"\nnext\tx\\y"},
        {R"({cmd: ""})", ""},
        {R"({cmd: "unclosed)", std::nullopt},
        {R"({cmd: "ends in \)", std::nullopt},
        {R"({cmd: ls})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stringField("cmd", c.text), c.cmd);
    }
}

TEST(CodexToolCalls, ExecCommandsInOrderWithTheirFolders) {
    std::string code =
        R"(await tools.exec_command({cmd: "make"}); await tools.exec_command({cmd: "make test", workdir: "/w"});)";
    // The first call has no folder of its own; within its window the second one's is found.
    EXPECT_EQ(execCommands(code), (std::vector<Command>{{"make", "/w"}, {"make test", "/w"}}));

    // The folder found for the first command is the second one's, so the session's /s is not used
    // for either.
    auto events = CodexToolCalls::events(code, "c", sessionIn("/s"), at);
    EXPECT_EQ(ids(events), (std::vector<std::string>{"c#0", "c#1"}));
    EXPECT_EQ(events[0].tool, "exec_command");
    EXPECT_EQ(events[0].cwd, "/w");
    // A command has no end yet when its call is read; that comes with the output.
    EXPECT_FALSE(events[0].end);

    auto alone = CodexToolCalls::events(R"(tools.exec_command({cmd: "ls"}))", "c", sessionIn("/s"), at);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].cwd, "/s");
    EXPECT_EQ(alone[0].sessionId, "s1");
    EXPECT_EQ(alone[0].start, at);
    EXPECT_EQ(alone[0].source, ToolEvent::Source::history);
}

TEST(CodexToolCalls, CommandSummaryIsTheFirstLineCutTo400Characters) {
    auto summaryOf = [](const std::string& code) {
        auto events = CodexToolCalls::events(code, "c", sessionIn("/s"), at);
        // The placeholder tells a call that gave no event from one whose command is empty.
        return events.empty() ? std::string("<none>") : events[0].summary;
    };
    // Empty lines at the front are skipped, so the first line with text is the summary.
    EXPECT_EQ(summaryOf(R"(tools.exec_command({cmd: "\n\ncd /x\nmake"}))"), "cd /x");
    EXPECT_EQ(summaryOf(R"(tools.exec_command({cmd: ""}))"), "");
    std::string longCommand(450, 'a');
    EXPECT_EQ(summaryOf("tools.exec_command({cmd: \"" + longCommand + "\"})"), std::string(400, 'a'));
    // A field beyond the 4,000 characters after the call is not read.
    EXPECT_EQ(summaryOf("tools.exec_command({" + std::string(4000, ' ') + "cmd: \"ls\"})"), "<none>");
}

TEST(CodexToolCalls, PatchedFiles) {
    // The doubled backslashes leave a backslash and an n in the code, as a script string has them.
    // The patch names a.txt twice, deletes c.txt and has one header with a blank path, so two
    // files remain, in the order of their first mention.
    std::string patch =
        "tools.apply_patch(\"*** Begin Patch\\n*** Add File: a.txt\\n+x\\n*** Update File: b.txt\\n"
        "*** Update File: a.txt\\n*** Delete File: c.txt\\n*** Update File:   \\n*** End Patch\")";
    EXPECT_EQ(patchedFiles(patch), (std::vector<std::string>{"a.txt", "b.txt"}));
    // Real line breaks end a path too.
    EXPECT_EQ(patchedFiles("tools.apply_patch(`*** Add File: d/e.txt \n+x`)"), (std::vector<std::string>{"d/e.txt"}));
    // Headers outside a patch call count for nothing.
    EXPECT_TRUE(patchedFiles("*** Add File: a.txt\n").empty());

    auto events = CodexToolCalls::events(patch, "c", sessionIn("/s"), at);
    EXPECT_EQ(ids(events), (std::vector<std::string>{"c#p0", "c#p1"}));
    EXPECT_EQ(events[0].tool, "apply_patch");
    // A patch counts as finished at the moment of its call, unlike a command, which waits for its
    // output.
    EXPECT_EQ(events[0].end, at);
    EXPECT_EQ(events[0].filePath, "a.txt");
}

TEST(CodexToolCalls, PatchedPathsUnderHomeAreShortenedAtAFolderBoundary) {
    std::string home = UserAccount::homeFromEnvironment().value_or("");
    // With an empty home the paths below would not lie under any home folder, and the test would
    // say nothing.
    ASSERT_FALSE(home.empty());
    auto summaryOf = [](const std::string& path) {
        auto events =
            CodexToolCalls::events("tools.apply_patch(\"*** Add File: " + path + "\\n\")", "c", sessionIn("/s"), at);
        return events.at(0).summary;
    };
    EXPECT_EQ(summaryOf(home + "/p/a.txt"), "~/p/a.txt");
    // The home folder's name continued is another folder: it stays whole.
    EXPECT_EQ(summaryOf(home + "ice/x"), home + "ice/x");
}

TEST(CodexToolCalls, OneImageEventAfterCommandsAndPatches) {
    // Two image calls surround a command, yet a single image event comes out, after the command,
    // whatever the order in the code.
    std::string code =
        R"(tools.image_gen__imagegen({}); tools.exec_command({cmd: "ls"}); tools.image_gen__imagegen({});)";
    auto events = CodexToolCalls::events(code, "c", sessionIn("/s"), at);
    EXPECT_EQ(ids(events), (std::vector<std::string>{"c#0", "c#img"}));
    EXPECT_EQ(events[1].summary, "Generated an image");
    EXPECT_EQ(events[1].tool, "image_gen");
    EXPECT_TRUE(CodexToolCalls::events("console.log(1)", "c", sessionIn("/s"), at).empty());
}

TEST(CodexToolCalls, PlainFunctionCallsGiveTheSameEvents) {
    // The arguments are JSON, so the command and folder are read as fields; the id and tool are
    // the same as for script code.
    auto exec = functionEvents("exec_command", R"({"cmd": "echo about-to-fail; exit 3", "workdir": "/home/dev/app"})",
                               "call_1", sessionIn("/s"), at);
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_EQ(exec[0].id, "call_1#0");
    EXPECT_EQ(exec[0].tool, "exec_command");
    EXPECT_EQ(exec[0].summary, "echo about-to-fail; exit 3");
    EXPECT_EQ(exec[0].cwd, "/home/dev/app");

    auto patch =
        functionEvents("apply_patch", R"({"input": "*** Begin Patch\n*** Update File: /w/a.c\n*** End Patch"})",
                       "call_2", sessionIn("/s"), at);
    EXPECT_EQ(ids(patch), (std::vector<std::string>{"call_2#p0"}));
    EXPECT_EQ(patchEvents("*** Add File: b.c\n", "call_3", sessionIn("/s"), at).at(0).filePath, "b.c");

    // Other tools give no events, even if their text looks like a command. Arguments that are not
    // JSON, or a command that is not a string, give none either and raise no error.
    EXPECT_TRUE(functionEvents("spawn_agent", R"({"message": "RUN: ls"})", "c", sessionIn("/s"), at).empty());
    EXPECT_TRUE(functionEvents("exec_command", "not json", "c", sessionIn("/s"), at).empty());
    EXPECT_TRUE(functionEvents("exec_command", R"({"cmd": 5})", "c", sessionIn("/s"), at).empty());
}
