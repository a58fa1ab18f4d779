/*
 * Checks how open lock files are turned into a map from session id to the process holding it. Real
 * child processes hold files under a temporary Codex home, and the lookup gets their pids together
 * with that home. The cases cover nested, misnamed and unrelated files, two holders of one lock, a
 * home reached through a symbolic link, and a process that has ended.
 */
#include "Codex/CodexIndex.h"

#include "TestSupport/ProcessChain.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace {

const std::string sessionA = "01a273a4-fe21-7743-963c-f768d0b42b80";
const std::string sessionB = "01a273a5-0513-7c00-9cba-35beb181431f";

// A child process (a "codex") that holds the given files open until the object goes away.
class Holder {
public:
    explicit Holder(const std::vector<std::string>& paths) {
        std::vector<int> fds;
        // The descriptors must exist before the child starts, and without close-on-exec, or there
        // would be nothing to inherit. The parent then closes its own copies, skipping the -1 of a
        // failed open.
        for (const auto& path : paths) fds.push_back(::open(path.c_str(), O_RDONLY)); // inherited by the child
        chain_ = std::make_unique<ProcessChain>(std::vector<std::string>{"codex"});
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    pid_t pid() const { return chain_->bottom(); }

private:
    std::unique_ptr<ProcessChain> chain_;
};

} // namespace

TEST(CodexOpenSessions, FindsTheLockFilesAChildHoldsOpen) {
    TempDir dir;
    CodexPaths paths{dir / "codex"};
    std::string lockA = dir.write("codex/thread-writer-locks/" + sessionA + ".lock", "");
    std::string lockB = dir.write("codex/thread-writer-locks/nested/" + sessionB + ".lock", "");
    // A .lock name that is no full session id must be passed over, as must the right id with
    // another extension.
    std::string shortLock = dir.write("codex/thread-writer-locks/abc.lock", "");
    std::string other = dir.write("codex/thread-writer-locks/" + sessionA + ".txt", "");
    std::string rollout = dir.write("codex/sessions/rollout-x-" + sessionA + ".jsonl", "");

    Holder holder({lockA, lockB, shortLock, other, rollout});
    ASSERT_GT(holder.pid(), 0);
    auto open = CodexIndex::openSessions({holder.pid()}, paths);
    EXPECT_EQ(open, (std::map<std::string, pid_t>{{sessionA, holder.pid()}, {sessionB, holder.pid()}}));

    // A later process holding the same session wins.
    Holder second({lockA});
    EXPECT_EQ(CodexIndex::openSessions({holder.pid(), second.pid()}, paths).at(sessionA), second.pid());
    EXPECT_TRUE(CodexIndex::openSessions({}, paths).empty());
}

TEST(CodexOpenSessions, ThroughALinkedCodexHome) {
    TempDir dir;
    std::string lock = dir.write("real/thread-writer-locks/" + sessionA + ".lock", "");
    std::filesystem::create_directory_symlink(dir / "real", dir / "linked");
    Holder holder({dir / ("linked/thread-writer-locks/" + sessionA + ".lock")});
    auto open = CodexIndex::openSessions({holder.pid()}, CodexPaths{dir / "linked"});
    EXPECT_EQ(open, (std::map<std::string, pid_t>{{sessionA, holder.pid()}}));
}

TEST(CodexOpenSessions, ADeadProcessHoldsNothing) {
    TempDir dir;
    pid_t gone = ::fork();
    // _exit skips the exit handlers and stdio buffers copied from the test process. The waitpid
    // after it reaps the child, so not even a zombie is left under that pid.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    EXPECT_TRUE(CodexIndex::openSessions({gone}, CodexPaths{dir / "codex"}).empty());
}
