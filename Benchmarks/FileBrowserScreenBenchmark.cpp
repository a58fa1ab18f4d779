// Scrolling the Files screen's grid over 20,000 files (the scanner's cap) from the top to the
// bottom, 120 points a frame, each frame painted on the offscreen platform: the slowest frame
// must stay within 16 ms and the memory flat. The baseline, in the same run, is a plain
// QListView painting the file names as text rows with Qt's own delegate over as many rows.

#include "BenchmarkSupport/BenchmarkSupport.h"

#include "Screens/Storage/FileBrowserModel.h"
#include "Screens/Storage/FileGridView.h"

#include "Kit/ThumbnailCache.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

using ZovazozErar::FileEntry;

constexpr int fileCount = 20'000;

std::shared_ptr<const std::vector<FileEntry>> files() {
    auto out = std::make_shared<std::vector<FileEntry>>();
    const Instant now{1'800'000'000};
    for (int i = 0; i < fileCount; ++i) {
        FileEntry file;
        file.name = "upload-" + std::to_string(i) + (i % 5 == 0 ? ".mp4" : i % 3 == 0 ? ".md" : ".png");
        file.path = "/nowhere/project-" + std::to_string(i % 40) + "/" + file.name; // no thumbnail: the symbols
        file.kind = ZovazozErar::fileKindOf(file.name);
        file.bytes = 50'000'000 - i;
        file.modified = Instant{now.seconds - i * 600.0};
        file.level = static_cast<ZovazozErar::Level>(i % 4);
        file.source = "Uploaded to Claude";
        file.project = "project-" + std::to_string(i % 40);
        out->push_back(std::move(file));
    }
    return out;
}

// This thread's processor time in milliseconds: what a frame costs the GUI thread, whatever
// else the machine runs.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Scrolls down by a step and paints each frame until the end; returns the slowest frame.
template <class View>
double scrollThrough(View& view, std::vector<double>& frames) {
    QScrollBar* bar = view.verticalScrollBar();
    double slowest = 0;
    for (int value = 0;; value += 120) {
        const double start = threadMilliseconds();
        bar->setValue(value);
        view.viewport()->repaint();
        const double ms = threadMilliseconds() - start;
        frames.push_back(ms);
        slowest = std::max(slowest, ms);
        if (value >= bar->maximum()) break;
    }
    return slowest;
}

void BM_ScrollTwentyThousandFiles(benchmark::State& state) {
    const auto all = files();
    std::vector<int> shown(fileCount);
    for (int i = 0; i < fileCount; ++i) shown[static_cast<size_t>(i)] = i;
    ThumbnailCache cache;
    for (auto _ : state) {
        // Baseline: Qt's list of plain text rows.
        QStringList names;
        for (const FileEntry& file : *all) names << QString::fromStdString(file.name);
        QStringListModel plain(names);
        QListView baseline;
        baseline.setModel(&plain);
        baseline.setUniformItemSizes(true);
        baseline.resize(1100, 700);
        baseline.show();
        QApplication::processEvents();
        std::vector<double> baselineFrames;
        const double baselineSlowest = scrollThrough(baseline, baselineFrames);

        FileBrowserModel model;
        model.setContent({all, FilesViewModel::grouped(*all, shown), {}});
        model.setMarks({}, std::nullopt, Instant{1'800'000'000});
        FileGridView grid(&model, cache, {});
        grid.resize(1100, 700);
        grid.show();
        const auto layoutStart = std::chrono::steady_clock::now();
        QApplication::processEvents(); // the first layout of every row
        const double layout =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - layoutStart).count();
        const double before = residentBytes() / 1e6;
        std::vector<double> frames;
        const double slowest = scrollThrough(grid, frames);
        const double p99 = [&] {
            std::vector<double> sorted = frames;
            std::sort(sorted.begin(), sorted.end());
            return sorted[sorted.size() * 99 / 100];
        }();
        state.counters["frame_p99_ms"] = p99;
        const double after = residentBytes() / 1e6;
        std::sort(frames.begin(), frames.end());
        state.counters["frames"] = static_cast<double>(frames.size());
        state.counters["frame_slowest_ms"] = slowest;
        state.counters["frame_median_ms"] = frames[frames.size() / 2];
        state.counters["baseline_frame_slowest_ms"] = baselineSlowest;
        state.counters["slowest_vs_baseline"] = slowest / baselineSlowest;
        state.counters["first_layout_ms"] = layout;
        state.counters["resident_mb_top"] = before;
        state.counters["resident_mb_bottom"] = after;
    }
}
BENCHMARK(BM_ScrollTwentyThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
