// What the companion plug-in's status-line setting script costs a session start (`on`) and
// "plan limits off" (`off`), against the same script of plug-in 0.2.5, before it looked for other
// programs writing the settings file: the processor time of a run (the script and every tool it
// waited for), with no descriptors held open beside it and with 10,000 or 60,000 held open by
// processes of this account, as a desktop's browser and editor hold them; with the system's
// tools and with BusyBox's alone (the script and 0.2.5's under BusyBox's shell, its applets the
// only tools). Runs interleaved; the medians and the ratios to 0.2.5 are printed. Target: at most
// 1.3 times 0.2.5's beside 60,000 descriptors with the system's tools.
//
// And how long a run takes to refuse a settings file that another program holds open for writing
// (it waits 2 seconds by its clock for the holder to let go), beside as many descriptors, with
// either set of tools. Target: within 3 seconds.
//
// The script is taken from this source tree unless TARROW_CONNECTOR_PLUGIN names the plug-in's
// folder; 0.2.5's from this tree's history (git: the parent of the commit that raised the
// plug-in's version past 0.2.5) unless TARROW_BASELINE_PLUGIN names such a folder. BusyBox is
// found on the search path.

#include "BenchmarkSupport/BenchmarkPaths.h"
#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/BesideProcesses.h"
#include "BenchmarkSupport/ProgramRuns.h"
#include "Platform/Files.h"
#include "System/CommandRunner.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* pluginPath = "plugins/quenby-tarrow-connector";

std::string pluginFolder() {
    if (const char* given = std::getenv("TARROW_CONNECTOR_PLUGIN"); given && *given) return given;
    return std::string(BenchmarkPaths::connector()) + "/" + pluginPath;
}

