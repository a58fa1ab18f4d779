// Scrolling the Files screen's grid over 20,000 files (the scanner's cap) from the top to the
// bottom, 120 points a frame, each frame painted on the offscreen platform: every frame must
// stay within 16 ms and the memory flat. The baseline, in the same run, is a plain QListView
// painting the file names as text rows with Qt's own delegate over as many rows, scrolled the
// same way.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/OffscreenWidgetsMain.h"

#include "Screens/Storage/Files/FileBrowserModel.h"
#include "Screens/Storage/Files/FileGridView.h"

#include "Storage/ThumbnailCache.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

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

// The frames of one scroll from the top to the bottom, in milliseconds, and the resident memory
// before and after it.
struct Scroll {
    std::vector<double> frames;
    double residentTop = 0;
    double residentBottom = 0;

    double percentile(int percent) const {
        std::vector<double> sorted = frames;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, sorted.size() * static_cast<size_t>(percent) / 100)];
    }
    double slowest() const { return *std::max_element(frames.begin(), frames.end()); }
    double over(double ms) const {
        return static_cast<double>(
            std::count_if(frames.begin(), frames.end(), [ms](double frame) { return frame > ms; }));
    }
};

// Scrolls down by a step a frame until the end. A frame is everything the user waits for: the
// scroll step, the events it leaves behind (layouts, thumbnails that came back) and the paint.
template <class View>
Scroll scrollThrough(View& view) {
    Scroll scroll;
    scroll.residentTop = residentBytes() / 1e6;
    QScrollBar* bar = view.verticalScrollBar();
    for (int value = 0;; value += 120) {
        const double start = threadMilliseconds();
        bar->setValue(value);
        QApplication::processEvents();
        view.viewport()->repaint();
        scroll.frames.push_back(threadMilliseconds() - start);
        if (value >= bar->maximum()) break;
    }
    scroll.residentBottom = residentBytes() / 1e6;
    return scroll;
}

void report(benchmark::State& state, const std::string& prefix, const Scroll& scroll) {
    state.counters[prefix + "frame_p50_ms"] = scroll.percentile(50);
    state.counters[prefix + "frame_p99_ms"] = scroll.percentile(99);
    state.counters[prefix + "frame_slowest_ms"] = scroll.slowest();
    state.counters[prefix + "frames_over_16ms"] = scroll.over(16);
    state.counters[prefix + "resident_mb_top"] = scroll.residentTop;
    state.counters[prefix + "resident_mb_bottom"] = scroll.residentBottom;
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
        const Scroll baselineScroll = scrollThrough(baseline);

        FileBrowserModel model;
        model.setContent({all, FilesPage::grouped(*all, shown), {}});
        model.setMarks({}, std::nullopt, Instant{1'800'000'000});
        FileGridView grid(&model, cache, {});
        grid.resize(1100, 700);
        grid.show();
        const auto layoutStart = std::chrono::steady_clock::now();
        QApplication::processEvents(); // the first layout of every row
        const double layout =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - layoutStart).count();
        const Scroll gridScroll = scrollThrough(grid);

        state.counters["frames"] = static_cast<double>(gridScroll.frames.size());
        report(state, "", gridScroll);
        report(state, "baseline_", baselineScroll);
        state.counters["slowest_vs_baseline"] = gridScroll.slowest() / baselineScroll.slowest();
        state.counters["first_layout_ms"] = layout;
    }
}
BENCHMARK(BM_ScrollTwentyThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

TARROW_OFFSCREEN_WIDGETS_BENCHMARK_MAIN()
