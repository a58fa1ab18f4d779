/*
 * Checks how the JSON text of a connector state file becomes a ConnectorState, and how such a
 * state is then combined with earlier data. The first tests load files from a temporary directory
 * or parse literals through state(); the app, sessions and groups parts carry JSON text inside a
 * JSON string, so their quotes are escaped twice over. The later tests fill a ConnectorState by
 * hand and look at three steps that follow parsing: choosing a plan, holding percentages up within
 * a window period, and merging a saved sidebar. Each test builds its own data.
 */
#include "Usage/ConnectorState.h"

#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The result is dereferenced unchecked, so the literal must be a date that parses.
Instant at(const char* iso) { return *Instant::fromIso8601(iso); }

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. Text that fails to
// parse is reported and replaced by an empty state, so the caller's later checks still run.
ConnectorState state(const std::string& text, bool history = false) {
    auto parsed = ConnectorState::parse(text, history);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(ConnectorState{});
}

// The backslashes are real characters of this raw string. The text is pasted between the quotes of
// an outer JSON string, and parsing that outer document removes them; on its own this is not valid
// JSON.
const char* appText =
    R"({\"plan\": {\"status\": \"ok\", \"plan\": \"Max\", \"windows\": [{\"label\": \"5-hour limit\", \"percentUsed\": 30}]}})";

// Initialisation is by position, so a change to the member order of Plan has to be followed here.
Plan plan(Plan::Source source, Instant taken, std::vector<PlanWindow> windows) {
    return Plan{source, std::nullopt, std::move(windows), std::nullopt, std::nullopt, taken};
}

TEST(ConnectorState, FileWithOnlyItsTime) {
    TempDir dir;
    auto loaded = ConnectorState::load(dir.write("connector/state.json", R"({"at": 1700000000000})"), Instant{0}, true);
    ASSERT_TRUE(loaded);
    // 1700000000000 ms is 1700000000 s. The time comes from the file's content, not from the
    // Instant{0} handed to load.
    EXPECT_EQ(loaded->at, at("2023-11-14T22:13:20Z"));
    EXPECT_EQ(loaded->version, std::nullopt);
    EXPECT_EQ(loaded->appPlan, std::nullopt);
    EXPECT_EQ(loaded->sessionPlan, std::nullopt);
    EXPECT_EQ(loaded->appAccess, "unavailable");
    EXPECT_TRUE(loaded->sidebar.empty());
    EXPECT_TRUE(loaded->groupOrder.empty());
    // The read flags tell a list that was not delivered from one that was delivered empty; the
    // vectors look the same in both cases.
    EXPECT_FALSE(loaded->sidebarRead);
    EXPECT_FALSE(loaded->groupsRead);
    EXPECT_TRUE(loaded->history.empty());
}

TEST(ConnectorState, UnreadableFiles) {
    TempDir dir;
    EXPECT_FALSE(ConnectorState::load(dir / "missing.json", Instant{0}, false));
    // A numeric "at" in a top-level object is the one thing a file must have. A quoted number,
    // true, null, a cut-off text and an array around the object each make the whole load fail.
    for (const char* text : {R"({"at": "1700000000000"})", R"({"version": "1.0"})", "{}", "[]", R"([{"at": 1}])",
                             R"({"at": 1700000000000, "version": "1.)", "", R"({"at": true})", R"({"at": null})"}) {
        EXPECT_FALSE(ConnectorState::load(dir.write("state.json", text), Instant{0}, false)) << text;
    }
}

