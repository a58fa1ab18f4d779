/*
 * Checks how hook logs, one JSON record to a line, turn into tool events, session end times,
 * process ids and container traces. The tests write logs into a temporary folder, pass them to a
 * HookLogReader with a chosen clock and compare what comes back. The reader keeps state between
 * calls, so several tests refresh one reader again after growing or rewriting its log. Log times
 * are milliseconds while Instant counts seconds, so 1797206401000 in a line is Instant{1797206401}
 * in an expectation. Two tests depend on running as root, since they need files with a particular
 * owner.
 */
#include "Claude/HookLogReader.h"
#include "Hooks/BackgroundTools.h"

#include "Platform/Files.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/TempDir.h"
#include "Hooks/HookLog.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const Instant now{1797206400 + 3600}; // an hour after the fixtures begin

std::string fixture(const char* name) { return *Files::read(fixturePath(std::string("hook-log/") + name)); }

// Grows a log by reading it whole and writing it back with the text added; a file that cannot be
// read counts as empty. The write returns something false on success, hence ASSERT_FALSE. A failed
// assertion here leaves only this helper, and the calling test carries on.
void appendTo(const std::string& path, std::string_view text) {
    std::string all = Files::read(path).value_or("");
    all += text;
    ASSERT_FALSE(Files::writeAtomically(path, all, 0600));
}

// Returns a pointer into read.events, or null when the id is absent. The pointer is good only
// while that reading lives and is not assigned anew, so look the event up again after each
// refresh.
const ToolEvent* findEvent(const HookLogReader::Read& read, std::string_view id) {
    auto found = std::find_if(read.events.begin(), read.events.end(), [&](const ToolEvent& e) { return e.id == id; });
    return found == read.events.end() ? nullptr : &*found;
}

// Builds an expected event for comparison as a whole. Times are in seconds, and an empty end
// stands for a call that has not finished.
ToolEvent hookEvent(const char* id, const char* session, const char* tool, const char* summary, double start,
                    std::optional<double> end, bool isError, bool isBackground, std::optional<std::string> cwd) {
    ToolEvent event;
    event.id = id;
    event.sessionId = session;
    event.tool = tool;
    event.summary = summary;
    event.start = Instant{start};
    if (end) event.end = Instant{*end};
    event.isError = isError;
    event.isBackground = isBackground;
    event.cwd = cwd;
    event.source = ToolEvent::Source::hook;
    return event;
}

} // namespace

TEST(HookLogReader, ReadsHostLogUpToItsLastCompleteLine) {
    TempDir dir;
    std::string log = dir.write("events.jsonl", fixture("host.jsonl"));
    HookLogReader reader;
    auto read = reader.refresh(std::vector<std::string>{log}, now);

    const ToolEvent expected[] = {
        hookEvent("toolu_1", "s1", "Bash", "npm test", 1797206401, 1797206403, true, false, "/home/dev/app"),
        // PostToolUse without a PreToolUse: finished at once, named by its tool.
        hookEvent("toolu_2", "s1", "Read", "Read", 1797206404, 1797206404, false, false, "/home/dev/app"),
        hookEvent("toolu_3", "s1", "Bash", "sleep 100", 1797206405, std::nullopt, false, true, std::nullopt),
        hookEvent("toolu_5", "s2", "Bash", "Bash", 1797206407, std::nullopt, false, false, std::nullopt),
    };
    // The count comes first because the loop below looks events up by id, which would not notice
    // an extra one.
    ASSERT_EQ(read.events.size(), std::size(expected));
    for (const auto& e : expected) {
        const ToolEvent* found = findEvent(read, e.id);
        ASSERT_TRUE(found) << e.id;
        EXPECT_EQ(*found, e) << e.id;
    }
    // The background call escaped the byte marks (blanks after the colon): it still
    // counts for the process ids and the latest record, but makes no event.
    EXPECT_EQ(read.sessionPIDs, (std::map<std::string, int32_t>{{"s1", 4100}, {"s2", 4201}}));
    EXPECT_EQ(read.ended, (std::map<std::string, Instant>{{"s1", Instant{1797206410}}}));
    EXPECT_EQ(read.lastRecord, Instant{1797206410});
    EXPECT_TRUE(read.traces.empty());

    // The unfinished last line is taken once its line feed arrives, and only once.
    appendTo(log, "}\n");
    // The same reader goes on from where it stopped, so the held-back start of the line and the
    // new brace must join into one record. That adds toolu_6 to the four events above and moves
    // the latest record from 1797206410 to 1797206411.
    read = reader.refresh(std::vector<std::string>{log}, now);
    ASSERT_TRUE(findEvent(read, "toolu_6"));
    EXPECT_EQ(findEvent(read, "toolu_6")->summary, "make");
    EXPECT_EQ(read.lastRecord, Instant{1797206411});
    EXPECT_EQ(read.events.size(), 5u);

    // Nothing new: the same result.
    auto again = reader.refresh(std::vector<std::string>{log}, now);
    EXPECT_EQ(again.events.size(), read.events.size());
    EXPECT_EQ(again.sessionPIDs, read.sessionPIDs);
    EXPECT_EQ(again.ended, read.ended);
    EXPECT_EQ(again.lastRecord, read.lastRecord);
}

