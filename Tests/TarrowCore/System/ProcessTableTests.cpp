/*
 * Checks how text in ps's column layout becomes process entries, and how a table built from
 * entries answers questions about parents and children. Most tests use made-up text or entries, so
 * their results don't depend on what is running. Parsing reads start times in the local zone, so
 * tests that compare them set the zone first. The table tests pass entries straight to the
 * constructor, then query the indexes and the walks up and down the tree.
 */
#include "System/ProcessTable.h"

#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>

namespace {

ProcessEntry entry(int32_t pid, int32_t ppid, std::string command = "cmd") {
    ProcessEntry e;
    e.pid = pid;
    e.ppid = ppid;
    e.command = std::move(command);
    return e;
}

// Keeps the order of the entries, so comparing with a list of pids checks the order of a result as
// well as its members.
std::vector<int32_t> pids(const std::vector<ProcessEntry>& entries) {
    std::vector<int32_t> list;
    for (const auto& e : entries) list.push_back(e.pid);
    return list;
}

// Local time zone for the life of the object.
class ScopedTimeZone {
public:
    // The member is initialised before the body runs, so tzset already reads the new zone.
    explicit ScopedTimeZone(const char* zone) : environment_("TZ", zone) { ::tzset(); }
    ~ScopedTimeZone() { ::tzset(); }

private:
    ScopedEnvironment environment_;
};

} // namespace

TEST(ProcessTable, ParsesPsLines) {
    ScopedTimeZone zone("UTC");
    auto entries =
        ProcessTable::parse("  123     1   501   0.0  20480 Mon Jan  5 09:03:07 2026 /usr/bin/tool  --flag\n");
    ASSERT_EQ(entries.size(), 1u);
    const auto& e = entries[0];
    EXPECT_EQ(e.pid, 123);
    EXPECT_EQ(e.ppid, 1);
    EXPECT_EQ(e.uid, 501);
    EXPECT_EQ(e.cpu, 0.0);
    // The rss column counts units of 1024 bytes: 20480 * 1024 = 20971520.
    EXPECT_EQ(e.memory, 20971520);
    EXPECT_EQ(e.started.seconds, 1767603787.0);
    EXPECT_EQ(e.command, "/usr/bin/tool  --flag");
}

TEST(ProcessTable, StartTimeIsLocalTime) {
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    auto entries = ProcessTable::parse(
        "5 1 0 12.5 1 Mon Jan 5 09:03:07 2026 x\n"
        "6 1 0 +1 1 Sun Jul 5 09:03:07 2026  leading space kept\n");
    ASSERT_EQ(entries.size(), 2u);
    // The zone is one hour ahead of UTC in January, so the same clock time falls 3600 seconds
    // earlier.
    EXPECT_EQ(entries[0].started.seconds, 1767603787.0 - 3600);
    EXPECT_EQ(entries[0].cpu, 12.5);
    EXPECT_EQ(entries[1].started.seconds, 1783242187.0 - 7200); // summer time
    // One space after the year separates the columns; the second belongs to the command.
    EXPECT_EQ(entries[1].command, " leading space kept");
}

TEST(ProcessTable, SkipsMalformedLinesAlone) {
    const char* bad[] = {
        "7 1 0 0.0 100 Mon Jan 5 09:03:07 2026",               // no command
        "7 1 0 0.0 100 Mon Jan 5 09:03:07",                    // short
        "x7 1 0 0.0 100 Mon Jan 5 09:03:07 2026 cmd",          // pid
        "7 1 0 zero 100 Mon Jan 5 09:03:07 2026 cmd",          // pcpu
        "7 1 0 0.0 1.5 Mon Jan 5 09:03:07 2026 cmd",           // rss
        "7 1 0 0.0 100 Mon Jxn 5 09:03:07 2026 cmd",           // month
        "7 1 0 0.0 100 Mon Feb 30 09:03:07 2026 cmd",          // day
        "7 1 0 0.0 100 Mon Jan 5 9:03 2026 cmd",               // time
        "99999999999 1 0 0.0 100 Mon Jan 5 09:03:07 2026 cmd", // does not fit 32 bits
    };
    for (const char* line : bad) {
        // The bad line stands between two good ones and a blank line follows it, so the result 1,
        // 2 shows that parsing carries on past both.
        std::string text =
            std::string("1 0 0 0.0 1 Mon Jan 5 09:03:07 2026 a\n") + line + "\n\n2 1 0 0.0 1 Mon Jan 5 09:03:07 2026 b";
        EXPECT_EQ(pids(ProcessTable::parse(text)), (std::vector<int32_t>{1, 2})) << line;
    }
}

