/*
 * Checks the reports and chat titles that Checker produces, using real git repositories, scripted
 * tools and small JSONL transcripts in temporary folders. The worktree tests build a clone with
 * its own bare remote, change its state step by step and read the verdict after each step; the
 * item tests pass hand-made Items to Checker::check and compare its wording. Facts are compared by
 * index, so their order is pinned as well as their text. Where a number or date is part of the
 * compared text, "en_US" is passed so that the machine's locale cannot change it.
 */
#include "ZovazozErar/Checker.h"
#include "ZovazozErar/LiveSessions.h"

#include "Platform/Files.h"
#include "System/CommandRunner.h"
#include "TestSupport/FakeTools.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace ZovazozErar;
using Verdict = CheckReport::Verdict;

namespace {

// The identity is given through -c, so commits work on a machine without any git configuration.
// ASSERT_TRUE needs a void function and leaves only this one: after a failed step the test is
// marked as failed, but the caller still runs its next lines.
void run(const std::string& folder, std::vector<std::string> arguments) {
    std::vector<std::string> full{"-C", folder, "-c", "user.name=T", "-c", "user.email=t@example.com"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    auto result = CommandRunner::tool("git", full, 30);
    ASSERT_TRUE(result && result->ok()) << (result ? result->err : "no git");
}

// The text goes into the JSON unescaped, so callers must pass it already escaped. The closing
// newline lets several calls be joined into one transcript.
std::string userLine(const std::string& text) {
    return R"({"type":"user","message":{"role":"user","content":")" + text + "\"}}\n";
}

// Sets the access time and the modification time to the same whole second; the cast drops any
// fraction.
void setModified(const std::string& path, double seconds) {
    struct utimbuf times {
        static_cast<time_t>(seconds), static_cast<time_t>(seconds)
    };
    ::utime(path.c_str(), &times);
}

// A clone of a fresh remote with one pushed commit.
std::string pushedClone(const TempDir& dir) {
    run(dir.path(), {"init", "-q", "--bare", "remote.git"});
    run(dir.path(), {"clone", "-q", dir / "remote.git", "work"});
    dir.write("work/a.txt", "a");
    run(dir / "work", {"add", "a.txt"});
    run(dir / "work", {"commit", "-q", "-m", "one"});
    // Pushing HEAD sends the current branch under its own name, so the helper works whatever
    // default branch name git is configured with.
    run(dir / "work", {"push", "-q", "origin", "HEAD"});
    return dir / "work";
}

} // namespace

TEST(StorageChecker, CleanPushedWorktreeLooksSafe) {
    TempDir dir;
    std::string work = pushedClone(dir);
    CheckReport report = Checker::worktree(work, "en_US");
    EXPECT_EQ(report.verdict, Verdict::looksSafe);
    ASSERT_EQ(report.facts.size(), 4u);
    // Only the prefix is compared, because the branch name depends on the git configuration of the
    // machine.
    EXPECT_TRUE(report.facts[0].starts_with("Branch: "));
    EXPECT_EQ(report.facts[1], "No uncommitted changes.");
    EXPECT_EQ(report.facts[2], "Every commit is on a remote.");
}

// An untracked file already counts as uncommitted work. Committing it clears that fact but leaves
// one commit that is on no remote, so the verdict has to stay at keep through both stages.
TEST(StorageChecker, UntrackedAndUnpushedWorkIsKept) {
    TempDir dir;
    std::string work = pushedClone(dir);
    dir.write("work/new.txt", "n");
    CheckReport untracked = Checker::worktree(work, "en_US");
    EXPECT_EQ(untracked.verdict, Verdict::keep);
    EXPECT_EQ(untracked.facts[1], "1 file with uncommitted changes.");

    run(work, {"add", "new.txt"});
    run(work, {"commit", "-q", "-m", "two"});
    CheckReport unpushed = Checker::worktree(work, "en_US");
    EXPECT_EQ(unpushed.verdict, Verdict::keep);
    EXPECT_EQ(unpushed.headline, "This worktree has work that isn’t saved anywhere else.");
    EXPECT_EQ(unpushed.facts[2], "1 commit not pushed to any remote.");
}