TEST(ConnectorState, AppPartAndVersion) {
    auto needsAccess = state(R"({"at": 1, "version": "0.2.0", "app": {"status": "needs-access"}})");
    EXPECT_EQ(needsAccess.version, "0.2.0");
    EXPECT_EQ(needsAccess.appAccess, "needs-access");
    EXPECT_EQ(needsAccess.appPlan, std::nullopt);

    auto textOnly = state(std::string(R"({"at": 1000, "version": 2, "app": {"text": ")") + appText + R"("}})");
    // A version that is a number is dropped, not converted, and does not spoil the rest of the
    // file.
    EXPECT_EQ(textOnly.version, std::nullopt);
    // Access follows "status" alone: without it the value stays "unavailable", even though the
    // text beside it yields a plan.
    EXPECT_EQ(textOnly.appAccess, "unavailable");
    ASSERT_TRUE(textOnly.appPlan);
    EXPECT_EQ(textOnly.appPlan->source, Plan::Source::app);
    EXPECT_EQ(textOnly.appPlan->plan, "Max");
    // The app plan takes its time from the file: 1000 ms becomes Instant{1}.
    EXPECT_EQ(textOnly.appPlan->at, Instant{1});
    // The app's window has a label but no kind, and fiveHour() must still find it.
    ASSERT_TRUE(textOnly.appPlan->fiveHour());
    EXPECT_EQ(textOnly.appPlan->fiveHour()->percentUsed, 30);

    // Parts of the wrong type count as absent and do not make the parse fail.
    EXPECT_EQ(state(R"({"at": 1, "app": "ok"})").appAccess, "unavailable");
    EXPECT_EQ(state(R"({"at": 1, "app": {"status": 3, "text": 4}})").appPlan, std::nullopt);
}

TEST(ConnectorState, SessionRateLimits) {
    // As the plug-in's status-line wrapper writes them.
    auto written = state(R"({"at": 1797240000000, "version": "0.2.0", "session": {"rateLimits": [
        {"kind": "five_hour", "percentUsed": 42, "resetsAt": 1797244183},
        {"kind": "seven_day", "percentUsed": 17.5, "resetsAt": 1797513163}]},
        "writer": {"sessionId": "s1", "cwd": "/home/dev/app"}})");
    ASSERT_TRUE(written.sessionPlan);
    EXPECT_EQ(written.sessionPlan->source, Plan::Source::session);
    ASSERT_EQ(written.sessionPlan->windows.size(), 2u);
    // Here resetsAt is in seconds while "at" is in milliseconds. The reset is rounded to the
    // minute: 1797244183 lies 43 s past one, so it becomes 1797244200. The label is derived from
    // the kind.
    EXPECT_EQ(written.sessionPlan->windows[0], (PlanWindow{"five_hour", "5-hour limit", 42, Instant{1797244200}}));
    EXPECT_EQ(written.sessionPlan->windows[1].percentUsed, 17.5);

    EXPECT_EQ(state(R"({"at": 1, "session": {"rateLimits": []}})").sessionPlan, std::nullopt);
    // One entry that is not an object discards the whole list, including the good entry before it.
    EXPECT_EQ(state(R"({"at": 1, "session": {"rateLimits": [{"kind": "five_hour"}, 3]}})").sessionPlan, std::nullopt);
    EXPECT_EQ(state(R"({"at": 1, "session": {"rateLimits": {"kind": "five_hour"}}})").sessionPlan, std::nullopt);
    EXPECT_EQ(state(R"({"at": 1, "session": []})").sessionPlan, std::nullopt);

    // These entries are objects but have no usable kind. That still gives a plan, with source
    // none, no windows and a note to show, unlike the malformed lists above, which give no plan.
    auto kindless = state(R"({"at": 1, "session": {"rateLimits": [{"percentUsed": 4}, {"kind": 5}]}})");
    ASSERT_TRUE(kindless.sessionPlan);
    EXPECT_EQ(kindless.sessionPlan->source, Plan::Source::none);
    EXPECT_TRUE(kindless.sessionPlan->windows.empty());
    EXPECT_EQ(kindless.sessionPlan->note, "No plan reading yet (it arrives with the next reply).");
}