// A log read piece by piece as it grows (lines cut anywhere) gives what one reading of the
// whole log gives. A refresh that finds nothing new hands out the last reading itself; one
// whose retention cut-off drops a call makes a new one.
TEST(HookLogReader, GrowingLogReadInPiecesEqualsOneReading) {
    TempDir dir;
    const double begun = 1797206400;
    // Gives the time of step n in milliseconds, 600 seconds a step: step 1 is 1797207000000. The
    // cast to an integer matters, because std::to_string on a double would add decimals.
    auto at = [&](int n) { return std::to_string(static_cast<long long>((begun + n * 600.0) * 1000)); };
    std::string text;
    for (int n = 0; n < 60; ++n) {
        const std::string session = "s" + std::to_string(n % 3);
        // Steps 9, 19, 29 and so on end a session where a PostToolUse would have stood. The calls
        // begun one step earlier, such as toolu_4 at step 8, therefore stay open, and the
        // comparison covers finished and unfinished calls alike.
        if (n % 10 == 9) text += R"({"t":)" + at(n) + R"(,"e":"SessionEnd","s":")" + session + "\"}\n";
        else
            text += R"({"t":)" + at(n) + R"(,"e":")" + (n % 2 ? "PostToolUse" : "PreToolUse") + R"(","s":")" + session +
                    R"(","tool":"Bash","id":"toolu_)" + std::to_string(n / 2) + R"(","sum":"make )" +
                    std::to_string(n) + R"(","pid":)" + std::to_string(4000 + n % 3) + "}\n";
        // Mixes raw container lines in with the host lines, at steps 3, 10, 17 and so on, so
        // traces for c0 and c1 are built piecemeal as well.
        if (n % 7 == 3)
            text += R"({"t":)" + at(n) + R"(,"ctr":"box","hook_event_name":"UserPromptSubmit","session_id":"c)" +
                    std::to_string(n % 2) + "\"}\n";
    }
    // Puts the cut-off 1800 seconds after the first record. Calls starting at 0 and 1200 seconds
    // fall before it, while toolu_2, starting at 2400, stays.
    const Instant late{begun + HookLogReader::retentionSeconds + 3 * 600};
    std::string log = dir.write("events.jsonl", "");
    const std::vector<std::string> files{log};
    HookLogReader growing;
    // Pieces of 97 bytes do not match the line lengths, so refreshes keep meeting a log that ends
    // inside a line. The clock used here is 600 seconds past the last step.
    for (size_t from = 0; from < text.size(); from += 97) {
        appendTo(log, text.substr(from, 97));
        growing.sharedRefresh(files, Instant{begun + 36000});
    }
    auto pieces = growing.sharedRefresh(files, late);
    HookLogReader whole;
    auto once = whole.sharedRefresh(files, late);

    // Sorts by id because the order of events is not part of what is compared. It takes the vector
    // by value, so the reading handed out stays as it was. The order is that of text, with
    // toolu_10 before toolu_2, which is enough when both sides use it.
    auto byID = [](std::vector<ToolEvent> events) {
        std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return events;
    };
    EXPECT_EQ(byID(pieces->events), byID(once->events));
    EXPECT_EQ(pieces->events.size(), 28u); // 30 calls, the first two gone
    EXPECT_EQ(pieces->sessionPIDs, once->sessionPIDs);
    EXPECT_EQ(pieces->ended, once->ended);
    EXPECT_EQ(pieces->lastRecord, once->lastRecord);
    EXPECT_EQ(pieces->traces, once->traces);

    // Compares the two handles, not their contents: one second later the cut-off passes no further
    // call, so the very same reading must come back.
    EXPECT_EQ(growing.sharedRefresh(files, late + 1), pieces);
    // The cut-off now stands at 2400 seconds, exactly where toolu_2 starts. A call that old is
    // dropped even though it ended at 3000, so the start decides, and 28 becomes 27.
    auto later = growing.sharedRefresh(files, late + 600);
    EXPECT_NE(later, pieces);
    EXPECT_EQ(later->events.size(), 27u);
    EXPECT_EQ(pieces->events.size(), 28u); // a reading handed out never changes
}

