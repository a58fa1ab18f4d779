// How long the GUI thread is held, wall-clock time, by two things the user does that touch
// the disk, each against the way that did all of it on the GUI thread, timed in the same run:
// - a drag of the side panel's Height slider, 36 steps: the model's setter for each step,
//   against replacing the settings file at each step (a write and two fsyncs each); with the
//   file's writes per drag (one: the steps come within the settling time, and `flush` stands
//   for its end) and those made on the GUI thread (none);
// - a visit to Settings › Monitoring, what it asks of the model: the read of what is
//   installed (Claude Code's settings.json holding the hook, a 2 MB carried hook program
//   compared with its installed copy, the plug-in's files) started off the GUI thread and its
//   result taken in, against the same read made on the GUI thread; with the bytes the GUI
//   thread read meanwhile (none of the visit's files now);
// - a click that adds or removes a dev container's hook while another program saves the
//   project's settings in place (truncate, a pause of 3 to 40 ms, write), every 20 ms: the click
//   as the window waits for it (the confirmation's call, which hands the edit to an executor),
//   against the edit made on the GUI thread; median and longest, and the read and write calls
//   the GUI thread made for it (none now).

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/QtCoreBenchmarkMain.h"
#include "BenchmarkSupport/QuietMonitor.h"
#include "Model/AppModel.h"
#include "Model/Settings.h"

#include "Platform/Files.h"
#include "Setup/ContainerHook.h"
#include "Setup/HookInstaller.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <QUuid>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

const Instant start{1'800'000'000};
constexpr int dragSteps = 36;

double milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

ClaudePaths pathsIn(const std::string& folder) {
    return ClaudePaths{folder, folder + "/.claude", folder + "/.config/Claude", folder + "/.local/share/Tarrow"};
}

void BM_SliderDrag(benchmark::State& state) {
    const std::string folder = makeBenchmarkFolder("gui-thread-drag");
    const std::string file = folder + "/.config/Tarrow/settings.json";
    // Each write of the file, and those made on the GUI thread, which should be none.
    std::atomic<int> writes{0}, guiThreadWrites{0};
    const std::thread::id guiThread = std::this_thread::get_id();
    auto settings = std::make_shared<Settings>(file, Settings::Saving::toFile,
                                               [&](const std::string& path, const std::string& text) {
                                                   ++writes;
                                                   if (std::this_thread::get_id() == guiThread) ++guiThreadWrites;
                                                   return Settings::replaceFile(path, text);
                                               });
    ModelServices services;
    services.paths = pathsIn(folder);
    services.monitor = std::make_shared<QuietMonitor>();
    services.settings = settings;
    services.now = [] { return start; };
    AppModel model(services);
    nlohmann::json values = nlohmann::json::object();
    double synchronous = 0, drag = 0;
    int drags = 0;
    for (auto _ : state) {
        // Before: each step replaced the file on the GUI thread.
        auto began = std::chrono::steady_clock::now();
        for (int step = 0; step < dragSteps; ++step) {
            values["dockPosition"] = 0.3 + step / 100.0;
            Settings::replaceFile(file, values.dump(2) + "\n");
        }
        synchronous += milliseconds(began);
        // Now: the setters only; the file is written once the drag has settled.
        began = std::chrono::steady_clock::now();
        for (int step = 0; step < dragSteps; ++step) model.setSidePanelPosition(0.3 + (drags % 2 + step) / 100.0);
        drag += milliseconds(began);
        ++drags;
        state.PauseTiming();
        settings->flush();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["sync_writes_ms"] = synchronous / n;
    state.counters["drag_ms"] = drag / n;
    state.counters["drag_vs_sync"] = drag / synchronous;
    state.counters["file_writes_per_drag"] = writes.load() / n;
    state.counters["gui_thread_writes"] = guiThreadWrites.load();
}
BENCHMARK(BM_SliderDrag)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MonitoringVisit(benchmark::State& state) {
    const std::string folder = makeBenchmarkFolder("gui-thread-monitoring");
    const ClaudePaths paths = pathsIn(folder);
    // The app's hook program is about 2 MB; the installed copy has the same bytes.
    const std::string program = folder + "/carried/tarrow-hook";
    Files::makeDirectories(Files::parent(program));
    Files::writeAtomically(program, std::string(2'000'000, 'h'), 0755);
    Files::makeDirectories(paths.configDir);
    Files::writeAtomically(paths.settingsFile(), R"json({"permissions": {"allow": ["Bash(ls:*)"]}})json");
    HookInstaller::install(paths, program, false, "1.0.0", start);
    Files::makeDirectories(paths.configDir + "/plugins");
    Files::writeAtomically(paths.configDir + "/plugins/installed_plugins.json",
                           R"({"plugins": {"quenby-tarrow-connector@quenby-tarrow": [{"version": "0.2.0"}]}})");

    ModelServices services;
    services.paths = paths;
    services.monitor = std::make_shared<QuietMonitor>();
    services.settings = std::make_shared<Settings>(folder + "/settings.json");
    services.now = [] { return start; };
    services.hookSource = program;
    AppModel model(services);
    double synchronous = 0, visit = 0, visitCpu = 0, synchronousRead = 0, visitRead = 0;
    for (auto _ : state) {
        // Before: the visit read everything on the GUI thread.
        ThreadIo io = threadIo();
        auto began = std::chrono::steady_clock::now();
        model.refreshSetupStatus();
        synchronous += milliseconds(began);
        synchronousRead += threadIo().readBytes - io.readBytes;
        state.PauseTiming();
        model.waitForExecutorsForTests();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        // Now: the reads start elsewhere; the GUI thread takes in their result.
        io = threadIo();
        double cpu = threadCpuSeconds();
        began = std::chrono::steady_clock::now();
        model.checkSetupStatus();
        visit += milliseconds(began);
        visitCpu += threadCpuSeconds() - cpu;
        state.PauseTiming();
        visitRead += threadIo().readBytes - io.readBytes;
        model.waitForExecutorsForTests();
        io = threadIo();
        cpu = threadCpuSeconds();
        state.ResumeTiming();
        began = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
        visit += milliseconds(began);
        visitCpu += threadCpuSeconds() - cpu;
        visitRead += threadIo().readBytes - io.readBytes;
    }
    if (!model.hookInstalled() || !model.hookCurrent()) state.SkipWithError("the hook did not read as installed");
    const auto n = static_cast<double>(state.iterations());
    state.counters["sync_read_ms"] = synchronous / n;
    state.counters["visit_ms"] = visit / n;
    state.counters["visit_vs_sync"] = visit / synchronous;
    // Of the visit's time, what the GUI thread ran itself; on a busy machine the rest is the
    // wait for a core once the reader has been woken.
    state.counters["visit_cpu_ms"] = visitCpu * 1000 / n;
    // Bytes the GUI thread read, a visit's files and the looks at them alike.
    state.counters["sync_read_kb"] = synchronousRead / n / 1024;
    state.counters["visit_read_kb"] = visitRead / n / 1024;
}
BENCHMARK(BM_MonitoringVisit)->Unit(benchmark::kMillisecond)->Iterations(50);

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())))];
}

