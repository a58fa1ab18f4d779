// How soon the main window shows and how much the app holds with a large history: a generated
// 2 GB of Claude Code transcripts (2,000 sessions over 30 days), already read once into the
// index store as after the first run, against an empty home in the same run. First window: from
// the start of the app's assembly until the window is shown and painted. Resident memory after
// the first refreshes settle (20 s).
//
//   AppStartBenchmark [corpus folder]
//   AppStartBenchmark --start <home> <minutes> [data folder]
//                                  one start over that home in this process, staying `minutes` longer
//
// The corpus and its store are made in the folder when it holds none (a few minutes) and kept
// there for later runs. Each start runs in a process of its own, so that one's memory does
// not count in the other's; a memory profiler can run the second form.
//
//   AppStartBenchmark --cleanup-history [folder] [runs]
//                                  only the window on the clean-up history: a full one (100
//                                  records of 1,500 moved entries) against an empty one, started
//                                  by turns; the window must show no later with the full one
//
// With TARROW_HOLD_MINUTES set, the start over the history stays that long: its resident
// memory is read every minute (it should stay flat), and its CPU over that time is its cost
// idle with that history.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/RunningApp.h"
#include "BenchmarkSupport/TranscriptCorpus.h"
#include "Activity/Monitor.h"
#include "Platform/Files.h"
#include "Storage/CleanupHistory.h"
#include "System/CommandRunner.h"
#include "ZovazozErar/CleanupRecord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

void wait(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// `data`: the app's data folder (its index store); none: the home's own.
void useHome(const std::string& home, const std::optional<std::string>& data = std::nullopt) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.value_or(home + "/.local/share").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    ::unsetenv("CLAUDE_CONFIG_DIR");
    Files::makeDirectories(home + "/.claude");
    Files::makeDirectories(home + "/run");
}

// The transcripts, and the index store as the app leaves it after reading them all.
void makeHistory(const std::string& home) {
    if (Files::exists(home + "/.claude/projects")) return;
    TranscriptCorpus::Options options;
    options.projects = 200;
    options.sessionsPerProject = 10;
    options.meanTranscriptBytes = 1024 * 1024;
    options.spanSeconds = 30 * 86400;
    auto stats = TranscriptCorpus::writeTree(home + "/.claude", options);
    std::printf("history: %zu files, %.0f MB\n", stats.files, static_cast<double>(stats.bytes) / 1e6);
    Monitor monitor(ClaudePaths::standard(), true);
    const Instant now = Instant::now();
    while (monitor.refreshUsage(now)) {
    }
    monitor.refreshCommands(now);
    monitor.activity(now);
    monitor.waitForBackgroundReads();
    monitor.activity(now);
}

struct Start {
    double firstWindowSeconds = 0;
    double residentMb = 0;
};

int holdMinutes() {
    const char* set = std::getenv("TARROW_HOLD_MINUTES");
    return set ? std::max(0, std::atoi(set)) : 0;
}

// One start in this process; prints its two figures, then for each minute it stays on its
// resident memory and the CPU seconds it used since the first 20 s.
int startHere(const std::string& home, int minutes, const std::optional<std::string>& data) {
    useHome(home, data);
    QElapsedTimer clock;
    clock.start();
    RunningApp app;
    app.start();
    QApplication::processEvents(); // laid out and painted
    double firstWindow = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    wait(20);
    std::printf("%f %f\n", firstWindow, residentBytes() / 1e6);
    const double settled = processCpuSeconds();
    for (int minute = 1; minute <= minutes; ++minute) {
        wait(60);
        std::printf("%f %f\n", residentBytes() / 1e6, processCpuSeconds() - settled);
    }
    return 0;
}

// One start in a process of its own, staying `minutes` more; its resident memory read each
// of those minutes is returned in `held`, and its CPU share of them in `heldCpu`.
Start start(const std::string& home, const std::optional<std::string>& data = std::nullopt,
            std::vector<double>* held = nullptr, int minutes = 0, double* heldCpu = nullptr) {
    std::vector<std::string> arguments = {"--start", home, std::to_string(minutes)};
    if (data) arguments.push_back(*data);
    auto result = CommandRunner::run(Files::realPath("/proc/self/exe").value_or(""), arguments, 600 + 60.0 * minutes);
    Start figures;
    std::istringstream lines(result.out);
    lines >> figures.firstWindowSeconds >> figures.residentMb;
    double resident = 0, cpu = 0;
    while (held && lines >> resident >> cpu) held->push_back(resident);
    if (heldCpu && minutes > 0) *heldCpu = cpu / (60.0 * minutes);
    return figures;
}

