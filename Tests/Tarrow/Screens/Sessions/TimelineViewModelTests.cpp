// The timeline's rules: which calls each filter keeps, the cut to the newest 300, the result
// texts, the marks of what a call started and the tool tags.

#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "Screens/Sessions/TimelineViewModel.h"

#include <gtest/gtest.h>

namespace {

using namespace ActivityFixtures;
using Theme::Token;

// Builds a finished call that lasts two seconds, in session "s1" and with an id-based summary, so
// a test can tell from the text which call it got. Background and error flags are left at their
// defaults; tests that need them set them on the returned value.
ToolEvent event(std::string id, std::string tool, Instant start, std::optional<std::string> filePath = std::nullopt) {
    ToolEvent e;
    e.id = std::move(id);
    e.sessionId = "s1";
    e.tool = std::move(tool);
    e.summary = "summary of " + e.id;
    e.start = start;
    e.end = start + 2;
    e.filePath = std::move(filePath);
    return e;
}

// Keeps the order of the events, so comparing its result checks both which calls were kept and how
// they were sorted.
std::vector<std::string> ids(const std::vector<ToolEvent>& events) {
    std::vector<std::string> out;
    for (const ToolEvent& e : events) out.push_back(e.id);
    return out;
}

TEST(Timeline, FilterNamesAndRawValues) {
    EXPECT_EQ(TimelineFilters::fromRawValue("files"), TimelineFilter::files);
    // Raw values match by exact case, and an unknown one gives nothing rather than falling back to
    // a default filter.
    EXPECT_EQ(TimelineFilters::fromRawValue("Files"), std::nullopt);
    EXPECT_EQ(TimelineFilters::fromRawValue("everything"), std::nullopt);
    QStringList titles;
    for (TimelineFilter filter : TimelineFilters::cases) titles << TimelineFilters::title(filter);
    // Comparing the whole list pins the order of the cases as well as their titles.
    EXPECT_EQ(titles, (QStringList{"All", "Commands", "Files", "Started something"}));
}

TEST(Timeline, EachFilterKeepsItsCallsNewestFirst) {
    // The one date at which a resource was started. A call counts as its starter by having exactly
    // this start.
    const Instant link = now - 100;
    ToolEvent background = event("bg", "Bash", now - 50);
    background.isBackground = true;
    // Listed oldest first, from 200 to 50 seconds ago, so each expected list below runs the other
    // way. "nearly" starts a millisecond after the link date and must not pass for the call that
    // started something.
    const std::vector<ToolEvent> events{
        event("bash", "Bash", now - 200),          event("lower", "bash", now - 190),
        event("exec", "exec_command", now - 180),  event("read", "Read", now - 170, "/a.txt"),
        event("grep", "Grep", now - 160),          event("glob", "Glob", now - 150),
        event("emptyPath", "Edit", now - 140, ""), event("linked", "Bash", link),
        event("nearly", "Bash", link + 0.001),     background};
    const std::set<Instant> startedAt{link};
    struct Case {
        TimelineFilter filter;
        Timeline::Flavour flavour;
        std::set<Instant> startedAt;
        std::vector<std::string> kept;
    };
    using F = TimelineFilter;
    const auto claude = Timeline::Flavour::claude, codex = Timeline::Flavour::codex;
    // "lower" is missing from the commands because tool names are matched by case. Under the
    // claude flavour Grep and Glob count as file calls though they carry no path; under codex the
    // calls that stay are those with a path set, even an empty one. The background flag makes "bg"
    // a starter for claude but not for codex, where the start date alone decides.
    for (const Case& c : std::vector<Case>{
             {F::commands, claude, startedAt, {"bg", "nearly", "linked", "exec", "bash"}},
             {F::files, claude, startedAt, {"emptyPath", "glob", "grep", "read"}},
             {F::files, codex, startedAt, {"emptyPath", "read"}},
             {F::started, claude, startedAt, {"bg", "linked"}},
             {F::started, claude, {}, {"bg"}},
             {F::started, codex, startedAt, {"linked"}},
             {F::started, codex, {}, {}},
         }) {
        SCOPED_TRACE(TimelineFilters::title(c.filter).toStdString());
        EXPECT_EQ(ids(Timeline::filtered(events, c.startedAt, c.filter, c.flavour)), c.kept);
    }
    // Nothing is dropped here, not even "lower", which none of the cases above keeps. The flavour
    // is left to its default.
    EXPECT_EQ(Timeline::filtered(events, startedAt, F::all).size(), events.size());
}

TEST(Timeline, OnlyTheNewestThreeHundredAreShown) {
    std::vector<ToolEvent> events;
    // Starts climb with the index: 0 is 1000 seconds old and 999 is one second old. The calls to
    // keep therefore sit at the end of the input, and a cut that took the first 300 would fail.
    for (int i = 0; i < 1000; ++i) events.push_back(event(std::to_string(i), "Read", now - 1000 + i));
    const auto shown = Timeline::filtered(events, {}, TimelineFilter::all);
    ASSERT_EQ(shown.size(), 300u);
    EXPECT_EQ(shown.front().id, "999");
    // The newest 300 of 0 to 999 are 999 down to 700.
    EXPECT_EQ(shown.back().id, "700");
    // Fewer calls than the limit come back in full.
    EXPECT_EQ(Timeline::newest({events.begin(), events.begin() + 12}).size(), 12u);
    EXPECT_EQ(Timeline::newest(events).front().id, "999");
}

TEST(Timeline, ResultSaysHowTheCallEnded) {
    struct Case {
        std::optional<double> took; // none: still running
        bool isError;
        const char* text;
    };
    // A running call is timed up to now, here 12 seconds after its start. Under a second, a
    // success shows no duration while a failure still shows "0 s". Longer times use one unit, so
    // 125 seconds reads as 2 min.
    for (const Case& c : std::vector<Case>{{std::nullopt, false, "Running · 12 s"},
                                           {0.3, true, "Failed · 0 s"},
                                           {0.3, false, "Done"},
                                           {1, false, "Done · 1 s"},
                                           {125, false, "Done · 2 min"},
                                           {7200, true, "Failed · 2 h"}}) {
        ToolEvent e = event("e", "Bash", now - 12);
        // The last two cases end after now, which shows that a finished call is timed from start
        // to end and not against the clock.
        e.end = c.took ? std::optional<Instant>(e.start + *c.took) : std::nullopt;
        e.isError = c.isError;
        EXPECT_EQ(Timeline::result(e, now), c.text);
    }
}

TEST(Timeline, TagsNameAndColourEachTool) {
    struct Case {
        const char* tool;
        const char* text;
        Token color;
        Token textColor;
    };
    // Some tools get a shorter or friendlier name, such as "Edit" for apply_patch and "MCP" for a
    // tool with the mcp__ prefix; others keep their own. The text takes the tag's colour except on
    // gray tags, where it is secondary.
    for (const Case& c : std::vector<Case>{{"exec_command", "exec", Token::accent, Token::accent},
                                           {"Bash", "Bash", Token::accent, Token::accent},
                                           {"apply_patch", "Edit", Token::container, Token::container},
                                           {"NotebookEdit", "NotebookEdit", Token::container, Token::container},
                                           {"image_gen", "Image", Token::gray, Token::secondary},
                                           {"mcp__github__create_issue", "MCP", Token::gray, Token::secondary},
                                           {"Task", "Task", Token::waiting, Token::waiting},
                                           {"Read", "Read", Token::gray, Token::secondary}}) {
        const ToolTagStyle tag = Timeline::tag(c.tool);
        EXPECT_EQ(tag.text, c.text) << c.tool;
        EXPECT_EQ(tag.color, Theme::Paint(c.color)) << c.tool;
        EXPECT_EQ(tag.textColor, Theme::Paint(c.textColor)) << c.tool;
    }
}

TEST(Timeline, RowMarksWhatTheCallStartedOrUsed) {
    const Instant at = now - 300; // the fixtures' link date
    TrackedResource db = resource("docker:db", Resource::Kind::container, "db", "s1");
    TrackedResource web = resource("docker:web", Resource::Kind::container, "web", "s1");
    TrackedResource used = resource("docker:cache", Resource::Kind::container, "cache", "s1");
    // Makes this a resource the call used rather than started. Its date is moved as well, so that
    // call "b" matches it and none of the others.
    used.link->started = false;
    used.link->at = now - 200;
    TrackedResource undated = resource("docker:x", Resource::Kind::container, "x", "s1");
    // A link without a date matches no call. It stands first in the list below, so a lookup that
    // stopped at it would miss db.
    undated.link->at = std::nullopt;
    // A fixed zone and locale keep the row's time text independent of the machine running the
    // test.
    const Timeline::Clock clock{now, QTimeZone::utc(), QLocale::c()};
    const std::vector<TrackedResource> resources{undated, db, web, used};

    // db and web share this start date, and the mark names the one that comes first in the list.
    EXPECT_EQ(Timeline::row(event("a", "Bash", at), resources, clock).mark, "Started db");
    EXPECT_EQ(Timeline::row(event("b", "Bash", now - 200), resources, clock).mark, "Used cache");
    // Starts at a moment no resource is linked to, so the mark can come from the background flag
    // alone.
    ToolEvent background = event("c", "Bash", now - 100);
    background.isBackground = true;
    EXPECT_EQ(Timeline::row(background, resources, clock).mark, "Left running in the background");
    EXPECT_EQ(Timeline::row(event("d", "Bash", now - 100), resources, clock).mark, std::nullopt);
    // The date would match db, but with no resources there is nothing to name.
    EXPECT_EQ(Timeline::row(event("e", "Bash", at), {}, clock).mark, std::nullopt);

    ToolEvent failed = event("f", "Bash", now - 100);
    failed.isError = true;
    // The failed call began 100 seconds ago and ended two seconds later, so its result must read 2
    // s.
    const TimelineRow row = Timeline::row(failed, resources, clock);
    EXPECT_EQ(row.id, "f");
    EXPECT_TRUE(row.isError);
    EXPECT_EQ(row.result, "Failed · 2 s");
    EXPECT_EQ(row.summary, "summary of f");
    EXPECT_EQ(row.tag.text, "Bash");
    EXPECT_FALSE(row.time.isEmpty());
}

} // namespace
