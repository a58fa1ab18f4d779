// Thumbnails of the Files screen for 500 pictures of 4,000 by 3,000 pixels, as the grid asks
// for them (160 by 108 points at 1 and at 2 pixels a point). What counts is the GUI thread: the
// longest it is kept busy at a time while the pictures load must stay under one frame (16 ms),
// and the memory the cache then holds. The baseline, timed in the same run, is what the GUI
// thread would pay to decode one such picture itself and what decoding them one after another
// on one thread takes.

#include "Storage/ThumbnailCache.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

constexpr int pictures = 500;
constexpr int baselineSample = 20;

// This thread's processor time in milliseconds: what the GUI thread itself spends, whatever
// else the machine runs (the wall-clock figure is printed beside it).
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// 500 camera-sized JPEG files (one picture, written once and copied: each path is its own entry).
QStringList makePictures(const QTemporaryDir& folder) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, QColor(0xF0, 0x8F, 0x52));
    gradient.setColorAt(1, QColor(0x3A, 0x2C, 0x6E));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 97) % 3900, (i * 61) % 2900, 90, 70, QColor::fromHsv(i % 360, 160, 220));
    painter.end();
    const QString first = folder.filePath(QStringLiteral("picture-0.jpg"));
    image.save(first, "JPEG", 90);
    QStringList paths{first};
    for (int i = 1; i < pictures; ++i) {
        paths << folder.filePath(QStringLiteral("picture-%1.jpg").arg(i));
        QFile::copy(first, paths.back());
    }
    return paths;
}

void BM_ThumbnailsOf500LargePictures(benchmark::State& state) {
    const qreal scale = static_cast<qreal>(state.range(0));
    QTemporaryDir folder;
    const QStringList paths = makePictures(folder);
    const QSizeF tile(160, 108);

    for (auto _ : state) {
        // Baseline: decoding whole pictures and scaling them on the calling thread.
        const auto baselineStart = std::chrono::steady_clock::now();
        double oneDecode = 0;
        for (int i = 0; i < baselineSample; ++i) {
            const auto start = std::chrono::steady_clock::now();
            QImage whole = QImageReader(paths[i]).read();
            benchmark::DoNotOptimize(
                whole.scaled((tile * scale).toSize(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            oneDecode = std::max(oneDecode, millisecondsSince(start));
        }
        const double baselineAll = millisecondsSince(baselineStart) * pictures / baselineSample;

        // The cache: every tile asks once, then the event loop hands the results over.
        ThumbnailCache cache;
        const auto start = std::chrono::steady_clock::now();
        double longest = 0;
        double longestWall = 0;
        const auto turn = [&](auto work) {
            const auto at = std::chrono::steady_clock::now();
            const double cpu = threadMilliseconds();
            work();
            longest = std::max(longest, threadMilliseconds() - cpu);
            longestWall = std::max(longestWall, millisecondsSince(at));
        };
        for (const QString& path : paths) turn([&] { cache.image(path.toStdString(), false, tile, scale); });
        int stored = 0;
        while (stored < pictures) {
            turn([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
            stored = 0;
            for (const QString& path : paths)
                if (cache.image(path.toStdString(), false, tile, scale)) ++stored;
        }
        const double all = millisecondsSince(start);
        state.counters["gui_longest_ms"] = longest;
        state.counters["gui_longest_wall_ms"] = longestWall;
        state.counters["baseline_one_decode_ms"] = oneDecode;
        state.counters["gui_longest_vs_one_decode"] = longest / oneDecode;
        state.counters["all_ms"] = all;
        state.counters["baseline_all_ms"] = baselineAll;
        state.counters["all_vs_baseline"] = all / baselineAll;
        state.counters["cache_mb"] = static_cast<double>(cache.bytes()) / 1e6;
    }
}
BENCHMARK(BM_ThumbnailsOf500LargePictures)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