TEST(HookLogReader, SessionStartAfterEndAndRepeatedPreToolUse) {
    TempDir dir;
    // Two reversals in one log: session a ends and then starts again, which must clear its end
    // time, and id x is started anew after it had finished.
    std::string log = dir.write(
        "events.jsonl",
        "{\"t\":1797206400000,\"e\":\"SessionEnd\",\"s\":\"a\"}\n"
        "{\"t\":1797206401000,\"e\":\"SessionStart\",\"s\":\"a\"}\n"
        "{\"t\":1797206402000,\"e\":\"PreToolUse\",\"s\":\"a\",\"tool\":\"Bash\",\"id\":\"x\",\"sum\":\"one\"}\n"
        "{\"t\":1797206403000,\"e\":\"PostToolUse\",\"s\":\"a\",\"tool\":\"Bash\",\"id\":\"x\",\"sum\":\"one\"}\n"
        "{\"t\":1797206404000,\"e\":\"PreToolUse\",\"s\":\"a\",\"tool\":\"Bash\",\"id\":\"x\",\"sum\":\"two\"}\n");
    HookLogReader reader;
    auto read = reader.refresh(std::vector<std::string>{log}, now);
    EXPECT_TRUE(read.ended.empty());
    ASSERT_EQ(read.events.size(), 1u);
    // The second PreToolUse replaces the whole event: the summary is the new one, the start moves
    // to 1797206404, and the end set by the PostToolUse a second earlier is gone.
    EXPECT_EQ(read.events[0].summary, "two");
    EXPECT_EQ(read.events[0].start, Instant{1797206404});
    EXPECT_FALSE(read.events[0].end);
}

TEST(HookLogReader, ShrunkFileIsReadAgainFromTheStart) {
    TempDir dir;
    std::string full = fixture("host.jsonl");
    std::string log = dir.write("events.jsonl", full);
    HookLogReader reader;
    auto first = reader.refresh(std::vector<std::string>{log}, now);
    // Rewritten with only its first four lines, as compaction would.
    std::string shorter;
    size_t at = 0;
    // Each pass moves to the start of the next line, so afterwards the value is the length of the
    // first four lines with their line feeds. The fixture needs at least four line feeds: a failed
    // search gives npos, and adding 1 wraps it round to 0.
    for (int i = 0; i < 4; ++i) at = full.find('\n', at) + 1;
    ASSERT_FALSE(Files::writeAtomically(log, full.substr(0, at), 0600));
    auto second = reader.refresh(std::vector<std::string>{log}, now);
    // Reading the first lines a second time must not double the events already held, so the count
    // stays as it was.
    EXPECT_EQ(second.events.size(), first.events.size());
    EXPECT_EQ(*findEvent(second, "toolu_1"), *findEvent(first, "toolu_1"));
    // Lines appended after the rewrite are read from the new offset.
    appendTo(log, "{\"t\":1797206420000,\"e\":\"PreToolUse\",\"s\":\"s9\",\"tool\":\"Bash\",\"id\":\"late\"}\n");
    EXPECT_TRUE(findEvent(reader.refresh(std::vector<std::string>{log}, now), "late"));
}

