#include "Claude/LiveSession.h"

#include "Activity/SnapshotBuilder.h"
#include "Platform/Files.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using nlohmann::json;

// A `sleep` child that lives until the object is destroyed or `end()` is called.
class Sleeper {
public:
    Sleeper() {
        char program[] = "/bin/sleep";
        char seconds[] = "60";
        char* argv[] = {program, seconds, nullptr};
        if (::posix_spawn(&pid_, "/bin/sleep", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~Sleeper() { end(); }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    pid_t pid() const { return pid_; }
    // Kills the child and waits for it to end without reaping it: a zombie until `end()`.
    void killLeavingAZombie() {
        ::kill(pid_, SIGKILL);
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }
    // Kills and reaps the child, so its pid names no process afterwards.
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// A pid that names no process: a child that has ended and been reaped.
pid_t deadPid() {
    Sleeper sleeper;
    pid_t pid = sleeper.pid();
    sleeper.end();
    return pid;
}

struct SessionsFolder {
    TempDir dir;
    ClaudePaths paths;
    SessionsFolder() {
        paths = ClaudePaths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};
    }
    std::string write(const std::string& name, const std::string& content) const {
        return dir.write(".claude/sessions/" + name, content);
    }
};

std::string sessionFile(pid_t pid, const std::string& sessionId, json extra = json::object()) {
    json object = {{"pid", pid},
                   {"sessionId", sessionId},
                   {"cwd", "/home/dev/app"},
                   {"status", "busy"},
                   {"startedAt", 1797234736504},
                   {"updatedAt", 1797234753489},
                   {"statusUpdatedAt", 1797234754000}};
    object.update(extra);
    return object.dump();
}

// What Claude Code writes as "procStart": field 22 of /proc/<pid>/stat, the start in clock
// ticks since boot.
std::string procStart(pid_t pid) {
    std::string stat = Files::read("/proc/" + std::to_string(pid) + "/stat").value_or("");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field; ++number) {
    }
    return field;
}

// What Claude Code writes as "pidDomain" for a process in the given pid namespace.
std::string pidDomain(const std::string& pidNamespace) {
    return "linux:5f0c2a9e7b1d4c3a8e6f9b2d1c0a7e4f:" + pidNamespace;
}

std::string ourPidNamespace() {
    char buffer[256];
    ssize_t n = ::readlink("/proc/self/ns/pid", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

std::vector<int32_t> pids(const std::vector<LiveSession>& sessions) {
    std::vector<int32_t> out;
    for (const auto& s : sessions) out.push_back(s.pid);
    return out;
}

} // namespace

TEST(LiveSession, ReadsTheRecordedSessionFiles) {
    Sleeper sleeper;
    ASSERT_GT(sleeper.pid(), 0);
    using State = SessionInfo::State;
    // Every status the real client wrote, run interactively against a stand-in model server:
    // a turn and a foreground command (busy), a finished turn (idle), a dialog and a permission
    // prompt (waiting), a finished turn with a background server still running (shell). What
    // the session shows just after the change, and once it has been quiet for longer than a
    // session counts as waiting.
    struct Case {
        const char* file;
        const char* status;
        bool working;
        State fresh;
        State later;
    };
    const Case cases[] = {
        {"11671.busy.json.example", "busy", true, State::working, State::working},
        {"11671.idle.json.example", "idle", false, State::waiting, State::idle},
        {"11671.waiting.json.example", "waiting", false, State::waiting, State::idle},
        {"11671.waiting-permission.json.example", "waiting", false, State::waiting, State::idle},
        {"11671.shell.json.example", "shell", false, State::idle, State::idle},
    };
    for (const auto& c : cases) {
        auto recorded = Files::read(recordedClaudeDir() + "/.claude/sessions/" + c.file);
        ASSERT_TRUE(recorded);
        json object = json::parse(*recorded);
        // The recorded process is not running here: the file names a running one instead.
        object["pid"] = sleeper.pid();
        object["procStart"] = procStart(sleeper.pid());
        object["pidDomain"] = pidDomain(ourPidNamespace());
        SessionsFolder setup;
        std::string name = std::to_string(sleeper.pid()) + ".json";
        auto session = LiveSession::read(setup.write(name, object.dump()), name);
        ASSERT_TRUE(session) << c.file;
        EXPECT_EQ(session->pid, sleeper.pid());
        EXPECT_EQ(session->id(), "993c603c-eac6-4935-8253-d98d7b0f28b0");
        EXPECT_EQ(session->cwd, "/home/dev/app");
        EXPECT_EQ(session->name, "app-ea");
        EXPECT_EQ(session->status, c.status);
        EXPECT_EQ(session->isWorking(), c.working);
        EXPECT_EQ(session->entrypoint, "cli");
        EXPECT_EQ(session->kind, "interactive");
        EXPECT_FALSE(session->isBackground());
        EXPECT_EQ(session->version, "2.1.346");
        EXPECT_EQ(session->hostSessionId, std::nullopt);
        EXPECT_FALSE(session->remoteControl());
        EXPECT_DOUBLE_EQ(session->startedAt.seconds, 1797234736.504);
        EXPECT_DOUBLE_EQ(session->updatedAt.seconds, 1797234753.489);
        EXPECT_DOUBLE_EQ(session->statusSince.seconds, 1797234753.489);
        EXPECT_EQ(Activity::sessionState(*session, session->statusSince + 5), c.fresh) << c.file;
        EXPECT_EQ(Activity::sessionState(*session, session->statusSince + ActivitySnapshot::idleAfter + 1), c.later)
            << c.file;
    }
    // A value a later version may add is never taken for the user's move.
    const LiveSession unknown{.status = "compacting", .statusSince = Instant{1000}};
    EXPECT_EQ(Activity::sessionState(unknown, Instant{1001}), State::idle);
}

TEST(LiveSession, ReadsKeysWithTheirDefaults) {
    SessionsFolder setup;
    const pid_t self = ::getpid();
    const std::string name = std::to_string(self) + ".json";

    // Without any time, all three instants are the file's modification time.
    std::string bare = setup.write(name, json({{"sessionId", "s"}}).dump());
    double modified = Files::info(bare)->modified;
    auto session = LiveSession::read(bare, name);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->pid, self); // from the file name
    EXPECT_EQ(session->status, "idle");
    EXPECT_EQ(session->cwd, "");
    EXPECT_EQ(session->name, std::nullopt);
    EXPECT_EQ(session->startedAt.seconds, modified);
    EXPECT_EQ(session->updatedAt.seconds, modified);
    EXPECT_EQ(session->statusSince.seconds, modified);

    // Only "updatedAt": the status holds since then. Times given as text count as absent,
    // and so does every key of another type than its own.
    auto partial = LiveSession::read(setup.write(name, json({{"sessionId", "s"},
                                                             {"updatedAt", 1797234753489},
                                                             {"startedAt", "1797234736504"},
                                                             {"status", 3},
                                                             {"cwd", false},
                                                             {"kind", "background"},
                                                             {"hostSessionId", "host"},
                                                             {"bridgeSessionId", "bridge"}})
                                                           .dump()),
                                     name);
    ASSERT_TRUE(partial);
    EXPECT_DOUBLE_EQ(partial->statusSince.seconds, 1797234753.489);
    EXPECT_EQ(partial->startedAt.seconds, Files::info(setup.dir / (".claude/sessions/" + name))->modified);
    EXPECT_EQ(partial->status, "idle");
    EXPECT_EQ(partial->cwd, "");
    EXPECT_TRUE(partial->isBackground());
    EXPECT_EQ(partial->hostSessionId, "host");
    EXPECT_TRUE(partial->remoteControl());

    auto emptyBridge =
        LiveSession::read(setup.write(name, json({{"sessionId", "s"}, {"bridgeSessionId", ""}}).dump()), name);
    ASSERT_TRUE(emptyBridge);
    EXPECT_FALSE(emptyBridge->remoteControl());
}

TEST(LiveSession, TakesThePidFromTheFileOrItsName) {
    SessionsFolder setup;
    Sleeper a, b;
    const std::string nameA = std::to_string(a.pid()) + ".json";
    // A "pid" key wins over the file name; without one, the name gives it.
    auto keyed = LiveSession::read(setup.write(nameA, sessionFile(b.pid(), "s")), nameA);
    ASSERT_TRUE(keyed);
    EXPECT_EQ(keyed->pid, b.pid());
    auto named = LiveSession::read(setup.write(nameA, json({{"sessionId", "s"}, {"pid", "12"}}).dump()), nameA);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->pid, a.pid());

    struct Case {
        const char* name;
        std::string content;
        const char* fileName;
    };
    const std::string dead = std::to_string(deadPid());
    const Case rejected[] = {
        {"dead process", sessionFile(deadPid(), "s"), "1.json"},
        {"pid 0", sessionFile(0, "s"), "1.json"},
        {"negative pid", sessionFile(-4, "s"), "1.json"},
        {"no pid, dead name", json({{"sessionId", "s"}}).dump(), nullptr},
        {"no pid, name not a number", json({{"sessionId", "s"}}).dump(), "abc.json"},
        {"array", "[" + sessionFile(a.pid(), "s") + "]", "1.json"},
        {"no sessionId", json({{"pid", a.pid()}}).dump(), "1.json"},
        {"sessionId a number", json({{"pid", a.pid()}, {"sessionId", 5}}).dump(), "1.json"},
        {"half written", sessionFile(a.pid(), "s").substr(0, 30), "1.json"},
    };
    for (const auto& c : rejected) {
        std::string fileName = c.fileName ? c.fileName : dead + ".json";
        EXPECT_FALSE(LiveSession::read(setup.write(fileName, c.content), fileName)) << c.name;
    }
    EXPECT_FALSE(LiveSession::read(setup.dir / "missing.json", "missing.json"));

    // Process 1 belongs to another user when the tests do not run as root (EPERM): alive.
    EXPECT_TRUE(LiveSession::read(setup.write("1.json", sessionFile(1, "s")), "1.json"));
}

TEST(LiveSession, OnlyTheSessionsOwnProcessIsLive) {
    Sleeper sleeper, zombie;
    zombie.killLeavingAZombie();
    const std::string start = procStart(sleeper.pid());
    ASSERT_FALSE(start.empty());
    const std::string ours = ourPidNamespace();
    ASSERT_FALSE(ours.empty());
    const std::string other = ours == "pid:[4026532999]" ? "pid:[4026532998]" : "pid:[4026532999]";
    struct Case {
        const char* what;
        pid_t pid;
        json keys;
        bool live;
    };
    const Case cases[] = {
        {"its own process", sleeper.pid(), {{"procStart", start}, {"pidDomain", pidDomain(ours)}}, true},
        {"a file without start and namespace", sleeper.pid(), json::object(), true},
        {"the start as a number", sleeper.pid(), {{"procStart", std::stoull(start)}}, true},
        {"a reused pid",
         sleeper.pid(),
         {{"procStart", std::to_string(std::stoull(start) + 1)}, {"pidDomain", pidDomain(ours)}},
         false},
        {"another pid namespace", sleeper.pid(), {{"procStart", start}, {"pidDomain", pidDomain(other)}}, false},
        {"a zombie", zombie.pid(), json::object(), false},
        {"a zombie with its start", zombie.pid(), {{"procStart", procStart(zombie.pid())}}, false},
    };
    for (const auto& c : cases) {
        SessionsFolder setup;
        const std::string name = std::to_string(c.pid) + ".json";
        setup.write(name, sessionFile(c.pid, "s", c.keys));
        EXPECT_EQ(LiveSession::read(setup.dir / (".claude/sessions/" + name), name).has_value(), c.live) << c.what;
        EXPECT_EQ(LiveSession::load(setup.paths).size(), c.live ? 1u : 0u) << c.what;
    }

    // The earlier reading of a half-written file stands only while the session's own process runs.
    SessionsFolder setup;
    const std::string name = std::to_string(sleeper.pid()) + ".json";
    LiveSessionReader reader;
    setup.write(name, sessionFile(sleeper.pid(), "s", {{"procStart", start}}));
    ASSERT_EQ(reader.load(setup.paths).size(), 1u);
    setup.write(name, "{");
    EXPECT_EQ(reader.load(setup.paths).size(), 1u);
    sleeper.killLeavingAZombie();
    EXPECT_TRUE(reader.load(setup.paths).empty());
}

TEST(LiveSession, ListsTheSessionsFolder) {
    SessionsFolder setup;
    Sleeper a, b;
    const pid_t self = ::getpid();
    // Written in an order that differs from pid order; the result is sorted by pid.
    setup.write(std::to_string(self) + ".json", sessionFile(self, "self"));
    setup.write(std::to_string(b.pid()) + ".json", sessionFile(b.pid(), "b"));
    setup.write(std::to_string(a.pid()) + ".json", sessionFile(a.pid(), "a"));
    setup.write(std::to_string(deadPid()) + ".json", sessionFile(deadPid(), "dead"));
    setup.write("abc.json", sessionFile(self, "abc"));
    setup.write(".json", sessionFile(self, "dotjson"));
    setup.write(std::to_string(self) + ".json.example", sessionFile(self, "example"));
    setup.write(std::to_string(self) + ".7f3a9c.key", "not a session");
    setup.write(std::to_string(self) + ".JSON", sessionFile(self, "upper"));

    auto sessions = LiveSession::load(setup.paths);
    std::vector<int32_t> expected = {self, a.pid(), b.pid()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pids(sessions), expected);
    for (const auto& s : sessions) EXPECT_TRUE(s.id() == "self" || s.id() == "a" || s.id() == "b") << s.id();
}

TEST(LiveSession, ReaderFallsBackToItsEarlierReading) {
    SessionsFolder setup;
    Sleeper sleeper;
    const std::string name = std::to_string(sleeper.pid()) + ".json";
    LiveSessionReader reader;

    // A missing folder on the first call: nothing.
    EXPECT_TRUE(reader.load(setup.paths).empty());

    setup.write(name, sessionFile(sleeper.pid(), "first"));
    auto first = reader.load(setup.paths);
    ASSERT_EQ(first.size(), 1u);

    // Half-written while the process runs: the earlier reading stands.
    setup.write(name, sessionFile(sleeper.pid(), "second").substr(0, 25));
    EXPECT_EQ(reader.load(setup.paths), first);
    // A fresh listing has nothing to fall back on.
    EXPECT_TRUE(LiveSession::load(setup.paths).empty());

    // The folder cannot be listed: the previous result comes back.
    Files::removeAll(setup.paths.sessionsDir());
    EXPECT_EQ(reader.load(setup.paths), first);

    // Once the process has ended, the unreadable file is forgotten.
    setup.write(name, "{");
    sleeper.end();
    EXPECT_TRUE(reader.load(setup.paths).empty());
    setup.write(name, sessionFile(::getpid(), "self"));
    EXPECT_EQ(reader.load(setup.paths).size(), 1u);
}

TEST(LiveSession, EncodesItsJsonForm) {
    LiveSession session{.pid = 42,
                        .sessionId = "s-1",
                        .cwd = "/home/dev/app",
                        .name = "work",
                        .status = "busy",
                        .entrypoint = "cli",
                        .kind = "background",
                        .version = "2.1.346",
                        .startedAt = Instant{1797234736.5},
                        .updatedAt = Instant{1797234753.25},
                        .statusSince = Instant{1797234754}};
    std::string text = session.json();
    EXPECT_EQ(text, R"({"pid":42,"sessionId":"s-1","cwd":"\/home\/dev\/app","name":"work","status":"busy",)"
                    R"("entrypoint":"cli","kind":"background","version":"2.1.346","startedAt":818927536.5,)"
                    R"("updatedAt":818927553.25,"statusSince":818927554})");
    auto decoded = LiveSession::fromJson(json::parse(text));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, session);

    session.bridgeSessionId = "bridge";
    EXPECT_TRUE(session.remoteControl());
    EXPECT_EQ(LiveSession::fromJson(json::parse(session.json())), session);
    EXPECT_FALSE(LiveSession::fromJson(json::parse(R"({"pid":1,"sessionId":"s"})")));
}

TEST(LiveSession, SkipsFifosDevicesAndHugeFiles) {
    SessionsFolder setup;
    Sleeper a, b;
    const pid_t self = ::getpid();
    setup.write(std::to_string(self) + ".json", sessionFile(self, "self"));
    const std::string folder = setup.paths.sessionsDir();
    ASSERT_EQ(::mkfifo((folder + "/" + std::to_string(a.pid()) + ".json").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (folder + "/" + std::to_string(b.pid()) + ".json").c_str()), 0);
    std::string huge = setup.write("1.json", sessionFile(1, "huge"));
    ASSERT_EQ(::truncate(huge.c_str(), off_t{1} << 30), 0); // a hole: no disk used

    auto sessions = LiveSession::load(setup.paths);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].id(), "self");
}
