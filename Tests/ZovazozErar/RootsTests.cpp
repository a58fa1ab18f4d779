/*
 * Checks how storage paths are compared, which root folders are chosen, and which sessions count
 * as in use. The tests build a small tree in a temporary folder, then steer the code with
 * environment variables, folder arguments or real child processes. Locations::standard() turns the
 * environment and a list of temp bases into roots. LiveSessions::load() reads the session files of
 * one config folder, and readAccount() adds what the account's processes show, so processes and
 * their files must be in place before either call. owns() then answers for a single path from the
 * collected ids and folders.
 */
#include "ZovazozErar/AccountProcesses.h"
#include "ZovazozErar/LiveSessions.h"
#include "ZovazozErar/Locations.h"
#include "ZovazozErar/Paths.h"
#include "ZovazozErar/Scanner.h"

#include "Platform/Files.h"
#include "Platform/ProcessInfo.h"
#include "TestSupport/FileHolders.h"
#include "TestSupport/RunningClaude.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using namespace ZovazozErar;

namespace {

// A pid whose process has ended and been reaped.
pid_t deadPid() {
    // The child leaves through _exit, so it neither runs the test program's exit handlers nor
    // flushes buffers copied from it. Waiting for it reaps it; without that the pid would still
    // name a zombie.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Builds the JSON text of one session file. The pid inside is 1 whatever the file is called, so a
// test picks the process through the file name alone. The extra text lands just before the closing
// brace and must therefore begin with a comma. Neither id nor cwd is escaped, so they must hold no
// quotes or backslashes.
std::string sessionFile(const std::string& id, const std::string& cwd, const std::string& extra = "") {
    return R"({"pid":1,"sessionId":")" + id + R"(","cwd":")" + cwd + R"(","version":"2.1.346")" + extra + "}";
}

} // namespace

// None of these paths has to exist, as the answer comes from the text.
TEST(StoragePaths, IsUnderOnTheTextAlone) {
    struct Case {
        const char* path;
        const char* folder;
        bool under;
    };
    // A trailing slash on either side changes nothing, and a folder counts as under itself. A
    // match must end at a slash: "/a/bc" begins with "/a/b" but is a sibling, so it is not under
    // it. The root folder holds every absolute path, though its own text already ends in the
    // slash.
    for (auto [path, folder, under] : std::initializer_list<Case>{{"/a/b", "/a/b", true},
                                                                  {"/a/b/", "/a/b", true},
                                                                  {"/a/b", "/a/b/", true},
                                                                  {"/a/b/c", "/a/b", true},
                                                                  {"/a/bc", "/a/b", false},
                                                                  {"/a", "/a/b", false},
                                                                  {"/x/y", "/", true},
                                                                  {"/a/b//", "/a/b", true}})
        EXPECT_EQ(Paths::isUnder(path, folder), under) << path << " in " << folder;
}

// A usable root must be absolute and must not be the file system's root, however many slashes
// spell it.
TEST(StoragePaths, NamesAndRoots) {
    EXPECT_EQ(Paths::name("/a/b/"), "b");
    EXPECT_EQ(Paths::name("/"), "/");
    EXPECT_EQ(Paths::name("plain"), "plain");
    EXPECT_FALSE(Paths::isUsableRoot(""));
    EXPECT_FALSE(Paths::isUsableRoot("/"));
    EXPECT_FALSE(Paths::isUsableRoot("//"));
    EXPECT_FALSE(Paths::isUsableRoot("relative"));
    EXPECT_TRUE(Paths::isUsableRoot("/home/u/.claude"));
    // A path that cannot be resolved comes back unchanged instead of empty.
    EXPECT_EQ(Paths::real("/no/such/place"), "/no/such/place");
}

TEST(StorageLocations, StandardRootsResolvedAndCodexOnlyWhenPresent) {
    TempDir dir;
    Files::makeDirectories(dir / "real-claude");
    ::symlink((dir / "real-claude").c_str(), (dir / "linked").c_str());
    // The config folder is given through a link, so that the check below can tell a resolved root
    // from one merely copied out of the variable.
    ScopedEnvironment config("CLAUDE_CONFIG_DIR", (dir / "linked").c_str());
    ScopedEnvironment codexHome("CODEX_HOME", (dir / "no-codex").c_str());
    ScopedEnvironment home("HOME", dir.path().c_str());

    Locations off = Locations::standard(false, {dir.path()});
    // The expected side is resolved too, because the temporary folder may itself lie behind a
    // link.
    EXPECT_EQ(off.configDir, Paths::real(dir / "real-claude"));
    EXPECT_EQ(off.appDir, dir.path() + "/.config/Claude");
    EXPECT_EQ(off.cliVersions, dir.path() + "/.local/share/claude/versions");
    // With the flag off there is no Codex root at all.
    EXPECT_FALSE(off.codexHome);
    EXPECT_FALSE(off.codexAppDir);
    // The flag alone is not enough: CODEX_HOME names a folder that does not exist yet. The same
    // call gives a root as soon as the folder is made.
    EXPECT_FALSE(Locations::standard(true, {dir.path()}).codexHome);
    Files::makeDirectories(dir / "no-codex");
    EXPECT_EQ(Locations::standard(true, {dir.path()}).codexHome, dir / "no-codex");
}

// An empty value must not become an empty root path, so the default under HOME is taken. That
// folder is not created here, which shows that configDir is given even when nothing is there.
TEST(StorageLocations, EmptyConfigVariableCountsAsUnset) {
    TempDir dir;
    ScopedEnvironment home("HOME", dir.path().c_str());
    ScopedEnvironment config("CLAUDE_CONFIG_DIR", "");
    EXPECT_EQ(Locations::standard(false, {dir.path()}).configDir, dir.path() + "/.claude");
}

// Takes one path through four states in turn: absent, a link, a folder with mode 0700, and the
// same folder with mode 0777. Only the third is accepted.
TEST(StorageLocations, TempRootOnlyWhenPrivateFolderOfThisUser) {
    TempDir dir;
    std::string root = dir / ("claude-" + std::to_string(::getuid()));
    // Asks again on each call, since the folder changes between the checks.
    auto hasRoot = [&] {
        auto roots = Locations::standard(false, {dir.path()}).tempRoots;
        return std::find(roots.begin(), roots.end(), root) != roots.end();
    };
    EXPECT_FALSE(hasRoot());
    Files::makeDirectories(dir / "elsewhere");
    ::symlink((dir / "elsewhere").c_str(), root.c_str());
    EXPECT_FALSE(hasRoot()) << "a link is not our temp folder";
    ::unlink(root.c_str());
    ::mkdir(root.c_str(), 0700);
    // A real folder made by this user with no rights for others is what the check wants.
    EXPECT_TRUE(hasRoot());
    ::chmod(root.c_str(), 0777);
    // The mode is set with chmod because a mode given to mkdir is cut by the umask, which could
    // leave the folder closed to others and the check without meaning.
    EXPECT_FALSE(hasRoot()) << "others could plant files in it";
}

TEST(StorageLocations, TempRootsInEveryFolderClaudeCodeUsesOnceEach) {
    // Claude Code 2.1.346 keeps its temporary folder in CLAUDE_CODE_TMPDIR, else TMPDIR, else /tmp.
    TempDir dir;
    {
        ScopedEnvironment tmp("TMPDIR", (dir / "tmpdir").c_str());
        ScopedEnvironment code("CLAUDE_CODE_TMPDIR", (dir / "codetmp").c_str());
        // The order is fixed: /tmp first, then TMPDIR, then CLAUDE_CODE_TMPDIR. All three are
        // listed although the two temp folders do not exist yet.
        EXPECT_EQ(Locations::tempBases(), (std::vector<std::string>{"/tmp", dir / "tmpdir", dir / "codetmp"}));
    }
    {
        ScopedEnvironment tmp("TMPDIR", nullptr);
        ScopedEnvironment code("CLAUDE_CODE_TMPDIR", "");
        // Neither the null nor the empty value adds a base, so /tmp stands alone.
        EXPECT_EQ(Locations::tempBases(), std::vector<std::string>{"/tmp"});
    }
    // The roots are looked for in the given folders alone: never in this machine's own /tmp here.
    const std::string claude = "claude-" + std::to_string(::getuid());
    for (const char* base : {"tmpdir", "codetmp"}) {
        Files::makeDirectories(dir / base);
        ::mkdir((dir / (std::string(base) + "/" + claude)).c_str(), 0700);
    }
    auto count = [](const std::vector<std::string>& roots, const std::string& root) {
        return std::count(roots.begin(), roots.end(), root);
    };
    // Each base gives its own root, and the roots are compared in resolved form.
    auto roots = Locations::standard(false, {dir / "tmpdir", dir / "codetmp"}).tempRoots;
    EXPECT_EQ(roots.size(), 2u);
    EXPECT_EQ(count(roots, Paths::real(dir / ("tmpdir/" + claude))), 1);
    EXPECT_EQ(count(roots, Paths::real(dir / ("codetmp/" + claude))), 1);
    // The second spelling differs by a trailing slash only, so comparing the given texts would let
    // the folder in twice.
    EXPECT_EQ(count(Locations::standard(false, {dir / "tmpdir", dir / "tmpdir/"}).tempRoots,
                    Paths::real(dir / ("tmpdir/" + claude))),
              1)
        << "the same folder twice";
}

TEST(StorageLiveSessions, OnlyLiveProcessesWithValidNamesCount) {
    TempDir dir;
    std::string me = std::to_string(::getpid());
    // Four names that must not count: a pid that has ended, letters, zero, and 99999999999, which
    // is beyond the 2147483647 a 32-bit pid can hold. The contents are well formed and say pid 1,
    // a live process, so only the file name can be the reason for leaving them out.
    dir.write("sessions/" + std::to_string(deadPid()) + ".json", sessionFile("dead", "/tmp"));
    dir.write("sessions/abc.json", sessionFile("letters", "/tmp"));
    dir.write("sessions/0.json", sessionFile("zero", "/tmp"));
    dir.write("sessions/99999999999.json", sessionFile("huge", "/tmp"));
    LiveSessions none = LiveSessions::load(dir.path(), false, {});
    EXPECT_TRUE(none.ids.empty());
    EXPECT_TRUE(none.open.empty());

    Files::makeDirectories(dir / "work");
    // This test's own pid is certain to be alive. The extra field is what marks the session as
    // started by the desktop app.
    dir.write("sessions/" + me + ".json", sessionFile("s1", dir / "work", R"(,"entrypoint":"claude-desktop")"));
    dir.write("sessions/1.json", R"({"cwd":")" + dir.path() + R"("})"); // pid 1 lives; no session id
    LiveSessions live = LiveSessions::load(dir.path(), false, {});
    EXPECT_EQ(live.ids, std::set<std::string>{"s1"});
    EXPECT_TRUE(live.isAppRunning) << "a session the desktop app started";
    EXPECT_EQ(live.versions, std::set<std::string>{"2.1.346"});
    // The file of pid 1 has no session id, so it adds nothing to open, yet its folder still counts
    // as worked in. That gives one open session but two working folders.
    EXPECT_EQ(live.open.size(), 1u);
    EXPECT_EQ(live.cwds.size(), 2u);
}

// A session the user set aside is left out of ids and cwds, so it protects nothing, but it is
// still reported by setAside and sessions().
TEST(StorageLiveSessions, SetAsideSessionsAreOpenButNotInUse) {
    TempDir dir;
    Files::makeDirectories(dir / "work");
    dir.write("sessions/" + std::to_string(::getpid()) + ".json", sessionFile("s1", dir / "work"));
    LiveSessions live = LiveSessions::load(dir.path(), false, {"s1"});
    EXPECT_TRUE(live.ids.empty());
    EXPECT_TRUE(live.cwds.empty());
    EXPECT_EQ(live.setAside, std::set<std::string>{"s1"});
    EXPECT_EQ(live.sessions(dir.path()), std::vector<std::string>{"s1"});
}

TEST(StorageLiveSessions, OwnsTranscriptsSessionFoldersAndAncestorsOfWorkingFolders) {
    // The sets are filled by hand, so the rules of owns() are tested without processes or files.
    LiveSessions live;
    live.ids = {"abc"};
    live.cwds = {"/w/proj"};
    live.codexIDs = {"019a"};
    struct Case {
        const char* path;
        bool owned;
    };
    // A session id must match a whole folder name or a file name without its extension, so "abcd"
    // is not "abc". A working folder protects itself and the folders above it, as removing those
    // would remove it too, but not what lies below. A Codex id is matched at the end of the
    // rollout file's name and not as a folder name.
    for (auto [path, owned] : std::initializer_list<Case>{{"/c/projects/-w/abc.jsonl", true},
                                                          {"/c/file-history/abc/x", true},
                                                          {"/w", true},
                                                          {"/w/proj/", true},
                                                          {"/w/proj/sub", false},
                                                          {"/x/rollout-2026-019a.jsonl", true},
                                                          {"/x/019a/other", false},
                                                          {"/", true},
                                                          {"/c/abcd", false}})
        EXPECT_EQ(live.owns(path), owned) << path;
}

TEST(StorageLiveSessions, TheAccountsClaudeCodeProcessesCountWhateverTheirConfigFolder) {
    TempDir dir;
    const std::string bin = dir / "bin";
    // The account's other test programs run stand-ins of their own meanwhile: every session id
    // and every folder name here is this tree's, so that none of theirs is taken for one of these.
    const auto own = [&dir](const char* name) { return dir.own(name); };
    // Another CLAUDE_CONFIG_DIR, another HOME without one, a session of the config folder the
    // user set aside, and one whose session file cannot be read this moment.
    RunningClaude work(bin, dir / "work-config");
    work.session(dir / "work-config", own("work1"));
    // Without a config variable the session belongs in .claude under the given HOME, which is
    // where its file is written.
    RunningClaude personal(bin, std::nullopt, dir / "personal");
    personal.session(dir / "personal/.claude", own("personal1"));
    RunningClaude aside(bin, dir / "config");
    aside.session(dir / "config", own("aside1"));
    RunningClaude unnamed(bin, dir / "unnamed-config");
    Files::makeDirectories(dir / "unnamed-config/sessions");
    // The file exists under the right pid but is empty, so the process is known while its session
    // id is not. The checks on unnamedProjects below rest on this.
    Files::writeAtomically(dir / ("unnamed-config/sessions/" + std::to_string(unnamed.pid()) + ".json"), "");
    // Not Claude Code: a session file in another config folder than its own names nothing.
    ProcessChain other({"node"}, sleepCopy(dir / "node"));
    Files::writeAtomically(dir / ("work-config/sessions/" + std::to_string(other.bottom()) + ".json"),
                           R"({"sessionId":")" + own("other1") + R"("})");
    // A native install's versioned file run by its own path: named "2.1.346", and known as
    // Claude Code by its own session file alone.
    RunningClaude versioned(bin, dir / "native-config", "", "2.1.346");
    versioned.session(dir / "native-config", own("native1"));
    // A session cleared since it started a dev server: its session file names the new id, and
    // the server, its child, still holds its output in the old id's temp folder open, quiet.
    const std::string temp = dir / ("tmp/claude-1000/" + own("-home-dev-app"));
    const std::string output = temp + "/" + own("old1") + "/tasks/bash-1.output";
    Files::makeDirectories(Files::parent(output));
    // The task's output path carries the old id, while the session file written next carries the
    // new one. Only the open file can therefore link the old folder to a live process.
    RunningClaude cleared(bin, dir / "cleared-config", RunningClaude::Task{output});
    cleared.session(dir / "cleared-config", own("new1"));
    // Session files left by a crash under pids since reused, by programs started with their
    // config folder: another program's own pid names it, and so does a session of this config
    // folder; their start tells. One whose start is this process's is Claude Code's.
    const auto startOf = [](pid_t pid) { return std::to_string(ProcessInfo::startAndState(pid)->startTicks); };
    RunningClaude reused(bin, dir / "reused-config", "", "node");
    Files::makeDirectories(dir / "reused-config/sessions");
    // The start written here is the test program's own, which is not the start of the process now
    // holding the pid, so the file must not name a session.
    Files::writeAtomically(
        dir / ("reused-config/sessions/" + std::to_string(reused.pid()) + ".json"),
        R"({"sessionId":")" + own("leftover1") + R"(","procStart":")" + startOf(::getpid()) + R"("})");
    Files::makeDirectories(dir / "config/sessions");
    // The same mismatch in the folder that load() reads, so that load() is tested on it as well as
    // readAccount().
    Files::writeAtomically(
        dir / ("config/sessions/" + std::to_string(reused.pid()) + ".json"),
        R"({"sessionId":")" + own("leftover2") + R"(","procStart":")" + startOf(::getpid()) + R"("})");
    RunningClaude started(bin, dir / "started-config", "", "node");
    Files::makeDirectories(dir / "started-config/sessions");
    // Differs from the reused case only in the start, which is the process's own. Both programs
    // are called "node", so the name cannot decide.
    Files::writeAtomically(
        dir / ("started-config/sessions/" + std::to_string(started.pid()) + ".json"),
        R"({"sessionId":")" + own("started1") + R"(","procStart":")" + startOf(started.pid()) + R"("})");
    // A shell left working in a closed session's temp folder.
    const std::string shellFolder = temp + "/" + own("shell1");
    Files::makeDirectories(shellFolder + "/tasks");
    const auto testCwd = std::filesystem::current_path();
    // A child inherits the working directory at its start, so the test moves into the folder first
    // and moves back once the shell runs.
    std::filesystem::current_path(shellFolder + "/tasks");
    ProcessChain shell({"bash"});
    std::filesystem::current_path(testCwd);
    // This program is no holder: the app's own reads hold nothing.
    const std::string mineFolder = temp + "/" + own("mine1");
    Files::makeDirectories(mineFolder);
    // O_CLOEXEC keeps the descriptor from passing to a program started later, which would then be
    // a real holder of the folder.
    const int mine = ::open((mineFolder + "/out.txt").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(mine, 0);

    LiveSessions live = LiveSessions::load(dir / "config", false, {own("aside1")});
    EXPECT_TRUE(live.ids.empty()) << "set aside, or left by a crash";
    // Must run while the test still holds its file open in mineFolder; closed earlier, the check
    // that this program is no holder would prove nothing.
    live.readAccount();
    ::close(mine);
    EXPECT_TRUE(live.accountIds.contains(own("work1")));
    EXPECT_TRUE(live.accountIds.contains(own("personal1")));
    EXPECT_FALSE(live.accountIds.contains(own("aside1"))) << "set aside by the user";
    EXPECT_FALSE(live.accountIds.contains(own("other1")));
    EXPECT_TRUE(live.accountIds.contains(own("native1"))) << "whatever its program is called";
    EXPECT_TRUE(live.accountIds.contains(own("new1")));
    EXPECT_FALSE(live.accountIds.contains(own("leftover1"))) << "another program under a reused pid";
    EXPECT_TRUE(live.accountIds.contains(own("started1"))) << "the process it was written for";
    auto cwd = ProcessInfo::workingDirectory(unnamed.pid());
    ASSERT_TRUE(cwd);
    EXPECT_EQ(*cwd, Paths::real(bin)) << "it works in a folder of this tree's";
    // With no id to go by, the whole project the process works in is noted, under the folder name
    // the scanner derives from its working directory.
    EXPECT_TRUE(live.unnamedProjects.contains(Scanner::folderName(*cwd)));
    EXPECT_TRUE(live.owns(temp + "/" + own("work1")));
    EXPECT_TRUE(live.owns(temp + "/" + own("native1")));
    // The id "closed1" belongs to no process. It is owned here because an unnamed session works in
    // this project and might be that one; the next line asks for the same id in another project
    // and gets no.
    EXPECT_TRUE(live.owns("/tmp/claude-1000/" + Scanner::folderName(*cwd) + "/" + own("closed1")));
    EXPECT_FALSE(live.owns(temp + "/" + own("closed1")));
    EXPECT_TRUE(live.owns(temp + "/" + own("old1"))) << "the task's output is held open there";
    EXPECT_TRUE(live.owns(shellFolder)) << "a shell works there";
    EXPECT_FALSE(live.owns(mineFolder));
    // The id must be the whole folder name; a name that merely begins with it belongs to nobody.
    EXPECT_FALSE(live.owns(temp + "/" + own("old1") + "-copy"));
}

// A child that ended and was never reaped holds nothing: the project its parent works in is
// not kept as maybe in use for it.
TEST(StorageLiveSessions, AnUnreapedChildKeepsNoProjectInUse) {
    TempDir dir;
    ASSERT_TRUE(Files::makeDirectories(dir / "project"));
    // The working directory read back from the system has its links resolved, so the project name
    // must come from the resolved path or the last check would compare different names.
    const std::string project = Files::realPath(dir / "project").value_or(dir / "project");
    const UnreapedChild zombie;
    ASSERT_GT(zombie.pid(), 0);
    // Its parent, this program, works in the project meanwhile.
    const auto testCwd = std::filesystem::current_path();
    std::filesystem::current_path(project);
    LiveSessions live;
    {
        // The extra block limits this object to the call to readAccount(), so the steps after it
        // run without its effect.
        const FilesSeenAsAnAccount asAnAccount;
        live.readAccount();
    }
    // The working directory belongs to the whole program, so it is put back before any ASSERT can
    // leave the test early and disturb later ones.
    std::filesystem::current_path(testCwd);
    ASSERT_TRUE(live.account);
    const auto seen = live.account->processes().find(zombie.pid());
    // The child has to be among the processes read; if it were missing, the two checks below would
    // pass without testing anything.
    ASSERT_NE(seen, live.account->processes().end());
    EXPECT_FALSE(seen->second.hidesFiles);
    EXPECT_FALSE(live.mayUse("/home/me/.claude/projects/" + Scanner::folderName(project) + "/old.jsonl"));
}

TEST(StorageLiveSessions, AHugeSessionFileIsNotReadWhole) {
    TempDir dir;
    // Named after the test's own live pid, so the file cannot be passed over as belonging to an
    // ended process.
    const std::string huge = dir / ("sessions/" + std::to_string(::getpid()) + ".json");
    Files::makeDirectories(dir / "sessions");
    int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // Growing the file with ftruncate writes no data, so it takes hardly any disk space. The shift
    // is done in 64 bits because 2 << 30 is 2147483648, one more than a 32-bit int holds.
    ASSERT_EQ(::ftruncate(fd, int64_t{2} << 30), 0) << "a 2 GB sparse file";
    ::close(fd);
    Files::makeDirectories(dir / "work");
    dir.write("sessions/1.json", sessionFile("s1", dir / "work")); // pid 1 lives

    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    LiveSessions live = LiveSessions::load(dir.path(), false, {});
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(live.ids, std::set<std::string>{"s1"}) << "the other sessions still count";
    // ru_maxrss is a peak in kilobytes on Linux and does not fall, so the difference shows what
    // load() added at its highest point. The limit is 262144 KB, or 256 MB; holding the file whole
    // would take about 2097152 KB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "kilobytes of peak memory added";
}
