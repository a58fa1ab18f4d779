// The detail cards' rules: what a session started and its ports, its tokens by kind and by
// model, its CPU and memory trail, and the files it changed.

#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "Screens/Sessions/SessionPanelsViewModel.h"

#include "Kit/Fmt.h"

#include <gtest/gtest.h>

namespace {

using namespace ActivityFixtures;
using Kind = Resource::Kind;

// Checks the rules behind a session's detail cards, one panel function at a time: what it started,
// its tokens, its CPU and memory trail, and its changed files. Each test builds small inputs by
// hand and compares the finished texts, order and limits, so a change of wording or rounding shows
// up here as well as a change of rule. The panels get all they need as arguments and share no
// state between tests.
TrackedResource withPorts(TrackedResource item, std::vector<std::string> ports) {
    item.resource.ports = std::move(ports);
    return item;
}

TEST(StartedPanel, EmptyChildrenAndNothingRunning) {
    SessionInfo info = session("s1", "Fix the login");
    EXPECT_TRUE(SessionPanels::started(info, {}).nothingRunning);
    EXPECT_FALSE(SessionPanels::started(info, {}).children);

    // The MCP server is recognised from its command text and is also counted among the child
    // processes. With none of them, the second half of the sentence is dropped, as the last case
    // shows.
    info.children = {process(10, 0, 1, "npx @modelcontextprotocol/server-MCP-files")};
    auto panel = SessionPanels::started(info, {});
    EXPECT_FALSE(panel.nothingRunning);
    EXPECT_EQ(panel.children, "1 child process, 1 of them MCP servers");
    info.children.push_back(process(11, 0, 1, "node"));
    info.children.push_back(process(12, 0, 1, "bash"));
    EXPECT_EQ(SessionPanels::started(info, {}).children, "3 child processes, 1 of them MCP servers");
    info.children = {process(11, 0, 1, "node"), process(12, 0, 1, "bash")};
    EXPECT_EQ(SessionPanels::started(info, {}).children, "2 child processes");
}

// The used container is passed first but listed last, marked "(used)". The unlinked one gets no
// row.
TEST(StartedPanel, StartedFirstThenUsedAndPortsInNumberOrder) {
    const SessionInfo info = session("s1", "Fix “the” login");
    TrackedResource used = withPorts(resource("docker:cache", Kind::container, "cache", "s1", 0), {"8080", "443"});
    used.link->started = false;
    const TrackedResource unlinked = withPorts(resource("docker:x", Kind::container, "x", std::nullopt), {"80", "abc"});
    const TrackedResource db = withPorts(resource("docker:db", Kind::container, "db", "s1", std::nullopt), {"443"});
    const TrackedResource vm = resource("vm:1", Kind::vm, "colima", "s1");

    auto panel = SessionPanels::started(info, {used, unlinked, db, vm});
    std::vector<QString> names, memories;
    for (const StartedRow& row : panel.rows) names.push_back(row.name), memories.push_back(row.memory);
    EXPECT_EQ(names, (std::vector<QString>{"db", "colima", "cache (used)"}));
    // An unknown memory gives an empty text, while a known zero gives a dash.
    EXPECT_EQ(memories, (std::vector<QString>{"", Fmt::memory(100'000'000), "–"}));
    // Ports are taken from every resource passed in, even the unlinked one without a row, and 443
    // is named once though two containers have it. "abc" is no number and counts as 0, so it sorts
    // before 80. Sorting as text would put 443 before 80.
    EXPECT_EQ(panel.ports, "Ports open: abc, 80, 443, 8080");
    // Only what the session started can be stopped from here: db and the machine, not the
    // container it merely used.
    ASSERT_EQ(panel.stopTargets.size(), 2u);
    EXPECT_EQ(panel.stopTargets[0].id(), "docker:db");
    EXPECT_EQ(panel.stopTitle, "Stop everything “Fix “the” login” started?");

    EXPECT_TRUE(SessionPanels::started(info, {used}).stopTargets.empty());
    EXPECT_FALSE(SessionPanels::started(info, {vm}).ports);
}

// The whole text must be a number, with an optional sign. Anything else, trailing text included,
// gives 0, as does a value too large for 64 bits; the two extremes themselves still fit.
TEST(StartedPanel, PortTextsReadAsNumbers) {
    struct Case {
        const char* text;
        int64_t number;
    };
    for (const Case& c : std::vector<Case>{{"8080", 8080},
                                           {"+80", 80},
                                           {"-3", -3},
                                           {"80/tcp", 0},
                                           {"", 0},
                                           {"-", 0},
                                           {"99999999999999999999", 0},
                                           {"9223372036854775807", INT64_MAX},
                                           {"-9223372036854775808", INT64_MIN}})
        EXPECT_EQ(SessionPanels::portNumber(c.text), c.number) << c.text;
}

RankedRow tokenRowOf(std::string name, std::map<std::string, TokenBucket> models) {
    RankedRow row;
    row.name = std::move(name);
    for (const auto& [id, bucket] : models) row.fourteenDays = row.fourteenDays + bucket;
    // Moved only after the loop above has summed the buckets, so the row's total always matches
    // its models.
    row.modelTokens = std::move(models);
    return row;
}

TEST(TokensPanel, PlaceholderUntilThereAreTokens) {
    const RankedRow zero = tokenRowOf("s1", {});
    EXPECT_EQ(SessionPanels::tokens(std::nullopt, false, std::nullopt, "Claude").placeholder, "Reading history…");
    // A row with no tokens is not proof that there are none while the history is unread, so the
    // flag decides between the two texts.
    EXPECT_EQ(SessionPanels::tokens(zero, false, std::nullopt, "Claude").placeholder, "Reading history…");
    EXPECT_EQ(SessionPanels::tokens(zero, true, Aggregate{}, "Claude").placeholder, "None in the last 14 days.");
    RankedRow messagesOnly = zero;
    // Messages alone are not tokens: four messages still give the placeholder.
    messagesOnly.fourteenDays.messages = 4;
    EXPECT_EQ(SessionPanels::tokens(messagesOnly, true, Aggregate{}, "Claude").placeholder,
              "None in the last 14 days.");
}

TEST(TokensPanel, LinesByKindAndModelsLargestFirst) {
    // Summed over both models: input 1,500 + 98,500 = 100k, output 999 + 20,000 = 21k, cache reads
    // 12,345 + 1,000,000 = 1.0M. In a bucket, cache writes come third and reads fourth.
    const RankedRow row = tokenRowOf("s1", {{"claude-sonnet-4-5", {1500, 999, 100, 12345, 3}},
                                            {"claude-opus-4-5-20251001", {98'500, 20'000, 0, 1'000'000, 5}}});
    Aggregate agg;
    // Sonnet is listed first with 1 token and Opus second with 9, so the colors must follow usage,
    // not position in the list.
    agg.models = {tokenRowOf("claude-sonnet-4-5", {{"x", {1, 0, 0, 0, 0}}}),
                  tokenRowOf("claude-opus-4-5-20251001", {{"x", {9, 0, 0, 0, 0}}})};
    const auto panel = SessionPanels::tokens(row, true, agg, "Codex");
    EXPECT_FALSE(panel.placeholder);
    ASSERT_EQ(panel.lines.size(), 4u);
    EXPECT_EQ(panel.lines[0], (TokenLineViewModel{"Input", "uncached", "100k"}));
    EXPECT_EQ(panel.lines[1], (TokenLineViewModel{"Output", "written by Codex", "21k"}));
    EXPECT_EQ(panel.lines[2], (TokenLineViewModel{"Cache reads", std::nullopt, "1.0M"}));
    EXPECT_EQ(panel.lines[3], (TokenLineViewModel{"Cache writes", std::nullopt, "100"}));
    EXPECT_EQ(panel.modelsHeader, "By model");
    ASSERT_EQ(panel.models.size(), 2u);
    EXPECT_EQ(panel.models[0].id, "claude-opus-4-5-20251001");
    EXPECT_EQ(panel.models[0].color, Theme::series()[0]); // first in the usage order
    EXPECT_EQ(panel.models[1].color, Theme::series()[1]);
    EXPECT_EQ(panel.models[1].detail, "1.5k in · 999 out · 12k cache");

    const RankedRow one = tokenRowOf("s1", {{"gpt-5.5-codex", {10, 10, 0, 0, 1}}});
    const auto single = SessionPanels::tokens(one, true, agg, "Codex");
    EXPECT_EQ(single.modelsHeader, "Model");
    // A model missing from the aggregate takes the color after the two known ones, so it does not
    // share theirs.
    EXPECT_EQ(single.models[0].color, Theme::series()[2]); // not among the Claude models
}

// When an id occurs twice the first row wins and the two are not added up. An unknown id, or no
// aggregate at all, gives no row.
TEST(TokensPanel, FirstRowOfTheSessionIsUsed) {
    Aggregate agg;
    agg.sessions = {tokenRowOf("other", {}), tokenRowOf("s1", {{"a", {1, 0, 0, 0, 0}}}),
                    tokenRowOf("s1", {{"b", {2, 0, 0, 0, 0}}})};
    EXPECT_EQ(SessionPanels::tokenRow(agg, "s1")->modelTokens.begin()->first, "a");
    EXPECT_FALSE(SessionPanels::tokenRow(agg, "s2"));
    EXPECT_FALSE(SessionPanels::tokenRow(std::nullopt, "s1"));
}

TEST(ResourcesPanel, CaptionGivesThePeakShareAndMemoryRange) {
    auto trail = [](std::vector<double> cpus, std::vector<int64_t> memories) {
        std::vector<Sample> samples;
        for (size_t i = 0; i < cpus.size(); ++i) samples.push_back({now + double(i), cpus[i], memories[i]});
        return samples;
    };
    // Two samples are too few for a chart; the cases below show that three are enough.
    EXPECT_EQ(SessionPanels::resources(trail({1, 2}, {1, 2}), 8).collecting, "Collecting…");
    struct Case {
        double peak;
        int cores;
        const char* share;
    };
    // CPU is in percent of one core, so the share is the peak divided by the cores: 250 / 8 is
    // 31%. 1200 / 8 would be 150% and is capped at 100%, and 0 cores counts as one.
    for (const Case& c : std::vector<Case>{{20, 8, "2.5%"}, {250, 8, "31%"}, {1200, 8, "100%"}, {50, 0, "50%"}}) {
        const auto panel = SessionPanels::resources(trail({1, c.peak, 2}, {0, 0, 0}), c.cores);
        EXPECT_FALSE(panel.collecting);
        EXPECT_EQ(panel.caption,
                  QStringLiteral("Bars: CPU, up to %1 of this machine. Line: memory, – to –.").arg(c.share));
    }
    // The lowest and highest memory are neither first and last nor in order, so the range must be
    // searched for. The share is 1 / 8 = 0.125, shown as 0.1%.
    EXPECT_EQ(SessionPanels::resources(trail({1, 1, 1}, {3 << 20, 1 << 20, 2 << 20}), 8).caption,
              "Bars: CPU, up to 0.1% of this machine. Line: memory, " + Fmt::memory(1 << 20) + " to " +
                  Fmt::memory(3 << 20) + ".");
}

// The bars' scale never drops below a tenth of the machine: a 0.04 % blip is not drawn full
// height; a busy session's own peak tops the scale.
TEST(ResourcesPanel, CpuScaleHasAFloor) {
    auto trail = [](std::vector<double> cpu) {
        std::vector<Sample> samples;
        for (size_t i = 0; i < cpu.size(); ++i) samples.push_back(Sample{now - 10 + double(i), cpu[i], 1});
        return samples;
    };
    struct Case {
        std::vector<double> cpu;
        int cores;
        double top;
    };
    // Eight cores make 800, so the floor is 80 and a peak of 0.32 does not lower it, while 250
    // passes it. With 0 cores, taken as one, the floor is 10.
    for (const Case& c : std::vector<Case>{{{0, 0.32, 0}, 8, 80}, {{0, 250, 10}, 8, 250}, {{0, 3, 1}, 0, 10}}) {
        SCOPED_TRACE(c.top);
        EXPECT_EQ(SessionPanels::resources(trail(c.cpu), c.cores).cpuTop, c.top);
    }
}

TEST(FilesPanel, ChangedFilesNewestFirst) {
    std::vector<ToolEvent> events;
    auto add = [&](std::string tool, std::optional<std::string> path, Instant start) {
        ToolEvent e;
        e.tool = std::move(tool);
        e.filePath = std::move(path);
        e.start = start;
        events.push_back(e);
    };
    // Ten edits of one file, the last at now - 91, fold into one row that keeps the latest time.
    // b.cpp, at now - 50, therefore comes first.
    for (int i = 0; i < 10; ++i) add("Edit", "/src/a.cpp", now - 100 + i);
    add("Write", "/src/b.cpp", now - 50);
    // Neither of these two counts: a read changes nothing, and an edit without a path has no file
    // to list.
    add("Read", "/src/c.cpp", now);
    add("Edit", std::nullopt, now);
    auto panel = SessionPanels::files(events);
    EXPECT_EQ(panel.note, "2");
    ASSERT_EQ(panel.rows.size(), 2u);
    EXPECT_EQ(panel.rows[0].path, "/src/b.cpp");
    EXPECT_EQ(panel.countText(panel.rows[0]), "1 edit");
    EXPECT_EQ(panel.countText(panel.rows[1]), "10 edits");
    EXPECT_EQ(panel.rows[1].last, now - 91);

    events.clear();
    // The rows stop at the 12 newest, but the note still gives all 15 files. Codex's patches count
    // as changes just as edits and writes do.
    for (int i = 0; i < 15; ++i) add("apply_patch", "/f" + std::to_string(i), now - i);
    panel = SessionPanels::files(events);
    EXPECT_EQ(panel.note, "15");
    EXPECT_EQ(panel.rows.size(), 12u);
    EXPECT_EQ(panel.rows[0].path, "/f0");

    panel = SessionPanels::files({});
    EXPECT_EQ(panel.empty, "None yet.");
    EXPECT_FALSE(panel.note);
}

} // namespace
