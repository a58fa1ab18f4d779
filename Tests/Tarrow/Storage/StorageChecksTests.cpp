// The storage model's check requests, not-in-use marks and the Files screen's shortcuts.

#include "StorageFixture.h"

#include <QSignalSpy>

using namespace ZovazozErar;

namespace {

// A project folder with two Claude sessions open in it (this test program and its parent
// stand in for their processes), one of which has a session folder and a saved picture.
class StorageMarks : public StorageFixture {
protected:
    // These fields are initialised in the order they stand, after the base's `home` and `config`:
    // `project` is built from `work`, and `picture` from `project`. Moving one above what it uses
    // would read a string that isn't made yet.
    std::string work = home + "/work";
    std::string project = config + "/projects/" + Scanner::folderName(work);
    std::string picture = project + "/s-open/tool-results/shot.png";

    StorageMarks() {
        Files::makeDirectories(work);
        // The ids of this process and its parent belong to programs that are alive for the whole
        // test, so both session files describe open sessions. A made-up number might name no
        // process at all.
        session(::getpid(), "s-open");
        session(::getppid(), "s-two");
        file(".claude/projects/" + Scanner::folderName(work) + "/s-open.jsonl",
             R"({"type":"user","cwd":")" + work + "\"}\n");
        file(".claude/projects/" + Scanner::folderName(work) + "/s-open/tool-results/shot.png", "png");
        file(".claude/session-env/s-open/env", "env");
    }
    void session(pid_t pid, const std::string& id) {
        file(".claude/sessions/" + std::to_string(pid) + ".json",
             R"({"sessionId":")" + id + R"(","cwd":")" + work + "\"}");
    }
    // Needs a finished scan, since the scan is dereferenced unchecked. When no project matches,
    // the failure is recorded and an empty project returned, so the calling test goes on and fails
    // at its own assertions.
    Project workProject(const StorageModel& model) const {
        for (const auto& each : model.scan()->projects)
            if (each.cwd == work) return each;
        ADD_FAILURE() << "no project for " << work;
        return {};
    }
};

using StorageChecks = StorageFixture;
using StorageFocus = StorageFixture;

} // namespace

TEST_F(StorageChecks, CheckWalksTheItemsToReviewLargestFirst) {
    auto model = make();
    model->check();
    EXPECT_FALSE(model->checking()) << "no scan";
    model->check(std::vector<std::string>{});
    EXPECT_FALSE(model->checking()) << "an empty list";
    // A list handed in is taken as it is: an id that no scan has seen still opens the sheet,
    // whereas the call without a list picks its items from the scan and so needs one.
    model->check(std::vector<std::string>{"not-in-any-scan"});
    ASSERT_TRUE(model->checking());
    EXPECT_EQ(model->checking()->itemIDs, std::vector<std::string>{"not-in-any-scan"});
    // Closes the sheet by hand. Left open, it would make the next `EXPECT_FALSE` fail whatever the
    // second call did.
    model->setChecking(std::nullopt);

    file(".claude/file-history/s1/a.txt", "edit");
    scanned(*model);
    model->check();
    EXPECT_FALSE(model->checking()) << "nothing to review";

    // One plan against three uploads makes the uploads the larger item, which is what puts them
    // first in the expected list.
    file(".claude/plans/one.md", "plan");
    file(".claude/uploads/a.png", "a");
    file(".claude/uploads/b.png", "b");
    file(".claude/uploads/c.png", "c");
    scanned(*model);
    model->check();
    ASSERT_TRUE(model->checking());
    EXPECT_EQ(model->checking()->itemIDs, (std::vector<std::string>{"uploads", "plans"}));
    const std::string first = model->checking()->id;
    model->check();
    EXPECT_NE(model->checking()->id, first) << "a new request replaces the sheet";

    // Equal sizes keep the scan's order.
    ::unlink((config + "/uploads/b.png").c_str());
    ::unlink((config + "/uploads/c.png").c_str());
    // One upload (1 byte) and one plan (4 bytes) are left. Their lengths differ, so the tie is in
    // the space they take on disk, and the expected order is read from the scan instead of being
    // written down here.
    scanned(*model);
    std::vector<std::string> inScanOrder;
    for (const auto& each : model->scan()->items)
        if (each.level == Level::review) inScanOrder.push_back(each.id);
    model->check();
    EXPECT_EQ(model->checking()->itemIDs, inScanOrder);
}