void BM_ContainerHookClick(benchmark::State& state) {
    const std::string folder = makeBenchmarkFolder("gui-thread-container-hook");
    const std::string project = folder + "/project";
    const std::string settings = ContainerHook::settingsFile(project);
    Files::makeDirectories(project + "/.claude");
    Files::writeAtomically(settings, R"({"model": "opus"})");
    ModelServices services;
    services.paths = pathsIn(folder);
    services.monitor = std::make_shared<QuietMonitor>();
    services.settings = std::make_shared<Settings>(folder + "/settings.json");
    services.now = [] { return start; };
    AppModel model(services);
    // Another program saving the project's settings in place, keeping the hook's entries.
    std::atomic<bool> stop{false};
    std::thread other([&] {
        unsigned pause = 3000;
        while (!stop) {
            auto text = Files::read(settings);
            const int fd = ::open(settings.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0) continue;
            std::this_thread::sleep_for(std::chrono::microseconds(pause = 3000 + (pause * 7) % 37000));
            if (text && !text->empty()) (void)!::write(fd, text->data(), text->size());
            else (void)!::write(fd, "{}", 2);
            ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::vector<double> onGuiThread, clicks;
    double calls = 0;
    bool remove = false;
    for (auto _ : state) {
        // Before: the edit on the GUI thread.
        auto began = std::chrono::steady_clock::now();
        try {
            if (remove) ContainerHook::remove(project);
            else ContainerHook::install(project);
        } catch (const std::exception&) {
            // caught mid-save: the user is told to try again
        }
        onGuiThread.push_back(milliseconds(began));
        remove = !remove;
        // Now: the confirmation's call, and the outcome taken in once it has come.
        const double before = threadIo().calls;
        began = std::chrono::steady_clock::now();
        model.performContainerHook(ContainerHookRequest{QUuid::createUuid(), project, "web", remove, std::nullopt});
        clicks.push_back(milliseconds(began));
        calls += threadIo().calls - before;
        state.PauseTiming();
        model.waitForExecutorsForTests();
        QCoreApplication::processEvents();
        remove = !remove;
        state.ResumeTiming();
    }
    stop = true;
    other.join();
    // What one look at the counts adds, taken off.
    const double first = threadIo().calls;
    const double look = threadIo().calls - first;
    state.counters["sync_median_ms"] = percentile(onGuiThread, 0.5);
    state.counters["sync_longest_ms"] = percentile(onGuiThread, 1);
    state.counters["click_median_ms"] = percentile(clicks, 0.5);
    state.counters["click_longest_ms"] = percentile(clicks, 1);
    state.counters["click_gui_thread_calls"] = calls / static_cast<double>(clicks.size()) - look;
}
BENCHMARK(BM_ContainerHookClick)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

TARROW_QT_CORE_BENCHMARK_MAIN()
