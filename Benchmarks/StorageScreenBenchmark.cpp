// The storage Overview and Storage screens' view models over the scan of a large home: 200,000
// walked entries, which give 1,200 items and the scanner's cap of 20,000 listed files. A
// refresh builds both from the shown scan; the baseline is the copy of that scan every refresh
// makes anyway (the model hands out the filtered scan by value), timed in the same run.

#include "Screens/Storage/Overview/OverviewViewModel.h"
#include "Screens/Storage/Overview/StorageListViewModel.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace {

using namespace ZovazozErar;

Scan largeScan() {
    Scan scan;
    scan.date = Instant{1'800'000'000};
    const auto& categories = StoredJson::EnumNames<Category>::names;
    for (int i = 0; i < 1200; ++i) {
        Item item;
        item.id = "item-" + std::to_string(i);
        item.category = categories[static_cast<size_t>(i) % categories.size()].first;
        item.group = static_cast<Group>(i % 5);
        item.level = static_cast<Level>(i % 4);
        item.title = "Item number " + std::to_string(i);
        item.why = i % 3 ? "Made again when needed." : "";
        item.paths = {"/home/dev/.claude/area-" + std::to_string(i % 40) + "/item-" + std::to_string(i)};
        item.bytes = 1'000'000LL * (1 + i % 97);
        item.files = 160;
        if (i % 3 == 0) item.project = "project-" + std::to_string(i % 25);
        scan.totalBytes += item.bytes;
        scan.items.push_back(Item::make(std::move(item)));
    }
    for (int f = 0; f < 20'000; ++f) {
        FileEntry file;
        file.path = "/home/dev/.claude/area-" + std::to_string(f % 40) + "/item-" + std::to_string(f % 1200) +
                    "/upload-" + std::to_string(f) + ".png";
        file.name = "upload-" + std::to_string(f) + ".png";
        file.kind = FileKind::image;
        file.bytes = 10'000 + f;
        file.source = "Uploads";
        scan.files.push_back(std::move(file));
    }
    scan.roots = {"/home/dev/.claude"};
    return scan;
}

// This thread's processor time in milliseconds: what the work costs, whatever else the machine runs.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One refresh of both screens; counters give each part and the ratio to the baseline copy.
void BM_StorageViewModels(benchmark::State& state) {
    const std::optional<Scan> scan = largeScan();
    std::set<std::string> selected;
    for (int i = 0; i < 300; i += 2) selected.insert("item-" + std::to_string(i));
    const Warning warning;
    double copy = 0, overview = 0, list = 0;
    for (auto _ : state) {
        double start = threadMilliseconds();
        Scan shown = *scan;
        benchmark::DoNotOptimize(shown);
        copy += threadMilliseconds() - start;
        start = threadMilliseconds();
        benchmark::DoNotOptimize(OverviewViewModel::build({shown, "Claude’s", warning, "en_US"}, scan->date));
        overview += threadMilliseconds() - start;
        start = threadMilliseconds();
        benchmark::DoNotOptimize(StorageListViewModel::build({shown, scan, "Claude", selected, "en_US"}));
        list += threadMilliseconds() - start;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copy / n;
    state.counters["overview_ms"] = overview / n;
    state.counters["list_ms"] = list / n;
    state.counters["both_vs_copy"] = (overview + list) / copy;
}
BENCHMARK(BM_StorageViewModels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