TEST_F(StorageMarks, MarkingSetsTheProjectsSessionsAsideUntilTheMarkRunsOut) {
    auto model = make();
    scanned(*model);
    Project project = workProject(*model);
    ASSERT_EQ(project.openSessions, (std::vector<std::string>{"s-open", "s-two"}));
    ASSERT_EQ(item(*model, "session-env:open")->level, Level::inUse);

    model->markNotInUse(project);
    const Instant until{clock.load() + 600};
    EXPECT_EQ(model->notInUseUntil().at("s-open"), until);
    EXPECT_EQ(model->notInUseUntil().at("s-two"), until);
    EXPECT_EQ(model->notInUseUntil(project), until);
    EXPECT_EQ(model->notInUse(), (std::set<std::string>{"s-open", "s-two"}));
    EXPECT_TRUE(model->isScanning());
    settle(*model);
    ASSERT_TRUE(item(*model, "session-env:closed")) << "the marked session's folder can go";
    EXPECT_EQ(item(*model, "session-env:closed")->level, Level::safe);
    EXPECT_EQ(model->notInUseUntil().size(), 2u) << "marks of sessions still open stay";

    // A project has an end time just when every open session in it has a mark. One session more,
    // unmarked, and the answer is empty although the other two marks still run.
    Project grown = project;
    grown.openSessions.push_back("s-new");
    EXPECT_EQ(model->notInUseUntil(grown), std::nullopt) << "a session without a mark";

    // Marked again five minutes later: every expiry moves; the first expiry check finds nothing due.
    clock = clock.load() + 300;
    model->markNotInUse(project);
    settle(*model);
    EXPECT_EQ(model->notInUseUntil(project), Instant{clock.load() + 600});
    clock = clock.load() + 301;
    model->expireNotInUse();
    EXPECT_FALSE(model->isScanning());
    EXPECT_EQ(model->notInUseUntil().size(), 2u);

    clock = clock.load() + 299.5;
    // `notInUse` compares the marks with the clock at the moment of asking, while the map behind
    // `notInUseUntil()` keeps run-out entries until `expireNotInUse` takes them out. So the two
    // differ between the end of a mark and the next expiry check.
    EXPECT_TRUE(model->notInUse().empty()) << "600.5 seconds old";
    EXPECT_EQ(model->notInUseUntil(project), std::nullopt);
    EXPECT_EQ(model->notInUseUntil().size(), 2u) << "until the expiry check";
    model->expireNotInUse();
    EXPECT_TRUE(model->notInUseUntil().empty());
    EXPECT_TRUE(model->isScanning());
    settle(*model);
    EXPECT_EQ(item(*model, "session-env:open")->level, Level::inUse);
}

// Marks end in two ways here besides running out: `checkAgain` drops those of the project's
// sessions and rescans, and a scan that no longer finds a session open drops that session's mark
// by itself.
TEST_F(StorageMarks, CheckAgainAndClosedSessionsEndTheMarks) {
    auto model = make();
    scanned(*model);
    Project project = workProject(*model);
    model->markNotInUse(project);
    settle(*model);
    model->checkAgain(project);
    EXPECT_TRUE(model->notInUseUntil().empty());
    EXPECT_TRUE(model->isScanning());
    settle(*model);

    model->markNotInUse(project);
    settle(*model);
    ::unlink((config + "/sessions/" + std::to_string(::getppid()) + ".json").c_str());
    scanned(*model);
    EXPECT_EQ(model->notInUseUntil().size(), 1u) << "the closed session's mark is gone";
    EXPECT_TRUE(model->notInUseUntil().contains("s-open"));

    // With no open session there is no mark to take an end time from, so the answer is empty and
    // not some default time.
    Project none = project;
    none.openSessions.clear();
    EXPECT_EQ(model->notInUseUntil(none), std::nullopt);
    model->markNotInUse(none);
    EXPECT_TRUE(model->isScanning()) << "a project without open sessions still rescans";
    settle(*model);
}