// On a detached HEAD the branch fact is left out, so three facts remain instead of four and the
// others move up by one index.
TEST(StorageChecker, DetachedHeadHasNoBranchAndNoCommitsCountsAsPushed) {
    TempDir dir;
    std::string work = pushedClone(dir);
    run(work, {"checkout", "-q", "--detach"});
    CheckReport detached = Checker::worktree(work, "en_US");
    EXPECT_EQ(detached.facts.size(), 3u);
    EXPECT_EQ(detached.facts[0], "No uncommitted changes.");

    // This repository has neither a commit nor a remote. Nothing can be lost, so the missing HEAD
    // commit must not be reported as a failure or as unpushed work.
    run(dir.path(), {"init", "-q", "empty"});
    CheckReport empty = Checker::worktree(dir / "empty", "en_US");
    EXPECT_EQ(empty.verdict, Verdict::looksSafe);
    // Counted from the end, so the check does not depend on how many facts come before it.
    EXPECT_EQ(empty.facts[empty.facts.size() - 2], "Every commit is on a remote.");
}

TEST(StorageChecker, FailingGit) {
    TempDir dir;
    FakeTools tools(dir);
    tools.add("git", "exit 128");
    CheckReport failed = Checker::worktree(dir.path());
    EXPECT_EQ(failed.verdict, Verdict::yourCall);
    EXPECT_EQ(failed.headline, "Couldn’t ask git about this worktree.");

    // The status works and a HEAD exists, but the count of unpushed commits fails: unknown, not "pushed".
    tools.add("git", R"(case "$*" in *rev-list*) exit 1;; *status*) exit 0;; *) echo main;; esac)");
    // The script tests for rev-list before status and answers "main" to anything else. Its status
    // prints nothing, which reads as a clean worktree, so the failed count alone keeps the verdict
    // from being looksSafe.
    CheckReport unknown = Checker::worktree(dir.path(), "en_US");
    EXPECT_EQ(unknown.verdict, Verdict::yourCall);
    EXPECT_EQ(unknown.facts[2], "Couldn’t count the commits that aren’t pushed to a remote.");
    // The flag stops git from taking optional locks, such as the one for refreshing the index
    // during status, so a check does not get in the way of other git commands in the same
    // worktree.
    for (const auto& call : tools.calls("git")) EXPECT_NE(call.find("--no-optional-locks"), std::string::npos);
}

TEST(StorageChecker, TitlesFromCustomTitleOrFirstRealUserMessage) {
    TempDir dir;
    std::string ninety(90, 'x');
    // Ninety characters are the longest title kept whole; with a 91st, the first ninety are kept
    // and an ellipsis is added.
    EXPECT_EQ(Checker::title(dir.write("a.jsonl", userLine(ninety))), ninety);
    EXPECT_EQ(Checker::title(dir.write("b.jsonl", userLine(ninety + "y"))), ninety + "…");
    // The first message is only a command tag and is passed over. In the second, JSON turns \n
    // into a line break, then each run of blanks becomes one space and the ends are trimmed.
    EXPECT_EQ(Checker::title(dir.write(
                  "c.jsonl", userLine("<command-name>/clear</command-name>") + userLine("  fix\\nthe bug  "))),
              "fix the bug");
    // An empty customTitle does not count as a title, and the user message wins over the summary.
    EXPECT_EQ(Checker::title(dir.write("d.jsonl", R"({"type":"user","customTitle":"","summary":"S"})"
                                                  "\n" +
                                                      userLine("m"))),
              "m");
    // A customTitle that is not a string is ignored without rejecting the line; with no message
    // text to use, the summary becomes the title.
    EXPECT_EQ(Checker::title(dir.write("e.jsonl", R"({"type":"user","customTitle":5,"summary":"S"})"
                                                  "\n")),
              "S");
    EXPECT_EQ(Checker::title(dir.write("f.jsonl", R"({"type":"assistant","message":{"content":"no"}})"
                                                  "\n")),
              std::nullopt);
    EXPECT_EQ(Checker::title(dir / "missing.jsonl"), std::nullopt);

    // The side file sits in a folder named like the transcript without its extension. With an
    // empty "title" present, its customTitle is not used and the first message gives the title;
    // without that key, as in the next case, customTitle wins over the message.
    dir.write("g/custom-title.json", R"({"title":"","customTitle":"Ignored"})");
    EXPECT_EQ(Checker::title(dir.write("g.jsonl", userLine("first"))), "first");
    dir.write("h/custom-title.json", R"({"customTitle":"Named"})");
    EXPECT_EQ(Checker::title(dir.write("h.jsonl", userLine("first"))), "Named");
}