// Plug-in 0.2.5's scripts, written out of this tree's history into `folder`; the plug-in folder,
// or none when the history can't give them.
std::optional<std::string> baselinePlugin(const std::string& folder) {
    if (const char* given = std::getenv("TARROW_BASELINE_PLUGIN"); given && *given) return given;
    const auto git = CommandRunner::find("git");
    if (!git) return std::nullopt;
    const std::string tree = std::string(BenchmarkPaths::connector()) + "/../..";
    const std::string manifest = std::string("Resources/connector/") + pluginPath + "/.claude-plugin/plugin.json";
    auto raised = CommandRunner::run(
        *git, {"-C", tree, "log", "-1", "--format=%H", "-S\"version\": \"0.2.5\"", "--", manifest}, 60);
    const std::string commit = raised.out.substr(0, raised.out.find('\n'));
    if (!raised.ok() || commit.empty()) return std::nullopt;
    const std::string scripts = std::string("Resources/connector/") + pluginPath + "/scripts";
    auto listed = CommandRunner::run(*git, {"-C", tree, "ls-tree", "--name-only", commit + "^", scripts + "/"}, 60);
    if (!listed.ok() || listed.out.empty()) return std::nullopt;
    // Named as the plug-in's folder, by which the wrapper is known.
    const std::string plugin = folder + "/0.2.5/quenby-tarrow-connector";
    Files::makeDirectories(plugin + "/scripts");
    size_t at = 0;
    for (size_t end; (end = listed.out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string path = listed.out.substr(at, end - at);
        auto shown = CommandRunner::run(*git, {"-C", tree, "show", commit + "^:" + path}, 60);
        if (!shown.ok()) return std::nullopt;
        Files::writeAtomically(plugin + "/scripts/" + path.substr(path.rfind('/') + 1), shown.out);
    }
    return plugin;
}

// The descriptors open in the processes this account may look into, as the script sees them.
int openDescriptors() {
    int count = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    while (dirent* process = ::readdir(proc)) {
        if (process->d_name[0] < '0' || process->d_name[0] > '9') continue;
        DIR* fds = ::opendir((std::string("/proc/") + process->d_name + "/fd").c_str());
        if (!fds) continue;
        while (dirent* fd = ::readdir(fds)) count += fd->d_name[0] != '.';
        ::closedir(fds);
    }
    ::closedir(proc);
    return count;
}

// The tools a script runs with: the system's, or BusyBox's alone (a folder of links to its
// applets, its shell among them).
struct Tools {
    std::string shell = "/bin/sh";
    std::optional<std::string> path; // none: this process's PATH

    // BusyBox's applets linked in `folder`; none where BusyBox isn't on the search path.
    static std::optional<Tools> busyBox(const std::string& folder) {
        const auto busyBox = CommandRunner::find("busybox");
        if (!busyBox) return std::nullopt;
        auto listed = CommandRunner::run(*busyBox, {"--list"}, 60);
        if (!listed.ok()) return std::nullopt;
        Files::makeDirectories(folder);
        size_t at = 0;
        for (size_t end; (end = listed.out.find('\n', at)) != std::string::npos; at = end + 1)
            if (end > at) (void)!::symlink(busyBox->c_str(), (folder + "/" + listed.out.substr(at, end - at)).c_str());
        return Tools{folder + "/sh", folder};
    }
};

// A home with the user's own status line in Claude Code's settings, where a plug-in's script
// stands the wrapper in (`on`) and puts the user's line back (`off`).
struct Home {
    std::string plugin;
    std::string home;
    Tools tools;
    std::string settings = home + "/.claude/settings.json";
    ChildEnvironment env{changes(home, tools)};

    static constexpr const char* usersOwn =
        "{\n  \"model\": \"opus\",\n  \"statusLine\": {\"type\": \"command\", \"command\": \"~/bin/line\"}\n}\n";

    static std::vector<std::pair<std::string, std::optional<std::string>>> changes(const std::string& home,
                                                                                   const Tools& tools) {
        std::vector<std::pair<std::string, std::optional<std::string>>> list = {
            {"HOME", home}, {"CLAUDE_CONFIG_DIR", std::nullopt}, {"CLAUDE_PLUGIN_ROOT", std::nullopt}};
        if (tools.path) list.emplace_back("PATH", *tools.path);
        return list;
    }
    Home(std::string plugin, std::string home, Tools tools)
        : plugin(std::move(plugin)), home(std::move(home)), tools(std::move(tools)) {
        Files::makeDirectories(this->home + "/.claude");
        Files::writeAtomically(settings, usersOwn);
    }
    MeasuredRun run(const char* mode) {
        return runMeasured({tools.shell, plugin + "/scripts/statusline-setting.sh", mode}, env.data(), "/dev/null");
    }
    // Whether `on` stands the wrapper in and `off` puts the user's own line back byte for byte.
    bool works() {
        const bool on = run("on").status == 0 && Files::read(settings) != usersOwn;
        return run("off").status == 0 && on && Files::read(settings) == usersOwn;
    }
};

struct Medians {
    double on = 0, off = 0;
};

// The median processor time and wall time, in milliseconds, of `runs` rounds of `on` then `off`
// in each home, the homes taking turns at going first.
std::vector<std::pair<Medians, Medians>> measure(std::vector<Home*> homes, int runs) {
    std::vector<std::vector<double>> cpu(homes.size() * 2), wall(homes.size() * 2);
    for (int round = 0; round < runs; ++round) {
        for (size_t turn = 0; turn < homes.size(); ++turn) {
            const size_t h = (turn + static_cast<size_t>(round)) % homes.size();
            for (int mode = 0; mode < 2; ++mode) {
                const MeasuredRun run = homes[h]->run(mode == 0 ? "on" : "off");
                cpu[h * 2 + static_cast<size_t>(mode)].push_back(run.cpuSeconds * 1000);
                wall[h * 2 + static_cast<size_t>(mode)].push_back(run.seconds * 1000);
            }
        }
    }
    std::vector<std::pair<Medians, Medians>> medians;
    for (size_t h = 0; h < homes.size(); ++h)
        medians.push_back(
            {{median(cpu[h * 2]), median(cpu[h * 2 + 1])}, {median(wall[h * 2]), median(wall[h * 2 + 1])}});
    return medians;
}

// The tools of a benchmark's row: BusyBox's (`busyBox`) or the system's; none, and the
// benchmark skipped, where BusyBox isn't there.
std::optional<Tools> toolsOf(benchmark::State& state, bool busyBox, const std::string& folder) {
    if (!busyBox) return Tools{};
    auto tools = Tools::busyBox(folder + "/busybox");
    if (!tools) state.SkipWithError("BusyBox isn't on the search path");
    return tools;
}

void settingScriptAgainstBaseline(benchmark::State& state) {
    const int runs = static_cast<int>(state.range(0));
    const int descriptors = static_cast<int>(state.range(1));
    const bool busyBox = state.range(2) != 0;
    const std::string folder = makeBenchmarkFolder("statusline-setting");
    const std::string plugin = pluginFolder();
    const std::optional<std::string> baseline = baselinePlugin(folder);
    const std::optional<Tools> tools = toolsOf(state, busyBox, folder);
    if (!tools) {
        Files::removeAll(folder);
        return;
    }
    if (!baseline) {
        state.SkipWithError(
            "plug-in 0.2.5's scripts can't be had from this tree's history (git); name a copy in "
            "TARROW_BASELINE_PLUGIN");
        Files::removeAll(folder);
        return;
    }
    Home current(plugin, folder + "/current", *tools), old(*baseline, folder + "/baseline", *tools);
    if (!current.works() || !old.works()) {
        state.SkipWithError("a script does not stand the wrapper in and put the user's line back");
        Files::removeAll(folder);
        return;
    }

    std::vector<std::pair<Medians, Medians>> none, held;
    int seen[2] = {0, 0};
    for (auto _ : state) {
        seen[0] = openDescriptors();
        none = measure({&current, &old}, runs);
        BesideProcesses holders; // a thousand a process, under the usual limit of one
        holders.holdFiles(folder + "/held", descriptors / 1000, 1000);
        seen[1] = openDescriptors();
        held = measure({&current, &old}, runs);
    }
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    state.counters["on_ratio"] = ratio(held[0].first.on, held[1].first.on);
    state.counters["off_ratio"] = ratio(held[0].first.off, held[1].first.off);
    state.counters["on_ratio_none"] = ratio(none[0].first.on, none[1].first.on);
    state.counters["off_ratio_none"] = ratio(none[0].first.off, none[1].first.off);
    std::printf("%s's tools: processor time of a run, median of %d (wall time in brackets), milliseconds:\n",
                busyBox ? "BusyBox" : "the system", runs);
    for (int phase = 0; phase < 2; ++phase) {
        const auto& m = phase == 0 ? none : held;
        std::printf("  %s (%d descriptors open in all)\n", phase == 0 ? "none held" : "held open", seen[phase]);
        for (const char* mode : {"on", "off"}) {
            const bool on = mode[1] == 'n';
            const double now = on ? m[0].first.on : m[0].first.off, then = on ? m[1].first.on : m[1].first.off;
            std::printf("    %-3s this script %.1f (%.1f), 0.2.5 %.1f (%.1f): %.2f times 0.2.5's\n", mode, now,
                        on ? m[0].second.on : m[0].second.off, then, on ? m[1].second.on : m[1].second.off,
                        ratio(now, then));
        }
    }
    std::printf(
        "  with %d held: this script %.2f times (on) and %.2f times (off) its own with none; target at most "
        "1.3 times 0.2.5's beside 60,000 with the system's tools\n",
        descriptors, ratio(held[0].first.on, none[0].first.on), ratio(held[0].first.off, none[0].first.off));
    Files::removeAll(folder);
}

// A run of `on` while the settings file is held open for writing by this process, beside
// `descriptors` held open by others: it refuses once it has waited 2 seconds by its clock.
void settingScriptRefusesAFileHeldOpen(benchmark::State& state) {
    const int descriptors = static_cast<int>(state.range(0));
    const bool busyBox = state.range(1) != 0;
    const std::string folder = makeBenchmarkFolder("statusline-setting-held");
    const std::optional<Tools> tools = toolsOf(state, busyBox, folder);
    if (!tools) {
        Files::removeAll(folder);
        return;
    }
    Home home(pluginFolder(), folder + "/home", *tools);
    const int held = ::open(home.settings.c_str(), O_RDWR | O_CLOEXEC);
    BesideProcesses holders;
    holders.holdFiles(folder + "/held", descriptors / 1000, 1000);
    const int seen = openDescriptors();
    MeasuredRun run;
    for (auto _ : state) run = home.run("on");
    const bool refused = run.status == 1 && Files::read(home.settings) == Home::usersOwn;
    state.counters["seconds"] = run.seconds;
    state.counters["refused"] = refused;
    std::printf("%s's tools, %d descriptors open in all: %s after %.2f s (processor time %.2f s); target within 3 s\n",
                busyBox ? "BusyBox" : "the system", seen, refused ? "refused" : "NOT REFUSED", run.seconds,
                run.cpuSeconds);
    if (held >= 0) ::close(held);
    Files::removeAll(folder);
}

} // namespace

BENCHMARK(settingScriptAgainstBaseline)
    ->ArgNames({"runs", "descriptors", "busybox"})
    ->Args({40, 10000, 0})
    ->Args({40, 60000, 0})
    ->Args({40, 10000, 1})
    ->Args({40, 60000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(settingScriptRefusesAFileHeldOpen)
    ->ArgNames({"descriptors", "busybox"})
    ->Args({0, 0})
    ->Args({10000, 0})
    ->Args({60000, 0})
    ->Args({0, 1})
    ->Args({10000, 1})
    ->Args({60000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
