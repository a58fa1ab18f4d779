// Storage speed: permanent removal of 100,000 files against `rm -rf` of an identical tree,
// moving a 1 GB folder to the Trash (a rename on the same filesystem), a scan's walk of
// 1,000,000 files against `du -s` of the same tree, with entries per second and peak memory,
// the clean-up of 1,000 closed sessions' temp folders with 50 or 200 live Claude Code processes
// of the account beside it against the same clean-up with none, the clean-up of 1,000 gone
// projects and of 1,000 closed temp folders beside processes holding 15,000 files open while
// one more process starts every 10 ms, and of 300 closed temp folders beside processes holding
// 15,000 files that open or close one more every 10 ms, against the same clean-up with none.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/BesideProcesses.h"

#include "Platform/Files.h"
#include "Platform/Removal.h"
#include "Platform/Trash.h"
#include "System/CommandRunner.h"
#include "ZovazozErar/LiveSessions.h"
#include "ZovazozErar/Locations.h"
#include "ZovazozErar/RemovalPlan.h"
#include "ZovazozErar/Remover.h"
#include "ZovazozErar/Scanner.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

extern char** environ;

using namespace ZovazozErar;

namespace {

// `folders` folders of `perFolder` small files each.
void makeTree(const std::string& root, int folders, int perFolder) {
    Files::makeDirectories(root);
    for (int f = 0; f < folders; ++f) {
        std::string folder = root + "/d" + std::to_string(f);
        ::mkdir(folder.c_str(), 0755);
        for (int i = 0; i < perFolder; ++i) {
            int fd = ::open((folder + "/f" + std::to_string(i) + ".txt").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)::write(fd, "x", 1);
                ::close(fd);
            }
        }
    }
}

double seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void writeFile(const std::string& path, const std::string& text) {
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

void dateBack(const std::string& path, double seconds) {
    const time_t when = ::time(nullptr) - static_cast<time_t>(seconds);
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The locations of an account whose home and temp folder are in `base`, the Trash too.
Locations locationsIn(const std::string& base) {
    ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1); // never the real Trash
    return Locations::make({.home = base + "/home",
                            .configDir = base + "/home/.claude",
                            .appDir = base + "/home/.config/Claude",
                            .cliVersions = base + "/home/.local/share/claude/versions",
                            .tempRoots = {base + "/tmp/claude-" + std::to_string(::getuid())}});
}

// A session's folder in the account's temp folder with its tool output, quiet for two hours.
std::string makeSessionFolder(const std::string& project, const std::string& id) {
    const std::string folder = project + "/" + id;
    Files::makeDirectories(folder + "/tasks");
    writeFile(folder + "/tasks/bash-1.output", "output of a task\n");
    for (const auto& path : {folder + "/tasks/bash-1.output", folder + "/tasks", folder}) dateBack(path, 7200);
    return folder;
}

// Live stand-ins for Claude Code processes of this account: copies of sleep named "claude",
// each started with its config folder in its environment, with the session file Claude Code
// keeps for it there, and its output held open in its session's temp folder.
class LiveClaudes {
public:
    LiveClaudes(const std::string& bin, const std::vector<std::string>& configs, const std::string& project,
                const std::string& cwd, int count) {
        const std::string program = bin + "/claude";
        if (!Files::exists(program)) {
            Files::makeDirectories(bin);
            std::filesystem::copy_file("/bin/sleep", program);
            std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        }
        for (int i = 0; i < count; ++i) {
            const std::string config = configs[static_cast<size_t>(i) % configs.size()];
            const std::string id = "live-" + std::to_string(i);
            const std::string output = makeSessionFolder(project, id) + "/tasks/bash-1.output";
            std::vector<std::string> variables{"CLAUDE_CONFIG_DIR=" + config};
            for (char** each = environ; *each != nullptr; ++each)
                if (!std::string_view(*each).starts_with("CLAUDE_CONFIG_DIR=")) variables.emplace_back(*each);
            std::vector<char*> envp;
            for (auto& variable : variables) envp.push_back(variable.data());
            envp.push_back(nullptr);
            // Spawned, not forked: a fork would leave this process's pages to be copied on
            // its next writes, a cost of the benchmark's own, not of the clean-up.
            posix_spawn_file_actions_t actions;
            ::posix_spawn_file_actions_init(&actions);
            ::posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_APPEND, 0);
            char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("600"), nullptr};
            pid_t pid = 0;
            const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
            ::posix_spawn_file_actions_destroy(&actions);
            if (failed != 0) continue;
            pids_.push_back(pid);
            Files::makeDirectories(config + "/sessions");
            writeFile(config + "/sessions/" + std::to_string(pid) + ".json",
                      R"({"pid":)" + std::to_string(pid) + R"(,"sessionId":")" + id + R"(","cwd":")" + cwd +
                          R"(","version":"2.1.346","kind":"interactive","status":"idle"})");
        }
    }
    ~LiveClaudes() {
        for (pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    LiveClaudes(const LiveClaudes&) = delete;
    LiveClaudes& operator=(const LiveClaudes&) = delete;

private:
    std::vector<pid_t> pids_;
};

// Processes of this account holding `processes` × `filesEach` files open, and a shell that
// starts one more process every 10 ms (a sleep of 10 ms), while it lives. The shell starts them,
// not this program: a child of this program holds its descriptors until it runs its own program,
// the remover's among them.
std::shared_ptr<BesideProcesses> busyAccount(const std::string& folder, int processes, int filesEach) {
    auto beside = std::make_shared<BesideProcesses>();
    beside->holdFiles(folder, processes, filesEach);
    beside->start({"/bin/sh", "-c", "while :; do sleep 0.01; done"});
    return beside;
}

// Processes of this account holding `processes` × `filesEach` files open, each opening or
// closing one more every 10 ms, while it lives.
std::shared_ptr<BesideProcesses> changingAccount(const std::string& folder, int processes, int filesEach) {
    auto beside = std::make_shared<BesideProcesses>();
    beside->holdChangingFiles(folder, processes, filesEach);
    return beside;
}

// Clean-ups as the app makes them when the user confirms (the remover, which looks at what the
// account's processes use before each path), `rounds` with nothing beside and as many beside
// what `prepare` starts, alternately so a busy machine weighs on both. `prepare` makes each
// round's tree afresh and, when told, starts what runs beside, kept until the round's clean-up
// is over; the plan is of the scan's items whose ids start with `planned`. The fastest round of
// each side counts, in wall time and in the processor time the clean-up took on all its threads
// (which others' work on the machine sways less), with the medians beside.
void cleanUpRounds(benchmark::State& state, int rounds, const std::string& side, const Locations& locations,
                   RemovalAction action, const std::string& planned, size_t items,
                   const std::function<std::shared_ptr<void>(bool beside)>& prepare) {
    std::vector<double> none, beside, noneCpu, besideCpu;
    int64_t removed = 0, held = 0;
    for (auto _ : state) {
        for (int round = 0; round < 2 * rounds; ++round) {
            const bool isBeside = round % 2 == 1;
            state.PauseTiming();
            std::shared_ptr<void> running = prepare(isBeside);
            LiveSessions sessions = LiveSessions::load(locations.configDir, false, {});
            sessions.readAccount();
            const Scan scan = Scanner(locations, sessions, {}, Instant::now(), {}).run();
            std::set<std::string> ids;
            for (const auto& item : scan.items)
                if (item.id.starts_with(planned)) ids.insert(item.id);
            const RemovalPlan plan = RemovalPlan::make(scan, ids, {}, false);
            if (plan.paths.size() != items) {
                state.SkipWithError("the plan does not hold the planned items alone");
                break;
            }
            state.ResumeTiming();
            Remover::Result result;
            const double cpuBefore = processCpuSeconds();
            const double took =
                seconds([&] { result = Remover::removeNow(plan, action, locations, false, {}, {}, false); });
            const double cpu = processCpuSeconds() - cpuBefore;
            state.PauseTiming();
            (isBeside ? beside : none).push_back(took);
            (isBeside ? besideCpu : noneCpu).push_back(cpu);
            removed += static_cast<int64_t>(result.removed.size());
            held += static_cast<int64_t>(result.held.size());
            running.reset();
            state.ResumeTiming();
        }
    }
    state.counters["removed"] = static_cast<double>(removed);
    state.counters["held"] = static_cast<double>(held);
    if (none.empty() || beside.empty()) return;
    const std::string named = std::string(1, static_cast<char>(std::toupper(side[0]))) + side.substr(1);
    const double fastestNone = *std::min_element(none.begin(), none.end());
    const double fastestBeside = *std::min_element(beside.begin(), beside.end());
    state.counters["noneSeconds"] = fastestNone;
    state.counters[side + "Seconds"] = fastestBeside;
    state.counters[side + "OverNone"] = fastestNone > 0 ? fastestBeside / fastestNone : 0;
    std::sort(none.begin(), none.end());
    std::sort(beside.begin(), beside.end());
    state.counters["median" + named + "OverMedianNone"] = beside[beside.size() / 2] / none[none.size() / 2];
    const double fastestNoneCpu = *std::min_element(noneCpu.begin(), noneCpu.end());
    const double fastestBesideCpu = *std::min_element(besideCpu.begin(), besideCpu.end());
    state.counters["cpu" + named + "OverNone"] = fastestNoneCpu > 0 ? fastestBesideCpu / fastestNoneCpu : 0;
}

} // namespace