TEST(ProcessTable, EmptyOutputGivesAnEmptyTable) {
    ProcessTable table(Instant{5}, ProcessTable::parse(""));
    EXPECT_TRUE(table.byPID.empty());
    EXPECT_TRUE(table.children.empty());
    EXPECT_EQ(table.date.seconds, 5);
}

TEST(ProcessTable, IndexesKeepTheFirstEntryAndEveryChild) {
    ProcessTable table(Instant{}, {entry(10, 1, "first"), entry(11, 10), entry(10, 2, "second"), entry(12, 10)});
    // Four entries go in and three stay: the second entry for pid 10 doesn't replace the first,
    // yet it still lists 10 under parent 2.
    EXPECT_EQ(table.byPID.size(), 3u);
    EXPECT_EQ(table.byPID.at(10).command, "first");
    EXPECT_EQ(table.children.at(1), std::vector<int32_t>{10});
    EXPECT_EQ(table.children.at(2), std::vector<int32_t>{10});
    EXPECT_EQ(table.children.at(10), (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(table.all().size(), 3u);
}

TEST(ProcessTable, Descendants) {
    // 50 has no entry of its own; 60 and 61 are each other's parent.
    ProcessTable table(Instant{}, {entry(51, 50), entry(52, 50), entry(53, 51), entry(54, 53), entry(60, 61),
                                   entry(61, 60), entry(62, 99)});
    EXPECT_EQ(pids(table.descendants(50)), (std::vector<int32_t>{52, 51, 53, 54}));
    // The walk must end although 61 leads back to 60.
    EXPECT_EQ(pids(table.descendants(60)), (std::vector<int32_t>{61}));
    EXPECT_TRUE(table.descendants(54).empty());
    EXPECT_TRUE(table.descendants(1234).empty());
}

TEST(ProcessTable, Ancestor) {
    std::vector<ProcessEntry> chain = {entry(2, 1), entry(3, 2), entry(4, 3), entry(8, 8), entry(9, 0)};
    for (int32_t pid = 100; pid < 170; ++pid) chain.push_back(entry(pid, pid - 1));
    ProcessTable table(Instant{}, chain);
    EXPECT_EQ(table.ancestor(4, {4}), 4);
    // Both 2 and 3 are above 4; the nearer one wins.
    EXPECT_EQ(table.ancestor(4, {2, 3}), 3);
    EXPECT_EQ(table.ancestor(4, {1}), 1); // a parent without an entry is still tested
    EXPECT_EQ(table.ancestor(4, {77}), std::nullopt);
    EXPECT_EQ(table.ancestor(8, {1}), std::nullopt); // its own parent
    EXPECT_EQ(table.ancestor(9, {0}), std::nullopt); // parent 0 ends the walk
    // From 163 down to 100 is 63 steps, the furthest the walk goes; from 164 it would take 64.
    EXPECT_EQ(table.ancestor(163, {100}), 100);      // the pid and 63 ancestors
    EXPECT_EQ(table.ancestor(164, {100}), std::nullopt);
}

TEST(ProcessTable, NameFallsBackToTheCommand) {
    // A pid this high belongs to no running process, so neither path can be found and the name has
    // to come from the command.
    ProcessEntry gone = entry(INT_MAX - 1, 1, "/usr/local/bin/node /srv/app/server.js --port 3");
    EXPECT_FALSE(gone.executablePath());
    EXPECT_FALSE(gone.workingDirectory());
    // The first word is cut at the space, then only what follows its last slash is kept.
    EXPECT_EQ(gone.name(), "node");
    gone.command = "  ";
    // With no word to take, the command is returned as it is.
    EXPECT_EQ(gone.name(), "  ");
    gone.command = "[kworker/0:1]";
    EXPECT_EQ(gone.name(), "0:1]");
}
