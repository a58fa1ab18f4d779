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
// With TARROW_HOLD_MINUTES set, the start over the history stays that long: its resident
// memory is read every minute (it should stay flat), and its CPU over that time is its cost
// idle with that history.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/RunningApp.h"
#include "BenchmarkSupport/TranscriptCorpus.h"
#include "Activity/Monitor.h"
#include "Platform/Files.h"
#include "System/CommandRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
