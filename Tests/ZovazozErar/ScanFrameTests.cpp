/*
 * Checks the frame of a scan: what a walk counts, where its caps stop it, when it reports
 * progress, and what the finished Scan holds. Each test fills a ScanHome with files and then
 * either calls walk() and list() on a Scanner or runs a whole scan over the home's roots. The
 * entry cap and the count of entries seen belong to the Scanner and carry over from one walk to
 * the next. The file cap limits only the listed files.
 */
#include "ScannerSupport.h"

#include <gtest/gtest.h>

using namespace ZovazozErar;

// Nothing is created in the home, so none of the scanned folders has content. The roots are still
// reported in a fixed order, and a missing root does not make the scan partial.
TEST(ScanFrame, MissingRootsGiveAnEmptyScanThatStillListsThem) {
    ScanHome h;
    Scan scan = h.scan();
    EXPECT_TRUE(scan.items.empty());
    EXPECT_TRUE(scan.files.empty());
    EXPECT_TRUE(scan.projects.empty());
    EXPECT_EQ(scan.totalBytes, 0);
    EXPECT_FALSE(scan.isPartial);
    EXPECT_EQ(scan.roots, (std::vector<std::string>{h.loc.configDir, h.loc.appDir, h.loc.cliVersions,
                                                    h.home + "/tmp-claude", h.home + "/.codex"}));
    EXPECT_EQ(scan.date, h.now);
    EXPECT_TRUE(scan.freeBytes);
}

TEST(ScanFrame, WalkCountsRegularFilesOnlyAndNeverFollowsLinks) {
    ScanHome h;
    std::string a = h.file("w/a", 0, "aaaa");
    std::string b = h.file("w/b", 0, std::string(5000, 'b'));
    std::string hidden = h.file("w/.hidden");
    h.folder("w/empty");
    // Far larger than the files inside w, so following either link would show at once in the byte
    // count.
    h.file("outside/big", 0, std::string(100000, 'o'));
    ::symlink((h.home + "/outside").c_str(), (h.home + "/w/dir-link").c_str());
    ::symlink((h.home + "/outside/big").c_str(), (h.home + "/w/file-link").c_str());
    ::mkfifo((h.home + "/w/pipe").c_str(), 0600);
    Scanner scanner = h.scanner();
    Scanner::Walk walk = scanner.walk(h.home + "/w");
    EXPECT_EQ(walk.files, 3);
    // Bytes are compared with the allocated sizes, not with lengths such as 4 or 5000. The hidden
    // file counts like the others.
    EXPECT_EQ(walk.bytes, h.allocated(a) + h.allocated(b) + h.allocated(hidden));
    // The seven are a, b, .hidden, empty, the two links and the pipe; the walked folder itself is
    // not among them.
    EXPECT_EQ(scanner.seen(), 7) << "links and the FIFO are looked at but not counted";
    EXPECT_EQ(walk.newest, h.now);

    auto names = scanner.list(h.home + "/w");
    std::vector<std::string> listed;
    for (const auto& e : names) listed.push_back(e.name);
    // Listing is by name and drops both links, but keeps the pipe, which the walk did not count as
    // a file.
    EXPECT_EQ(listed, (std::vector<std::string>{".hidden", "a", "b", "empty", "pipe"}));
    EXPECT_EQ(scanner.walk(h.home + "/w/dir-link").files, 0) << "a linked folder walks as empty";
}