TEST(HookLogReader, RawContainerLinesBecomeRecordsAndTraces) {
    TempDir dir;
    std::string log = dir.write("project/.claude/tarrow/events.jsonl", fixture("container.jsonl"));
    HookLogReader reader;
    auto read = reader.refresh(std::vector<std::string>{log}, now);

    ASSERT_EQ(read.events.size(), 1u);
    // A cut character from the JavaScript recorder is read, not dropped.
    EXPECT_EQ(read.events[0], hookEvent("toolu_c1", "c1", "Bash", "go test ./... \uFFFD", 1797206402, 1797206403.5,
                                        true, false, "/workspaces/app/sub"));
    // A trace holds the log it came from, the folder, the first and last record times and the name
    // of the last event. c1 runs from 1797206400 to 1797206403.5; c2 left a single record, so its
    // two times are equal.
    HookLogReader::SessionTrace c1{log, "/workspaces/app/sub", Instant{1797206400}, Instant{1797206403.5},
                                   "PostToolUse"};
    HookLogReader::SessionTrace c2{log, std::nullopt, Instant{1797206407}, Instant{1797206407}, "Stop"};
    EXPECT_EQ(read.traces, (std::map<std::string, HookLogReader::SessionTrace>{{"c1", c1}, {"c2", c2}}));
    EXPECT_EQ(read.lastRecord, Instant{1797206407});
    EXPECT_TRUE(read.sessionPIDs.empty());
    EXPECT_FALSE(BackgroundTools::containsMark(fixture("container.jsonl"))); // "tool_name" is no mark
}

TEST(HookLogReader, RawLineWithoutToolMakesOnlyATrace) {
    TempDir dir;
    std::string log = dir.write(
        "events.jsonl", "{\"t\":1000,\"ctr\":\"box\",\"hook_event_name\":\"UserPromptSubmit\",\"session_id\":\"r\"}\n");
    HookLogReader reader;
    // The record's time of 1000 is one second, and the clock stands at 2000 seconds, so retention
    // does not remove the trace.
    auto read = reader.refresh(std::vector<std::string>{log}, Instant{2000});
    EXPECT_TRUE(read.events.empty());
    ASSERT_EQ(read.traces.count("r"), 1u);
    EXPECT_EQ(read.traces["r"].lastEvent, "UserPromptSubmit");
    EXPECT_EQ(read.traces["r"].started, Instant{1});
    EXPECT_EQ(read.traces["r"].last, Instant{1});
    EXPECT_GE(*read.lastRecord, Instant{1});
}

TEST(HookLogReader, DropsEventsAndTracesAfterThreeDays) {
    TempDir dir;
    const double begun = 1797206400;
    // Tests the edge of the retention time. With the clock exactly retentionSeconds after the
    // first record, that record and the trace of the same age go, while the call one millisecond
    // younger stays.
    std::string log =
        dir.write("events.jsonl",
                  "{\"t\":1797206400000,\"e\":\"PreToolUse\",\"s\":\"a\",\"tool\":\"Bash\",\"id\":\"old\"}\n"
                  "{\"t\":1797206400001,\"e\":\"PreToolUse\",\"s\":\"a\",\"tool\":\"Bash\",\"id\":\"kept\"}\n"
                  "{\"t\":1797206400000,\"ctr\":\"b\",\"hook_event_name\":\"Stop\",\"session_id\":\"t1\"}\n");
    HookLogReader reader;
    auto read = reader.refresh(std::vector<std::string>{log}, Instant{begun + HookLogReader::retentionSeconds});
    ASSERT_EQ(read.events.size(), 1u);
    EXPECT_EQ(read.events[0].id, "kept");
    EXPECT_TRUE(read.traces.empty());
    EXPECT_EQ(read.lastRecord, Instant::fromMilliseconds(1797206400001)); // never pruned
}