TEST(ConnectorState, SidebarAndOwnEntry) {
    // Holds a complete JSON string value with its own quotes, so it is spliced in without adding
    // any.
    const std::string list = R"("[{\"sessionId\": \"d1\"}, {\"sessionId\": \"d2\"}]")";
    auto listed = state(R"({"at": 1, "sessions": {"status": "ok", "text": )" + list +
                        R"(, "self": "{\"sessionId\": \"d2\", \"title\": \"Other\"}"}})");
    // The own entry d2 is already in the list, so it is not added a second time.
    ASSERT_EQ(listed.sidebar.size(), 2u);
    EXPECT_EQ(listed.sidebar[0].sessionId, "d1");
    EXPECT_EQ(listed.sidebar[1].title, "Untitled session"); // the list's entry, not the own one
    EXPECT_TRUE(listed.sidebarRead);

    auto added = state(R"({"at": 1, "sessions": {"status": "failed", "text": )" + list +
                       R"(, "self": "{\"sessionId\": \"d9\"}"}})");
    // d9 is not in the list, so it goes in front: d9, d1, d2. The text is used even though the
    // status is "failed"; what the status decides is sidebarRead.
    ASSERT_EQ(added.sidebar.size(), 3u);
    EXPECT_EQ(added.sidebar[0].sessionId, "d9");
    EXPECT_FALSE(added.sidebarRead);

    // With no text, or with an empty list, the own entry stands alone.
    for (const char* sessions : {R"({"status": "ok", "self": "{\"sessionId\": \"d9\"}"})",
                                 R"({"status": "ok", "text": "[]", "self": "{\"sessionId\": \"d9\"}"})"}) {
        auto own = state(std::string(R"({"at": 1, "sessions": )") + sessions + "}");
        ASSERT_EQ(own.sidebar.size(), 1u) << sessions;
        EXPECT_EQ(own.sidebar[0].sessionId, "d9");
    }
    // sidebarRead needs both the exact status "ok" and a text. Whether that text parses does not
    // matter, so "garbage" still counts as read, while "OK" does not.
    EXPECT_FALSE(state(R"({"at": 1, "sessions": {"status": "ok"}})").sidebarRead);
    EXPECT_TRUE(state(R"({"at": 1, "sessions": {"status": "ok", "text": "garbage"}})").sidebarRead);
    EXPECT_FALSE(state(R"({"at": 1, "sessions": {"status": "OK", "text": "[]"}})").sidebarRead);
    // The own entry must be a bare object; wrapped in an array it is ignored.
    EXPECT_TRUE(state(R"({"at": 1, "sessions": {"self": "[{\"sessionId\": \"d9\"}]"}})").sidebar.empty());
}

TEST(ConnectorState, GroupOrder) {
    auto ordered = state(R"({"at": 1, "groups": {"status": "ok", "text":
        "[{\"name\": \"B\", \"order\": 2}, {\"name\": \"A\", \"order\": 1}, {\"name\": \"C\"}, {}, {\"name\": 4, \"order\": -1}, {\"name\": \"A\", \"order\": \"x\"}]"}})");
    // C has no order and sorts ahead of order 1. The entries without a string name are dropped,
    // even the one with order -1, and the repeated A is kept.
    EXPECT_EQ(ordered.groupOrder, (std::vector<std::string>{"C", "A", "A", "B"}));
    EXPECT_TRUE(ordered.groupsRead);

    auto noText = state(R"({"at": 1, "groups": {"status": "ok"}})");
    // Groups differ from sessions here: status "ok" is enough to count as read, without any text.
    EXPECT_TRUE(noText.groupsRead);
    EXPECT_TRUE(noText.groupOrder.empty());
    EXPECT_FALSE(state(R"({"at": 1, "groups": {"status": "OK", "text": "[]"}})").groupsRead);
    // As with rate limits, one entry that is not an object empties the result.
    EXPECT_TRUE(state(R"({"at": 1, "groups": {"text": "[{\"name\": \"A\"}, 2]"}})").groupOrder.empty());
    EXPECT_TRUE(state(R"({"at": 1, "groups": {"text": "{\"name\": \"A\"}"}})").groupOrder.empty());
}

TEST(ConnectorState, HistoryOnlyWhenAsked) {
    const std::string text = R"({"at": 1, "history": [{"t": 1765700000000, "w": 12, "wr": 1765900000, "f": 3}]})";
    // The flag decides, not the content: the same text gives no history unless it is asked for.
    EXPECT_TRUE(state(text, false).history.empty());
    auto kept = state(text, true);
    ASSERT_EQ(kept.history.size(), 1u);
    // "t" is in milliseconds and "wr" in seconds; the weekly reset 1765900000 is 40 s past a
    // minute and rounds up to 1765900020.
    EXPECT_EQ(kept.history[0], (PlanReading{Instant{1765700000}, 12, Instant{1765900020}, 3}));
}