TEST(ScanFrame, ProgressEveryFiveThousandEntries) {
    // The two counts lie on either side of the step: 4999 entries give no report, and the 5000th
    // gives exactly one, carrying the number seen so far.
    for (int count : {4999, 5000}) {
        ScanHome h;
        std::string many = h.folder("many");
        for (int i = 0; i < count; ++i)
            ::close(::open((many + "/" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
        std::vector<int64_t> reports;
        Scanner scanner = h.scanner(Scanner::defaultMaxEntries, Scanner::defaultMaxFiles,
                                    [&](int64_t seen) { reports.push_back(seen); });
        scanner.walk(h.home + "/many");
        EXPECT_EQ(reports, count == 5000 ? std::vector<int64_t>{5000} : std::vector<int64_t>{}) << count;
    }
}

TEST(ScanFrame, EntryCapMakesThePartialScan) {
    ScanHome h;
    for (int i = 0; i < 5; ++i) h.file("first/f" + std::to_string(i));
    h.file("second/g");
    // The cap of 3 holds for the Scanner as a whole: it is used up in the first folder, so the
    // second walk counts nothing.
    Scanner scanner = h.scanner(3);
    Scanner::Walk first = scanner.walk(h.home + "/first");
    EXPECT_EQ(first.files, 3) << "the entry past the cap is not counted";
    EXPECT_EQ(scanner.walk(h.home + "/second").files, 0);
    // The count goes above the cap, so it tells how many entries were looked at, not how many were
    // accepted.
    EXPECT_EQ(scanner.seen(), 5);

    h.file(".claude/settings.json");
    h.file(".claude/agents/a.md");
    h.file(".claude/agents/b.md");
    // Of the three files, settings.json is counted without using up the cap of 1. One agent file
    // fills the cap, and the other makes the scan partial.
    Scan scan = h.scanner(1).run();
    EXPECT_TRUE(scan.isPartial);
    ASSERT_TRUE(findItem(scan, "setup"));
    EXPECT_EQ(findItem(scan, "setup")->files, 2) << "the listed file, and one walked before the cap";
}

TEST(ScanFrame, CollectorListsMediaAndDocumentsWithinTheFileCap) {
    ScanHome h;
    h.file(".claude/plans/a.png", 0, "1");
    h.file(".claude/plans/b.jsonl");
    h.file(".claude/plans/subagents/c.png");
    h.file(".claude/plans/d.bin");
    // The two sizes are far enough apart to sort alike by length or by disk blocks: with 4096-byte
    // blocks, 9000 bytes take 3 and 20000 take 5.
    h.file(".claude/plans/e.md", 0, std::string(9000, 'e'));
    h.file(".claude/plans/f.md", 0, std::string(20000, 'f'));
    Scan scan = h.scan();
    std::vector<std::string> names;
    for (const auto& f : scan.files) names.push_back(f.name);
    // Left out are the .jsonl and .bin files, which are neither media nor documents, and c.png,
    // which is an image but lies in a folder named subagents.
    EXPECT_EQ(names, (std::vector<std::string>{"f.md", "e.md", "a.png"})) << "largest first";
    EXPECT_EQ(findItem(scan, "plans")->files, 6);
    EXPECT_EQ(findItem(scan, "plans")->why, "6 plans");

    // Reaching the file cap shortens only the list. Unlike the entry cap, it leaves the sizes
    // complete, so the scan is not partial.
    Scan capped = h.scanner(Scanner::defaultMaxEntries, 1).run();
    EXPECT_EQ(capped.files.size(), 1u);
    EXPECT_EQ(findItem(capped, "plans")->files, 6) << "sizes still count what was not listed";
    EXPECT_FALSE(capped.isPartial);
}

TEST(ScanFrame, PlansAndUploadsCountTheirFilesWithTheOnePluralRule) {
    struct Case {
        int plans, uploads;
        std::string plansWhy, uploadsWhy;
    };
    // The second case uses different counts, 2 and 3, so a text built from the other item's number
    // would fail.
    for (const Case& c : std::vector<Case>{{1, 1, "1 plan", "1 file"}, {2, 3, "2 plans", "3 files"}}) {
        ScanHome h;
        for (int i = 0; i < c.plans; ++i) h.file(".claude/plans/plan-" + std::to_string(i) + ".md");
        for (int i = 0; i < c.uploads; ++i) h.file(".claude/uploads/u-" + std::to_string(i) + ".png");
        Scan scan = h.scan();
        // The results are dereferenced below, so a missing item must end the test here.
        ASSERT_TRUE(findItem(scan, "plans"));
        ASSERT_TRUE(findItem(scan, "uploads"));
        EXPECT_EQ(findItem(scan, "plans")->why, c.plansWhy);
        EXPECT_EQ(findItem(scan, "uploads")->why, c.uploadsWhy);
    }
}

TEST(ScanFrame, IdsStayTheSameBetweenScans) {
    ScanHome h;
    h.file(".claude/settings.json");
    // Ages are given in seconds, so this file is three days old. The mix of ages and places is
    // meant to fill several kinds of items.
    h.file(".claude/file-history/s1/a", 3 * 86400);
    h.file(".claude/projects/-w-app/s2.jsonl", 40 * 86400,
           R"({"cwd":"/w/app"})"
           "\n");
    h.file("tmp-claude/-w-app/s3/out.txt");
    h.file("tmp-claude/log.txt", 3 * 86400);
    h.file(".codex/sessions/2026/01/01/rollout-x.jsonl");
    h.file(".local/share/claude/versions/2.0.1", 0, "bin");
    h.file(".local/share/claude/versions/2.0.2", 0, "bin");
    // Keeps the order of the items, so the comparison also fails if two scans sort them
    // differently.
    auto ids = [](const Scan& scan) {
        std::vector<std::string> out;
        for (const auto& item : scan.items) out.push_back(item.id);
        return out;
    };
    Scan first = h.scan();
    // Guards the next check, which two empty scans would pass as well.
    EXPECT_GE(first.items.size(), 7u);
    EXPECT_EQ(ids(first), ids(h.scan()));
}
