// Storage speed: permanent removal of 100,000 files against `rm -rf` of an identical tree,
// moving a 1 GB folder to the Trash (a rename on the same filesystem), and a scan's walk of
// 1,000,000 files against `du -s` of the same tree, with entries per second and peak memory.

#include "BenchmarkSupport/BenchmarkSupport.h"

#include "Platform/Files.h"
#include "Platform/Removal.h"
#include "Platform/Trash.h"
#include "System/CommandRunner.h"
#include "ZovazozErar/Scanner.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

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
BENCHMARK_MAIN();