TEST(HookLogReader, HostRefreshReadsYesterdayAndToday) {
    TempDir dir;
    ClaudePaths paths;
    paths.supportDir = dir / "support";
    Files::makeDirectories(paths.hookDir());
    // Noon in UTC, so that going back by whole days stays far from a UTC day change.
    Instant today{1797206400 + 12 * 3600};
    auto line = [](const char* id, double t) {
        return "{\"t\":" + std::to_string(static_cast<long long>(t * 1000)) +
               ",\"e\":\"PreToolUse\",\"s\":\"a\",\"tool\":\"Bash\",\"id\":\"" + id + "\"}\n";
    };
    // This record is two days old and so still within the three-day retention. Its absence from
    // the result shows that the file was never chosen, not that its event was pruned.
    Files::writeAtomically(HookLog::file(paths, today - 2 * 86400), line("before", today.seconds - 2 * 86400));
    Files::writeAtomically(HookLog::file(paths, today - 86400), line("yesterday", today.seconds - 86400));
    Files::writeAtomically(HookLog::file(paths, today), line("today", today.seconds));
    HookLogReader reader;
    auto read = reader.refresh(paths, today);
    EXPECT_EQ(read.events.size(), 2u);
    EXPECT_TRUE(findEvent(read, "yesterday"));
    EXPECT_TRUE(findEvent(read, "today"));
}

TEST(HookLogReaderAsRoot, SkipsLinksFifosAndOtherUsersFiles) {
    TempDir dir;
    std::string line = "{\"t\":1797206400000,\"e\":\"PreToolUse\",\"s\":\"a\",\"tool\":\"Bash\",\"id\":\"x\"}\n";
    // The target holds a valid line, so a reader that followed the link would produce an event and
    // fail the test.
    std::string target = dir.write("target.jsonl", line);
    std::string link = dir / "link.jsonl";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    std::string fifo = dir / "fifo.jsonl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> files = {link, fifo, dir / "missing.jsonl"};
    // Giving a file to another user takes root, so an ordinary run covers just the link, the FIFO
    // and the missing file. The rule concerns owners other than root: ReadsALogARootContainerWrote
    // expects root's log to be read.
    if (::geteuid() == 0) {
        std::string foreign = dir.write("foreign.jsonl", line);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        files.push_back(foreign);
    }
    HookLogReader reader;
    auto read = reader.refresh(files, now); // returns at once: the FIFO is never waited on
    EXPECT_TRUE(read.events.empty());
}

TEST(HookLogReader, GivesUpALineLongerThanOneRead) {
    TempDir dir;
    // The line is 1000 bytes longer than one refresh may read, so the first refresh finds no line
    // feed and returns no event. It must still move forward: the second one passes over the rest
    // of the line and reaches the record behind it. Were the unfinished line kept and awaited, the
    // log would be stuck there for good.
    std::string huge(HookLogReader::maxBytesPerRefresh + 1000, 'x');
    std::string log = dir.write(
        "events.jsonl",
        huge + "\n{\"t\":1797206400000,\"e\":\"PreToolUse\",\"s\":\"a\",\"tool\":\"Bash\",\"id\":\"after\"}\n");
    HookLogReader reader;
    EXPECT_TRUE(reader.refresh(std::vector<std::string>{log}, now).events.empty());
    auto read = reader.refresh(std::vector<std::string>{log}, now);
    ASSERT_EQ(read.events.size(), 1u);
    EXPECT_EQ(read.events[0].id, "after");
}