TEST(ConnectorState, PlanChoice) {
    const Instant now = at("2026-12-14T12:00:00Z");
    const PlanWindow five{"five_hour", "5-hour limit", 40, at("2026-12-14T15:00:00Z")};
    const Plan app = plan(Plan::Source::app, now - 10, {five});
    const Plan session = plan(Plan::Source::session, now - 5, {five});
    const Plan noteOnly = Plan{Plan::Source::app, std::nullopt, {}, std::nullopt, "Plan limits error", now};

    ConnectorState withApp;
    withApp.appPlan = app;
    withApp.sessionPlan = session;
    // The app plan wins although it is five seconds older than the session plan.
    EXPECT_EQ(withApp.plan(std::nullopt, now), app);
    // A last plan from the app, even a newer one with more windows, does not displace a current
    // app plan that has windows.
    EXPECT_EQ(withApp.plan(plan(Plan::Source::app, now, {five, five}), now), app);

    ConnectorState noteAndSession;
    noteAndSession.appPlan = noteOnly;
    noteAndSession.sessionPlan = session;
    struct Case {
        Plan::Source lastSource;
        double age;
        bool keepsLast;
    };
    // When the current app plan has no windows, a last plan from the app is kept for under an
    // hour: 3599 s passes, 3600 s does not, and a time 60 s ahead does. A last plan from the
    // session is not kept this way.
    for (Case c : {Case{Plan::Source::app, 3'599, true}, Case{Plan::Source::app, 3'600, false},
                   Case{Plan::Source::app, -60, true}, Case{Plan::Source::session, 10, false}}) {
        Plan last = plan(c.lastSource, now - c.age, {{"seven_day", "Weekly", 1, std::nullopt}});
        auto chosen = noteAndSession.plan(last, now);
        // Otherwise the session plan is used, raised where the last plan showed more in the same
        // window period.
        EXPECT_EQ(chosen, c.keepsLast ? last : PlanMath::noLowerThan(session, last)) << c.age;
    }
    // An app reading without windows is never kept over the session's.
    EXPECT_EQ(noteAndSession.plan(plan(Plan::Source::app, now, {}), now)->source, Plan::Source::session);

    ConnectorState nothingUsable;
    // A plan with source none is a placeholder and is not chosen.
    nothingUsable.sessionPlan = plan(Plan::Source::none, now, {});
    EXPECT_EQ(nothingUsable.plan(std::nullopt, now), std::nullopt);
    // With nothing else to show, the last plan is returned whatever its age, here a full day.
    const Plan old = plan(Plan::Source::session, now - 86'400, {five});
    EXPECT_EQ(nothingUsable.plan(old, now), old);
    EXPECT_EQ(ConnectorState{}.plan(noteOnly, now), noteOnly);
}

TEST(ConnectorState, NoLowerThanWithinOneWindowPeriod) {
    const Plan last =
        plan(Plan::Source::session, Instant{0},
             {{"seven_day", "Weekly", 10, std::nullopt}, {"five_hour", "5-hour", 42, at("2026-12-14T10:00:20Z")}});
    // Compares one new window with last. The time and note must come from the new plan, since
    // percentUsed is what may be raised.
    auto raised = [&](PlanWindow window) {
        Plan next = plan(Plan::Source::session, Instant{5}, {window});
        next.note = "kept";
        Plan result = PlanMath::noLowerThan(next, last);
        EXPECT_EQ(result.at, Instant{5});
        EXPECT_EQ(result.note, "kept");
        return result.windows.at(0);
    };
    // Resets 10 s apart count as the same period, so 40 rises to 42; the label and reset stay
    // those of the new window.
    EXPECT_EQ(raised({"five_hour", "new", 40, at("2026-12-14T10:00:10Z")}),
              (PlanWindow{"five_hour", "new", 42, at("2026-12-14T10:00:10Z")}));
    // A reset 4 min 40 s later is another period, where a lower value is genuine.
    EXPECT_EQ(raised({"five_hour", "new", 40, at("2026-12-14T10:05:00Z")}).percentUsed, 40);
    EXPECT_EQ(raised({"five_hour", "new", 50, at("2026-12-14T10:00:10Z")}).percentUsed, 50);
    // A window without a reset does not match one that has a reset, but two without resets match
    // each other, so 5 rises to 10 in the next check.
    EXPECT_EQ(raised({"five_hour", "new", 40, std::nullopt}).percentUsed, 40);
    EXPECT_EQ(raised({"seven_day", "new", 5, std::nullopt}).percentUsed, 10);
    EXPECT_EQ(raised({"spend_limit", "new", 5, std::nullopt}).percentUsed, 5);

    // The first window of the kind with a matching reset counts, not merely the first of the kind.
    const Plan twice =
        plan(Plan::Source::session, Instant{0},
             {{"five_hour", "a", 90, at("2026-12-14T09:00:00Z")}, {"five_hour", "b", 60, at("2026-12-14T10:00:00Z")}});
    Plan next = plan(Plan::Source::session, Instant{0}, {{"five_hour", "n", 50, at("2026-12-14T10:00:00Z")}});
    // Window "a" resets at 09:00 and is passed over; "b" matches, so 50 becomes 60, not 90.
    EXPECT_EQ(PlanMath::noLowerThan(next, twice).windows[0].percentUsed, 60);
    EXPECT_EQ(PlanMath::noLowerThan(next, std::nullopt), next);
}

TEST(ConnectorState, KeepingAndReplacingTheSidebar) {
    const std::vector<SidebarSession> readList{{"d1", "Read", "", false, false, std::nullopt, false, std::nullopt}};
    const std::vector<SidebarSession> savedList{{"d2", "Saved", "", false, false, std::nullopt, false, "G"}};

    ConnectorState unread;
    unread.sidebar = readList; // the own entry alone, not a read list
    EXPECT_EQ(unread.keepingSidebar(std::nullopt).sidebar, readList);
    auto kept = unread.keepingSidebar(SavedSidebar{savedList, std::nullopt});
    // The saved list replaces the own entry and then counts as read. The group order stays unread
    // because nothing was saved for it.
    EXPECT_EQ(kept.sidebar, savedList);
    EXPECT_TRUE(kept.sidebarRead);
    EXPECT_FALSE(kept.groupsRead);
    EXPECT_TRUE(kept.groupOrder.empty());
    // Lists that were not read are left out, so a lone own entry cannot overwrite a saved list. It
    // also shows that keepingSidebar left unread itself unchanged.
    EXPECT_EQ(unread.savedSidebar(), SavedSidebar{});

    ConnectorState read;
    read.sidebar = readList;
    read.sidebarRead = true;
    const SavedSidebar saved{savedList, std::vector<std::string>{"G"}};
    auto keeping = read.keepingSidebar(saved);
    // The two halves are decided separately: the list that was read stays, and the unread group
    // order is filled from the saved one.
    EXPECT_EQ(keeping.sidebar, readList);
    EXPECT_EQ(keeping.groupOrder, std::vector<std::string>{"G"});
    EXPECT_TRUE(keeping.groupsRead);
    auto replacing = read.replacingSidebar(saved);
    // Replacing lets the saved list win even over one that was read; parts absent from the saved
    // record change nothing.
    EXPECT_EQ(replacing.sidebar, savedList);
    EXPECT_TRUE(replacing.sidebarRead && replacing.groupsRead);
    EXPECT_EQ(read.replacingSidebar(SavedSidebar{}).sidebar, readList);
    EXPECT_EQ(read.savedSidebar(), (SavedSidebar{readList, std::nullopt}));
    // A group order filled in from the saved record counts as read, so it is saved again and not
    // lost.
    EXPECT_EQ(keeping.savedSidebar(), (SavedSidebar{readList, std::vector<std::string>{"G"}}));
}

} // namespace
