// The rollouts the real Codex 0.172 CLI wrote on Linux, read whole and in random pieces.
// The expected figures were worked out from the files by hand.

#include "Codex/CodexRolloutReader.h"

#include "Platform/Files.h"
#include "TestSupport/Fixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The result is dereferenced unchecked, so pass only literals that parse.
Instant iso(const char* text) { return *Instant::fromIso8601(text); }

struct Command {
    std::string summary;
    Instant start;
    Instant end;
    bool failed;
};

// What one rollout must yield. The token figures are, in order, input without its cached part,
// output, a figure that is 0 in all these files, cached input, and the number of usage records. In
// the first entry that is 3400, 166, 0, 2000 and 4.
struct Expected {
    std::string id;
    std::string model;
    bool isSubagent;
    Instant started;
    Instant lastTurnStart;
    Instant lastActivity; // the last task_complete of each file
    TokenCounts tokens;
    std::vector<Command> commands;
    std::optional<CodexLimits> lastLimits;
    size_t readings;
};

// Builds a reading with a 300-minute window (5 hours) followed by a 10080-minute one (7 days),
// with no plan and no credits. The windows are compared as a vector, so their order matters. The
// casts to double avoid a narrowing conversion inside the braces.
CodexLimits limits(const char* at, double five, int64_t fiveReset, double week, int64_t weekReset) {
    return {iso(at),
            {{300, five, Instant{double(fiveReset)}}, {10080, week, Instant{double(weekReset)}}},
            std::nullopt,
            false};
}

const std::vector<Expected>& expectations() {
    // Built once, on the first call, and shared by reference afterwards. In these recordings the
    // windows reset one hour and three days after the whole second of the reading: 08:22:10 is
    // 1797236530, which gives 1797240130 and 1797495730.
    static const std::vector<Expected> all = {
        {"01a273a4-fe21-7743-963c-f768d0b42b80",
         "gpt-5.6-sol",
         false,
         iso("2026-12-14T08:22:02.541Z"),
         iso("2026-12-14T08:22:10.688Z"),
         iso("2026-12-14T08:22:10.985Z"),
         {3400, 166, 0, 2000, 4},
         {{"echo hello-from-A; ls -la", iso("2026-12-14T08:22:02.800Z"), iso("2026-12-14T08:22:02.939Z"), false},
          {"echo resumed; uname -s", iso("2026-12-14T08:22:10.785Z"), iso("2026-12-14T08:22:10.923Z"), false}},
         limits("2026-12-14T08:22:10.977Z", 12.5, 1797240130, 40, 1797495730),
         4},
        {"01a273a5-0513-7c00-9cba-35beb181431f",
         "gpt-5.6-sol",
         false,
         iso("2026-12-14T08:22:04.323Z"),
         iso("2026-12-14T08:22:04.462Z"),
         iso("2026-12-14T08:22:08.876Z"),
         {1700, 83, 0, 1000, 2},
         {{"echo start; sleep 4; echo end", iso("2026-12-14T08:22:04.620Z"), iso("2026-12-14T08:22:08.804Z"), false}},
         limits("2026-12-14T08:22:08.869Z", 12.5, 1797240128, 40, 1797495728),
         2},
        {"01a273a5-239f-7b40-b8c5-65fd1f42ee1c",
         "mock-model",
         false,
         iso("2026-12-14T08:22:12.138Z"),
         iso("2026-12-14T08:22:12.249Z"),
         iso("2026-12-14T08:22:12.514Z"),
         {1700, 83, 0, 1000, 2},
         {{"echo about-to-fail; exit 3", iso("2026-12-14T08:22:12.381Z"), iso("2026-12-14T08:22:12.462Z"), true}},
         limits("2026-12-14T08:22:12.506Z", 55, 1797240132, 61.5, 1797495732),
         2},
        {"01a273a5-2b23-73d3-ae05-7d78119ccdf6",
         "gpt-5.6-sol",
         false,
         iso("2026-12-14T08:22:14.058Z"),
         iso("2026-12-14T08:22:14.147Z"),
         iso("2026-12-14T08:22:15.738Z"),
         {2400, 128, 0, 2000, 3},
         {}, // it only spawned and waited for a sub-agent
         limits("2026-12-14T08:22:15.731Z", 12.5, 1797240135, 40, 1797495735),
         3},
        {"01a273a5-2c27-7b51-9008-c0f437ba3b9b",
         "gpt-5.6-sol",
         true,
         iso("2026-12-14T08:22:14.315Z"),
         iso("2026-12-14T08:22:14.329Z"),
         iso("2026-12-14T08:22:15.666Z"),
         {1100, 87, 0, 2000, 2},
         {{"echo from-subagent; sleep 1", iso("2026-12-14T08:22:14.459Z"), iso("2026-12-14T08:22:15.610Z"), false}},
         limits("2026-12-14T08:22:15.659Z", 12.5, 1797240135, 40, 1797495735),
         2},
        {"01a273a5-36a0-7721-9fde-25c74facb0a4",
         "gpt-5.6-sol",
         false,
         iso("2026-12-14T08:22:17.010Z"),
         iso("2026-12-14T08:22:17.126Z"),
         iso("2026-12-14T08:22:17.683Z"),
         {1700, 83, 0, 1000, 2},
         {{"echo no-limits", iso("2026-12-14T08:22:17.325Z"), iso("2026-12-14T08:22:17.582Z"), false}},
         std::nullopt,
         0}, // its rate limits are null
    };
    return all;
}

