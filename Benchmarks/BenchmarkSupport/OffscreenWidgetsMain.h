#pragma once
// The main of a benchmark that draws the app's widgets: Google Benchmark's main under a
// QApplication on the offscreen platform, so it runs without a display.

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

#define TARROW_OFFSCREEN_WIDGETS_BENCHMARK_MAIN() \
    int main(int argc, char** argv) {             \
        qputenv("QT_QPA_PLATFORM", "offscreen");  \
        QApplication app(argc, argv);             \
        benchmark::Initialize(&argc, argv);       \
        benchmark::RunSpecifiedBenchmarks();      \
        benchmark::Shutdown();                    \
        return 0;                                 \
    }