// A home whose clean-up history is full: the most records, each of a large clean-up.
void makeFullCleanupHistory(const std::string& home) {
    const std::string file = CleanupHistory::file(home + "/.local/share/Tarrow");
    if (Files::exists(file)) return;
    std::vector<ZovazozErar::CleanupRecord> records;
    const Instant now = Instant::now();
    for (size_t i = 0; i < CleanupHistory::maxRecords; ++i) {
        ZovazozErar::CleanupRecord record{.id = ZovazozErar::CleanupRecord::newId(),
                                          .date = Instant{std::floor(now.seconds) - 3600.0 * static_cast<double>(i)},
                                          .items = 1500,
                                          .bytes = int64_t{1} << 30,
                                          .roots = {home + "/.claude"}};
        for (int entry = 0; entry < 1500; ++entry) {
            const std::string name = "s" + std::to_string(i) + "-" + std::to_string(entry);
            record.titles.push_back(name);
            record.moved.push_back(
                {home + "/.claude/file-history/" + name, home + "/.local/share/Trash/files/" + name});
        }
        records.push_back(std::move(record));
    }
    CleanupHistory::save(file, records);
    std::printf("clean-up history: %zu records, %.0f MB\n", records.size(),
                static_cast<double>(Files::read(file).value_or("").size()) / 1e6);
}

// One start in this process with the window on the clean-up history; prints when the window
// showed and when the history was listed in it.
int startOnHistory(const std::string& home) {
    useHome(home);
    QElapsedTimer clock;
    clock.start();
    RunningApp app;
    app.model().setSection(AppSection::storage);
    app.storage().setSection(StorageSection::history);
    app.start();
    QApplication::processEvents(); // laid out and painted
    const double firstWindow = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    while (!app.storage().isHistoryRead()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QApplication::processEvents();
    std::printf("%f %f\n", firstWindow, static_cast<double>(clock.nsecsElapsed()) / 1e9);
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Starts over an empty and a full clean-up history by turns, each in a process of its own.
int compareCleanupHistories(const std::string& folder, int runs) {
    const std::string empty = folder + "/cleanup-empty-home", full = folder + "/cleanup-full-home";
    Files::removeAll(empty);
    makeFullCleanupHistory(full);
    std::vector<double> windows[2], listed[2];
    for (int run = 0; run < runs; ++run) {
        for (int which = 0; which < 2; ++which) {
            auto result = CommandRunner::run(Files::realPath("/proc/self/exe").value_or(""),
                                             {"--start-history", which ? full : empty}, 600);
            std::istringstream lines(result.out);
            double window = 0, shown = 0;
            lines >> window >> shown;
            windows[which].push_back(window);
            listed[which].push_back(shown);
        }
        std::printf("run %d: first window %.3f s empty, %.3f s full; history listed %.3f s empty, %.3f s full\n",
                    run + 1, windows[0].back(), windows[1].back(), listed[0].back(), listed[1].back());
    }
    std::printf(
        "median of %d: first window %.3f s empty, %.3f s full (%.2f×); history listed %.3f s empty, "
        "%.3f s full (%.2f×)\n",
        runs, median(windows[0]), median(windows[1]), median(windows[1]) / median(windows[0]), median(listed[0]),
        median(listed[1]), median(listed[1]) / median(listed[0]));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "--start-history") return startOnHistory(argv[2]);
    if (argc > 1 && std::string(argv[1]) == "--cleanup-history")
        return compareCleanupHistories(argc > 2 ? argv[2] : makeBenchmarkFolder("app-start"),
                                       argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
    if (argc > 3 && std::string(argv[1]) == "--start")
        return startHere(argv[2], std::atoi(argv[3]), argc > 4 ? std::optional<std::string>(argv[4]) : std::nullopt);
    std::string folder = argc > 1 ? argv[1] : makeBenchmarkFolder("app-start");
    std::string history = folder + "/history-home";
    useHome(history);
    makeHistory(history);

    std::string empty = folder + "/empty-home";
    Files::removeAll(empty);
    Start bare = start(empty);
    std::printf("empty home:      first window %.2f s, resident %.0f MB\n", bare.firstWindowSeconds, bare.residentMb);
    const int minutes = holdMinutes();
    std::vector<double> held;
    double heldCpu = 0;
    Start full = start(history, std::nullopt, &held, minutes, &heldCpu);
    std::printf(
        "2 GB of history: first window %.2f s (%.2f× the empty home's; target 1 s), resident %.0f MB "
        "(target 150 MB)\n",
        full.firstWindowSeconds, full.firstWindowSeconds / bare.firstWindowSeconds, full.residentMb);
    if (!held.empty()) {
        std::printf("held %d min:      resident", minutes);
        for (size_t minute = 0; minute < held.size(); ++minute)
            if ((minute + 1) % 5 == 0 || minute + 1 == held.size()) std::printf(" %zu′ %.0f", minute + 1, held[minute]);
        std::printf(" MB; most %.0f MB; CPU %.2f %% of one core\n", *std::max_element(held.begin(), held.end()),
                    heldCpu * 100);
    }
    // The first run over that history: nothing read into a store yet.
    std::string unread = folder + "/unread-data";
    Files::removeAll(unread);
    Start first = start(history, unread);
    std::printf("2 GB never read: first window %.2f s (%.2f× the empty home's), resident %.0f MB after 20 s\n",
                first.firstWindowSeconds, first.firstWindowSeconds / bare.firstWindowSeconds, first.residentMb);
    return 0;
}