static void permanentRemovalOf100kFiles(benchmark::State& state) {
    std::string base = makeBenchmarkFolder("removal");
    double ours = 0, rm = 0;
    for (auto _ : state) {
        state.PauseTiming();
        makeTree(base + "/ours", 100, 1000);
        makeTree(base + "/theirs", 100, 1000);
        state.ResumeTiming();
        Removal::Folder folder(base);
        ours = seconds([&] { benchmark::DoNotOptimize(Removal::removeEntry(folder, "ours")); });
        state.PauseTiming();
        rm = seconds([&] { CommandRunner::run("/bin/rm", {"-rf", base + "/theirs"}, 600); });
        state.ResumeTiming();
    }
    state.counters["oursSeconds"] = ours;
    state.counters["rmSeconds"] = rm;
    state.counters["rmOverOurs"] = ours > 0 ? rm / ours : 0;
    Files::removeAll(base);
}
BENCHMARK(permanentRemovalOf100kFiles)->Iterations(1)->Unit(benchmark::kMillisecond);

static void trashOf1GBFolder(benchmark::State& state) {
    std::string base = makeBenchmarkFolder("trash");
    ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1); // never the real Trash
    std::string folder = base + "/big";
    Files::makeDirectories(folder);
    for (int i = 0; i < 64; ++i) {
        int fd = ::open((folder + "/part" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::posix_fallocate(fd, 0, 16 << 20);
            ::close(fd);
        }
    }
    for (auto _ : state) {
        Removal::Folder parent(base);
        auto outcome = Trash::put(parent, "big", folder);
        state.PauseTiming();
        if (outcome.inTrash) Trash::restore(*outcome.inTrash, parent, "big");
        state.ResumeTiming();
    }
    Files::removeAll(base);
}
BENCHMARK(trashOf1GBFolder)->Unit(benchmark::kMillisecond);

static void walkOfAMillionFiles(benchmark::State& state) {
    std::string base = makeBenchmarkFolder("walk");
    makeTree(base + "/home", 1000, 1000);
    double ours = 0, du = 0;
    int64_t files = 0;
    for (auto _ : state) {
        Scanner scanner({}, {}, {}, Instant{}, {});
        ours = seconds([&] { files = scanner.walk(base + "/home").files; });
        state.PauseTiming();
        du = seconds([&] { CommandRunner::run("/usr/bin/du", {"-s", base + "/home"}, 600); });
        state.ResumeTiming();
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["files"] = static_cast<double>(files);
    state.counters["entriesPerSecond"] = ours > 0 ? 1'001'000 / ours : 0;
    state.counters["duSeconds"] = du;
    state.counters["duOverOurs"] = ours > 0 ? du / ours : 0;
    state.counters["peakRssMB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    Files::removeAll(base);
}
BENCHMARK(walkOfAMillionFiles)->Iterations(2)->Unit(benchmark::kMillisecond);

namespace {

// The clean-up of 1,000 closed sessions' temp folders beside `sessions` live Claude Code
// processes of the account, spread over `configFolders` config folders (the cleaned one first),
// against the same clean-up with none.
void cleanUpOf1000ClosedTempFoldersBeside(benchmark::State& state, RemovalAction action, int sessions,
                                          int configFolders) {
    const std::string base = makeBenchmarkFolder("closed-temp");
    const std::string cwd = base + "/home/work/app";
    Files::makeDirectories(cwd);
    const Locations locations = locationsIn(base);
    const std::string project = locations.tempRoots[0] + "/" + Scanner::folderName(cwd);
    std::vector<std::string> configs{locations.configDir};
    for (int i = 1; i < configFolders; ++i) configs.push_back(base + "/home/.claude-" + std::to_string(i));
    constexpr int folders = 1000;
    cleanUpRounds(state, 7, "live", locations, action, "temp:closed:", folders,
                  [&](bool beside) -> std::shared_ptr<void> {
                      Files::removeAll(locations.tempRoots[0]);
                      Files::removeAll(base + "/data");
                      for (const auto& config : configs) Files::removeAll(config);
                      Files::makeDirectories(locations.configDir);
                      for (int i = 0; i < folders; ++i) makeSessionFolder(project, "closed-" + std::to_string(i));
                      if (!beside) return nullptr;
                      return std::make_shared<LiveClaudes>(base + "/bin", configs, project, cwd, sessions);
                  });
    Files::removeAll(base);
}

} // namespace

// The Overview's clean-up of closed sessions' temp folders: 1,000 closed folders beside 50 live
// Claude Code processes of the account, half under the cleaned config folder and half under
// another, against the same clean-up with none. Arg 0: to the Trash; 1: for good.
static void cleanUpOf1000ClosedTempFoldersBeside50LiveSessions(benchmark::State& state) {
    cleanUpOf1000ClosedTempFoldersBeside(state, state.range(0) == 0 ? RemovalAction::trash : RemovalAction::permanent,
                                         50, 2);
}
BENCHMARK(cleanUpOf1000ClosedTempFoldersBeside50LiveSessions)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same beside 200 live sessions, all under the cleaned config folder or each under one of
// its own. Arg 0: to the Trash; 1: for good. Arg 1: how many config folders.
static void cleanUpOf1000ClosedTempFoldersBeside200LiveSessions(benchmark::State& state) {
    cleanUpOf1000ClosedTempFoldersBeside(state, state.range(0) == 0 ? RemovalAction::trash : RemovalAction::permanent,
                                         200, static_cast<int>(state.range(1)));
}
BENCHMARK(cleanUpOf1000ClosedTempFoldersBeside200LiveSessions)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 200})
    ->Args({1, 200})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A clean-up to the Trash beside a busy desktop: 15 processes holding 1,000 files open each and