TEST(HookLogReader, AMalformedValueCostsOnlyItsOwnLine) {
    TempDir dir;
    auto pre = [](const char* id) {
        return "{\"t\":1797206400000,\"e\":\"PreToolUse\",\"s\":\"a\",\"tool\":\"Bash\",\"id\":\"" + std::string(id) +
               "\"}\n";
    };
    // Bare words simdjson starts to read as null, in every member that may be null.
    const char* malformed[] = {
        R"({"t":1797206400000,"e":"PreToolUse","s":"a","tool":"Bash","id":"bad1","cwd":nope})",
        R"({"t":1797206400000,"e":"PreToolUse","s":"a","tool":"Bash","id":"bad2","sum":n})",
        R"({"t":1797206400000,"e":"PreToolUse","s":"a","tool":"Bash","id":"bad3","pid":nan})",
        R"({"t":1797206400000,"e":"PreToolUse","s":"a","tool":"Bash","id":"bad4","err":nul})",
        R"({"t":1797206400000,"e":"PreToolUse","s":"a","tool":"Bash","id":"bad5"}trailing)",
    };
    std::string text = pre("first");
    // Puts a good line after each bad one, so an error that spills over shows up as a missing
    // neighbour. One leading line and five such neighbours make the six ids expected below.
    for (size_t i = 0; i < std::size(malformed); ++i)
        text += std::string(malformed[i]) + "\n" + pre(("after" + std::to_string(i)).c_str());
    // A last record of another kind, which proves that the reader got to the end of the log.
    text += "{\"t\":1797206401000,\"e\":\"SessionEnd\",\"s\":\"a\"}\n";
    std::string log = dir.write("events.jsonl", text);

    HookLogReader reader;
    auto read = reader.refresh(std::vector<std::string>{log}, now);
    std::vector<std::string> ids;
    for (const auto& event : read.events) ids.push_back(event.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.size(), 1 + std::size(malformed));
    EXPECT_TRUE(std::none_of(ids.begin(), ids.end(), [](const std::string& id) { return id.starts_with("bad"); }));
    EXPECT_EQ(read.ended, (std::map<std::string, Instant>{{"a", Instant{1797206401}}}));
}

TEST(HookLogReader, ATornLineCostsOnlyItsOwnEvent) {
    TempDir dir;
    // A write cut short by a full disk, then the next events glued to it on one line.
    const std::string torn = R"({"t":1797206400000,"e":"PreToolUse","s":"a","tool":"Bash","id":"torn","sum":"make )";
    // Cut after the tool name, without an id. The raw record glued behind it must survive even
    // though the line carries a background tool's name.
    const std::string background =
        R"({"t":1797206400000,"e":"PreToolUse","s":"a","tool":"mcp__ccd_sidebar__list_groups")";
    const std::string good = R"({"t":1797206401000,"e":"PreToolUse","s":"a","tool":"Bash","id":"good"})";
    const std::string raw =
        R"({"t":1797206402000,"ctr":"box","hook_event_name":"PreToolUse","session_id":"c","tool_name":"Bash","tool_use_id":"raw"})";
    const std::string whole = R"({"t":1797206403000,"e":"PreToolUse","s":"a","tool":"Bash","id":"whole"})";
    // The log has three lines with two records glued together on each. The good record comes twice
    // with the same id and counts once, so good, raw and whole make three events.
    std::string log = dir.write("events.jsonl", torn + good + "\n" + background + raw + "\n" + whole + good + "\n");

    HookLogReader reader;
    auto read = reader.refresh(std::vector<std::string>{log}, now);
    EXPECT_FALSE(findEvent(read, "torn"));
    EXPECT_TRUE(findEvent(read, "good"));
    EXPECT_TRUE(findEvent(read, "raw"));
    EXPECT_TRUE(findEvent(read, "whole")); // only its line feed was lost
    EXPECT_EQ(read.events.size(), 3u);
}

TEST(HookLogReaderAsRoot, ReadsALogARootContainerWrote) {
    // A rootful container writes the project's log as root; the app runs as the user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a root-owned file";
    TempDir dir;
    // Lets other users enter the folder, which the child needs once it has given up root. A closed
    // folder further up can still bar the way, and the child reports that as 101.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    std::string log = dir.write(
        "events.jsonl",
        R"({"t":1797206400000,"ctr":"box","hook_event_name":"PreToolUse","session_id":"c","tool_name":"Bash","tool_use_id":"x"})"
        "\n");
    ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status: 100 if it could not change user, 101 if the log
    // is out of its reach, otherwise the number of events. It leaves with _exit so that it runs
    // neither the destructor that belongs to the parent's TempDir nor the rest of the test
    // program.
    if (child == 0) {
        // As an ordinary user, reading root's file.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        if (::access(log.c_str(), R_OK) != 0) ::_exit(101);
        HookLogReader reader;
        ::_exit(static_cast<int>(reader.refresh(std::vector<std::string>{log}, now).events.size()));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Has to come before the comparison with 1, or a closed temporary folder would count as a
    // failure. Status 100 is not excused and fails there.
    if (WEXITSTATUS(status) == 101) GTEST_SKIP() << "the temporary folder is closed to other users";
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