// Finds the file by the session id inside its name. If none matches, the failure is recorded
// without stopping the test, since a function that returns a value cannot use the ASSERT macros;
// the empty text then fails the later comparisons as well.
std::string rolloutText(const std::string& id) {
    std::string folder = recordedCodexDir() + "/.codex/sessions/2026/12/14";
    for (const auto& name : Files::list(folder))
        if (name.find(id) != std::string::npos) return *Files::read(folder + "/" + name);
    ADD_FAILURE() << "no rollout for " << id;
    return {};
}

// The id is set beforehand because commands and usage keys are expected to carry the id of the
// session handed to the reader.
CodexRolloutReader freshReader(const std::string& id) {
    CodexSession session;
    session.id = id;
    return CodexRolloutReader(session);
}

// The text in pieces of whole lines, cut at random places.
std::vector<std::string_view> randomPieces(std::string_view text, std::mt19937& random) {
    // The pieces are views into the caller's text, which must outlive them.
    std::vector<std::string_view> pieces;
    std::uniform_int_distribution<size_t> length(1, 8000);
    while (!text.empty()) {
        // The random length only says where the search for a line end begins, so a piece holds at
        // least one whole line and may run past 8000 bytes. With "ab\ncd\n" and length 1, the
        // search from index 1 finds the break at 2 and the piece is "ab\n". Without a further line
        // break the rest goes out as the last piece.
        size_t end = text.find('\n', std::min(length(random), text.size() - 1));
        end = end == std::string_view::npos ? text.size() : end + 1;
        pieces.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return pieces;
}

// Compares a reader that has taken in a whole rollout with its expected figures. The last turn's
// end is also the latest activity in these recordings, so one expected value serves both checks.
void expectRead(const CodexRolloutReader& reader, const Expected& e) {
    const auto& s = reader.session;
    EXPECT_EQ(s.cwd, "/home/dev/app");
    EXPECT_EQ(s.originator, "codex_exec");
    EXPECT_EQ(s.howRun(), "Terminal (CLI)");
    EXPECT_EQ(s.cliVersion, "0.172.0");
    EXPECT_EQ(s.model, e.model);
    EXPECT_EQ(s.isSubagent, e.isSubagent);
    EXPECT_EQ(s.started, e.started);
    EXPECT_EQ(s.turnStarted, e.lastTurnStart);
    EXPECT_EQ(s.turnEnded, e.lastActivity);
    EXPECT_EQ(s.lastActivity, e.lastActivity);
    EXPECT_FALSE(s.isWorking());
    EXPECT_TRUE(s.recognised);

    // Every response of a session fell in the 08:20 slot of its one model and folder.
    UsageTables::Buckets tokens = {{UsageKey{1797236400, e.id, "/home/dev/app", e.model, "Terminal (CLI)"}, e.tokens}};
    // Comparing the whole map also rules out a stray second key. Slots are 600 seconds long:
    // 1797236400 is 08:20:00, and even the latest session, ending at 08:22:17, stays inside it.
    EXPECT_EQ(reader.buckets, tokens);

    // Must stop here on a mismatch, because the loop indexes both lists by the expected count.
    ASSERT_EQ(reader.commands.size(), e.commands.size());
    for (size_t i = 0; i < e.commands.size(); ++i) {
        const auto& command = reader.commands[i];
        SCOPED_TRACE(command.summary);
        EXPECT_EQ(command.sessionId, e.id);
        EXPECT_EQ(command.tool, "exec_command");
        EXPECT_EQ(command.summary, e.commands[i].summary);
        EXPECT_EQ(command.cwd, "/home/dev/app");
        EXPECT_EQ(command.start, e.commands[i].start);
        EXPECT_EQ(command.end, e.commands[i].end);
        EXPECT_EQ(command.isError, e.commands[i].failed);
    }
    EXPECT_EQ(reader.limits.size(), e.readings);
    // Earlier readings are checked by number alone; just the newest is compared in full. A session
    // without readings has to compare as no value, since back() on an empty vector is undefined.
    EXPECT_EQ(reader.limits.empty() ? std::nullopt : std::optional(reader.limits.back()), e.lastLimits);
}

} // namespace

// The reader carries its state from one read to the next, so where the text is cut must not change
// the result. The whole read is checked against the table first and then serves as the reference
// for five differently cut reads.
TEST(CodexRolloutFixtures, ReadWholeAndInRandomPiecesAlike) {
    // A fixed seed lets a failing run be repeated. The generator is shared by all rounds, so the
    // cuts differ from round to round.
    std::mt19937 random(20261214);
    for (const auto& expected : expectations()) {
        SCOPED_TRACE(expected.id);
        std::string text = rolloutText(expected.id);

        auto whole = freshReader(expected.id);
        whole.read(text);
        expectRead(whole, expected);

        for (int round = 0; round < 5; ++round) {
            // Each round needs a new reader, or the tokens would be added on top of those of the
            // round before.
            auto pieces = freshReader(expected.id);
            for (auto piece : randomPieces(text, random)) pieces.read(piece);
            EXPECT_EQ(pieces.session, whole.session);
            EXPECT_EQ(pieces.buckets, whole.buckets);
            EXPECT_EQ(pieces.commands, whole.commands);
            EXPECT_EQ(pieces.limits, whole.limits);
        }
    }
}