TEST(StorageChecker, TitleReadsOnlyTheBeginning) {
    TempDir dir;
    // The first user line is cut at 524,288 bytes and fails to parse; the next one is never read.
    std::string padding(524'288 - 30, 'p');
    // The text before the padding is 37 bytes long, so the padding ends at 37 + 524,258 = 524,295,
    // seven bytes past the limit. The cut therefore falls inside the string and leaves the JSON
    // unclosed.
    std::string text = R"({"type":"user","message":{"content":")" + padding + "\"}}\n" + userLine("late");
    EXPECT_EQ(Checker::title(dir.write("long.jsonl", text)), std::nullopt);
    ::mkfifo((dir / "fifo.jsonl").c_str(), 0600);
    // A plain blocking open of a FIFO for reading waits until a writer appears, so without special
    // handling this call would hang the test.
    EXPECT_EQ(Checker::title(dir / "fifo.jsonl"), std::nullopt) << "a FIFO is never waited on";
}

TEST(StorageChecker, ChatSummariesNewestFirstDirectPathsBeforeFolders) {
    TempDir dir;
    std::string a = dir.write("one.jsonl", userLine("one"));
    std::string b = dir.write("folder/two.jsonl", userLine("two"));
    dir.write("folder/deeper/three.jsonl", userLine("three"));
    dir.write("folder/notes.txt", "x");
    // Equal times leave the order to the tie rule: the direct path comes first although the folder
    // is listed before it in the call.
    setModified(a, 1000);
    setModified(b, 1000);
    auto chats = Checker::chatSummaries({dir / "folder", a, dir / "nothing"});
    ASSERT_EQ(chats.size(), 2u);
    EXPECT_EQ(chats[0].path, a);
    EXPECT_EQ(chats[1].title, "two");
    // A missing .jsonl path still gets an entry, with a fallback title and the earliest date, so
    // it sorts behind dated chats.
    auto missing = Checker::chatSummaries({dir / "gone.jsonl"});
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].title, "Untitled conversation");
    EXPECT_EQ(missing[0].date, distantPast);
}