// one more process starting every 10 ms, against the same clean-up with none. Arg 0: 1,000 gone
// projects' chat folders (each read against the session files too, as a place that can hold
// chats); 1: 1,000 closed sessions' temp folders.
static void cleanUpOf1000ItemsBeside15000OpenFiles(benchmark::State& state) {
    const bool goneProjects = state.range(0) == 0;
    const std::string base = makeBenchmarkFolder(goneProjects ? "gone-busy" : "temp-busy");
    const Locations locations = locationsIn(base);
    const std::string project = locations.tempRoots[0] + "/" + Scanner::folderName(base + "/home/work/app");
    constexpr int items = 1000;
    const auto prepare = [&](bool beside) -> std::shared_ptr<void> {
        Files::removeAll(locations.tempRoots[0]);
        Files::removeAll(locations.configDir);
        Files::removeAll(base + "/data");
        Files::makeDirectories(locations.configDir);
        for (int i = 0; i < items; ++i) {
            if (!goneProjects) {
                makeSessionFolder(project, "closed-" + std::to_string(i));
                continue;
            }
            // A project's chat whose working folder is gone, quiet for 40 days.
            const std::string cwd = base + "/home/gone/app-" + std::to_string(i);
            const std::string chats = locations.configDir + "/projects/" + Scanner::folderName(cwd);
            const std::string chat = chats + "/s" + std::to_string(i) + ".jsonl";
            Files::makeDirectories(chats);
            writeFile(chat, R"({"type":"user","cwd":")" + cwd + R"(","message":{"content":"hello"}})" + "\n");
            for (const auto& path : {chat, chats}) dateBack(path, 40 * 86400);
        }
        if (!beside) return nullptr;
        return busyAccount(base + "/held", 15, 1000);
    };
    cleanUpRounds(state, 5, "busy", locations, RemovalAction::trash, goneProjects ? "gone:" : "temp:closed:", items,
                  prepare);
    Files::removeAll(base);
}
BENCHMARK(cleanUpOf1000ItemsBeside15000OpenFiles)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The clean-up of 300 closed sessions' temp folders beside 15 processes holding 1,000 files open
// each that open or close one more every 10 ms, against the same clean-up with none. Arg 0: to
// the Trash; 1: for good.
static void cleanUpOf300ClosedTempFoldersBeside15000ChangingOpenFiles(benchmark::State& state) {
    const RemovalAction action = state.range(0) == 0 ? RemovalAction::trash : RemovalAction::permanent;
    const std::string base = makeBenchmarkFolder("temp-changing");
    const Locations locations = locationsIn(base);
    const std::string project = locations.tempRoots[0] + "/" + Scanner::folderName(base + "/home/work/app");
    constexpr int folders = 300;
    cleanUpRounds(state, 5, "busy", locations, action, "temp:closed:", folders,
                  [&](bool beside) -> std::shared_ptr<void> {
                      Files::removeAll(locations.tempRoots[0]);
                      Files::removeAll(locations.configDir);
                      Files::removeAll(base + "/data");
                      Files::makeDirectories(locations.configDir);
                      for (int i = 0; i < folders; ++i) makeSessionFolder(project, "closed-" + std::to_string(i));
                      if (!beside) return nullptr;
                      return changingAccount(base + "/held", 15, 1000);
                  });
    Files::removeAll(base);
}
BENCHMARK(cleanUpOf300ClosedTempFoldersBeside15000ChangingOpenFiles)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