TEST_F(StorageMarks, AFileCleanUpMayTakeAFileAnOpenSessionHolds) {
    auto model = make();
    scanned(*model);
    auto found = model->files({picture});
    ASSERT_EQ(found.size(), 1u);
    ASSERT_EQ(found[0].level, Level::inUse);

    // The picture is asked for by path, in the second list, with no item id in the first. Naming
    // the file itself is what lets the plan take it although its session is open.
    model->requestCleanup({}, {picture});
    auto plan = model->plan(*model->cleanup());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->files.size(), 1u) << "open files are allowed when files are named";
    confirm(*model, *model->cleanup(), RemovalAction::trash);
    settle(*model);
    EXPECT_FALSE(Files::exists(picture));
    EXPECT_EQ(model->history().at(0).items, 1);
}

TEST_F(StorageFocus, ShowFilesSetsTheFiltersTheFilesHave) {
    std::string alpha = home + "/alpha", beta = home + "/beta";
    std::string shot = file("alpha/.playwright-mcp/shot.png", "a");
    file("alpha/test-results/run.png", "r");
    file("beta/.playwright-mcp/b.png", "b");
    settings->set("extraWorkspaces", nlohmann::json::array({alpha, beta}));
    auto model = make();
    model->showFiles({alpha});
    EXPECT_EQ(model->section(), StorageSection::files) << "no scan: no files, still the Files screen";
    scanned(*model);

    // Every filter is moved off its resting value and the section away from Files, so that the
    // checks below can tell a reset from a value that was never changed.
    model->setKindFilter(KindFilter::images);
    model->setStatusFilter(StatusFilter::safe);
    model->setOlderThanDays(30);
    model->setAssistantFilter(AssistantFilter::claude);
    model->setSection(StorageSection::overview);
    model->showFiles({alpha + "/.playwright-mcp"});
    EXPECT_EQ(model->kindFilter(), KindFilter::all);
    EXPECT_EQ(model->statusFilter(), StatusFilter::any);
    EXPECT_EQ(model->olderThanDays(), 0);
    EXPECT_EQ(model->projectFilter(), "alpha");
    EXPECT_EQ(model->sourceFilter(), "Browser images");
    EXPECT_EQ(model->section(), StorageSection::files);
    EXPECT_EQ(model->assistantFilter(), AssistantFilter::claude) << "left as it was";

    // A project or source filter is set when the files found agree on one value. These two folders
    // hold files of alpha and beta, and alpha alone already has two sources, so both filters are
    // cleared.
    model->showFiles({alpha, beta});
    EXPECT_EQ(model->projectFilter(), std::nullopt) << "two projects";
    EXPECT_EQ(model->sourceFilter(), std::nullopt) << "two sources";

    model->showFiles({beta + "/nothing-here"});
    EXPECT_EQ(model->projectFilter(), std::nullopt);
    EXPECT_EQ(model->sourceFilter(), std::nullopt);

    model->showFilesOfProject("beta");
    EXPECT_EQ(model->projectFilter(), "beta");
    EXPECT_EQ(model->sourceFilter(), std::nullopt);
    EXPECT_EQ(model->section(), StorageSection::files);

    // One trailing slash is dropped; a name that merely begins with the folder's is outside it.
    auto under = [&](const std::string& path) {
        std::vector<std::string> out;
        for (const auto& each : model->files({path})) out.push_back(each.path);
        return out;
    };
    EXPECT_EQ(under(alpha + "/.playwright-mcp/"), std::vector<std::string>{shot});
    EXPECT_EQ(under(shot + "/"), std::vector<std::string>{shot});
    // `alpha/test` is the beginning of `alpha/test-results` as text, but not a folder above it. A
    // plain prefix comparison would wrongly return `run.png` here.
    EXPECT_TRUE(under(alpha + "/test").empty());
    EXPECT_TRUE(model->files({}).empty());
}
