#pragma once
// The main of a benchmark that needs Qt's event loop but no widgets: Google Benchmark's main
// under a QCoreApplication, for the results handed back to the GUI thread.

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#define TARROW_QT_CORE_BENCHMARK_MAIN()      \
    int main(int argc, char** argv) {        \
        QCoreApplication app(argc, argv);    \
        benchmark::Initialize(&argc, argv);  \
        benchmark::RunSpecifiedBenchmarks(); \
        benchmark::Shutdown();               \
        return 0;                            \
    }
