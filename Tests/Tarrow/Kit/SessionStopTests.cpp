// How a screen offers to stop a session: as a session when its process holds it alone, as the
// process with every Claude session it ends when shared, and not at all for Codex or without a
// process.

#include "Kit/SessionStop.h"

#include <gtest/gtest.h>

namespace {

// The title doubles as the session id, so two sessions with different titles also differ by id.
SessionInfo running(const std::string& title, int32_t pid, Assistant assistant = Assistant::claude) {
    SessionInfo info;
    info.live.sessionId = title;
    info.live.pid = pid;
    info.title = title;
    info.assistant = assistant;
    return info;
}

// The process entry gets pid 1 while live.pid holds the session's own pid, so an offer that looked
// up names by the entry's pid, or aimed the stop at it, would fail the cases below. Without a
// command there is no process entry.
SessionInfo sharing(const std::string& title, int32_t pid, std::optional<std::string> command) {
    SessionInfo info = running(title, pid);
    info.sharesProcess = true;
    if (command) info.process = ProcessEntry{.pid = 1, .command = *command};
    return info;
}

TEST(SessionStop, OffersByHowTheSessionRuns) {
    // The names the snapshot read, by the session's pid (its process entry has another).
    const ProcessNames names{{{500, "node#500"}, {700, "node#700"}}};
    // Alpha and Beta share pid 500, and Elsewhere runs in another process.
    const SessionInfo alpha = sharing("Alpha", 500, "node"), beta = sharing("Beta", 500, "node");
    // Has pid 500 too, but a Codex session must not be counted among the Claude sessions that the
    // stop ends.
    const SessionInfo codexBeside = running("Codex", 500, Assistant::codex);
    const SessionInfo elsewhere = sharing("Elsewhere", 600, "node");
    struct Case {
        const char* what;
        SessionInfo info;
        std::vector<SessionInfo> sessions;
        std::optional<QString> menu; // none: no stop offered
        QString title;               // empty: a session stop, no process named
    };
    // In the shared case the list holds four sessions and two of them count. Beta stands before
    // Alpha in the list, so the title names Beta first even though the offer is for Alpha.
    const Case cases[] = {
        {"alone in its process", running("Own", 100), {}, QString::fromUtf8("Stop Session…"), {}},
        {"Codex", running("Codex", 100, Assistant::codex), {}, std::nullopt, {}},
        {"no process", running("None", 0), {}, std::nullopt, {}},
        {"a pid below zero", running("Gone", -1), {}, std::nullopt, {}},
        {"shared: the process's Claude sessions in the list's order",
         alpha,
         {beta, elsewhere, codexBeside, alpha},
         QString::fromUtf8("Stop “node#500”, Ending 2 Sessions…"),
         QString::fromUtf8("Stop “node#500” (pid 500) and the 2 sessions it runs: “Beta”, “Alpha”?")},
        {"shared, none of the list in its process: itself",
         sharing("Lone", 700, "node"),
         {elsewhere},
         QString::fromUtf8("Stop “node#700”, Ending 1 Session…"),
         QString::fromUtf8("Stop “node#700” (pid 700) and the 1 session it runs: “Lone”?")},
        {"shared, its process unread: named claude",
         sharing("Unread", 800, std::nullopt),
         {},
         QString::fromUtf8("Stop “claude”, Ending 1 Session…"),
         QString::fromUtf8("Stop “claude” (pid 800) and the 1 session it runs: “Unread”?")},
    };
    for (const Case& c : cases) {
        const std::optional<SessionStopOffer> offer = SessionStop::offer(c.info, c.sessions, names);
        // A mismatch has to end the test here, because the lines below dereference both optionals.
        ASSERT_EQ(offer.has_value(), c.menu.has_value()) << c.what;
        if (!offer) continue;
        EXPECT_EQ(offer->menuText, *c.menu) << c.what;
        EXPECT_EQ(offer->title, c.title) << c.what;
        // The process target and the title go together: a stop of the session alone carries
        // neither.
        ASSERT_EQ(offer->process.has_value(), !c.title.isEmpty()) << c.what;
        if (offer->process) {
            // For Alpha this must be 500, the session's pid, and not the 1 in its process entry.
            EXPECT_EQ(offer->process->resource.pid, c.info.live.pid) << c.what;
        }
    }
}

TEST(SessionStop, AProcessStopTargetsThatProcess) {
    // The name comes from the second argument, and the command line becomes the detail. The id is
    // "pid:" followed by the pid.
    const TrackedResource target =
        SessionStop::processTarget(ProcessEntry{.pid = 42, .command = "node cli.js"}, "node");
    EXPECT_EQ(target.resource.id, "pid:42");
    EXPECT_EQ(target.resource.kind, Resource::Kind::process);
    EXPECT_EQ(target.resource.name, "node");
    EXPECT_EQ(target.resource.detail, "node cli.js");
    EXPECT_EQ(target.resource.provider, "Process");
    EXPECT_EQ(target.resource.state, "running");
    EXPECT_EQ(target.resource.pid, 42);
    EXPECT_FALSE(target.link);
    EXPECT_FALSE(target.isLeftover);
}

} // namespace