TEST(StorageChecker, VerdictsByLevelAndCategory) {
    Item base = Item::make({.id = "i",
                            .category = Category::temp,
                            .level = Level::safe,
                            .why = "Why",
                            .paths = {"/r/t"},
                            .bytes = 1'500'000,
                            .files = 1});
    // Only the first and the last entry belong to the item's path /r/t; /r/tx.png merely starts
    // with the same letters. That makes two files in the report.
    std::vector<FileEntry> files{{.path = "/r/t/a.png"}, {.path = "/r/tx.png"}, {.path = "/r/t"}};
    CheckReport safe = Checker::check(base, files, Instant{}, "en_US");
    EXPECT_EQ(safe.verdict, Verdict::looksSafe);
    EXPECT_EQ(safe.headline, "Scratch folders, tool output and images from sessions that have closed.");
    EXPECT_EQ(safe.facts[0], "1 file, 1.5\u00a0MB.");
    EXPECT_EQ(safe.files.size(), 2u);

    Item kept = base;
    kept.level = Level::keep;
    CheckReport keep = Checker::check(kept, files, Instant{}, "en_US");
    EXPECT_EQ(keep.verdict, Verdict::protected_);
    // A protected item offers nothing to remove, so its files are not listed even though some
    // match its path.
    EXPECT_TRUE(keep.files.empty());

    Item cache = base;
    cache.level = Level::inUse;
    cache.category = Category::appCache;
    EXPECT_EQ(Checker::check(cache, files, Instant{}).facts[1],
              "Quit the Claude app, then scan again: these become Safe.");

    // Same category and level as an ordinary temp item in use, but with the shared mayBeInUseWhy
    // text: the report must then speak of a program that hides its open files, not of a session.
    Item hidden = Item::make({.id = "temp:hidden:-p",
                              .category = Category::temp,
                              .level = Level::inUse,
                              .why = std::string(mayBeInUseWhy),
                              .bytes = 1'500'000,
                              .files = 1});
    CheckReport mayBeInUse = Checker::check(hidden, files, Instant{}, "en_US");
    EXPECT_EQ(mayBeInUse.verdict, Verdict::inUse);
    EXPECT_EQ(mayBeInUse.headline, "Kept: maybe in use by a program that hides its open files");
    EXPECT_EQ(mayBeInUse.facts[1],
              "A program that hides which files it has open works in this project. Once it "
              "ends, it’s offered again at the next scan.")
        << "not a session's";

    Item plans = base;
    plans.level = Level::review;
    plans.category = Category::plans;
    // With the item's own count at zero, the "2 plans" below can only come from the two matching
    // entries in files. The codexCache item keeps to its own count and says "0 files".
    plans.files = 0;
    CheckReport plan = Checker::check(plans, files, Instant{}, "en_US");
    EXPECT_EQ(plan.verdict, Verdict::yourCall);
    EXPECT_EQ(plan.facts, std::vector<std::string>{"2 plans, 1.5\u00a0MB."});
    Item other = plans;
    other.category = Category::codexCache;
    EXPECT_EQ(Checker::check(other, files, Instant{}, "en_US").facts,
              std::vector<std::string>{"0 files, 1.5\u00a0MB."});
}

TEST(StorageChecker, HistoryItemsListTheirConversations) {
    TempDir dir;
    // The time is set after the file is written, since writing would reset it. "Last used" is
    // expected to follow this time.
    setModified(dir.write("p/a.jsonl", userLine("hello")), 1'765'713'600); // 2025-12-14 12:00 UTC
    Item old = Item::make({.id = "old:p",
                           .category = Category::oldHistories,
                           .level = Level::review,
                           .why = "1 chat older than 30 days",
                           .paths = {dir / "p/a.jsonl"},
                           .bytes = 2000});
    CheckReport report = Checker::check(old, {}, Instant{}, "en_US");
    EXPECT_EQ(report.verdict, Verdict::yourCall);
    ASSERT_EQ(report.chats.size(), 1u);
    // The size comes from the item's bytes, 2000, not from the much smaller file on disk.
    EXPECT_EQ(report.facts[0], "1 conversation, 2\u00a0KB in all.");
    EXPECT_EQ(report.facts[1], "Last used Dec 14, 2025.");

    Item gone = old;
    gone.category = Category::goneHistories;
    gone.why = "Folder gone · 1 memory kept";
    CheckReport goneReport = Checker::check(gone, {}, Instant{}, "en_US");
    EXPECT_EQ(goneReport.verdict, Verdict::looksSafe);
    EXPECT_EQ(goneReport.facts.size(), 5u);
    EXPECT_EQ(goneReport.facts.back(), "Its memories stay: only the conversations go.");

    // Nothing was created at this path, so no conversation is found, yet the size is still the
    // item's own 2 KB.
    old.paths = {dir / "empty-folder"};
    CheckReport none = Checker::check(old, {}, Instant{}, "en_US");
    EXPECT_EQ(none.facts.size(), 2u);
    EXPECT_EQ(none.facts[0], "0 conversations, 2\u00a0KB in all.");
}
