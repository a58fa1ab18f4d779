// The System screen's rules: whole-machine tiles, memory pressure, the cores and the two
// process lists with their marks.

#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "Screens/Activity/SystemViewModel.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace ActivityFixtures;
using Theme::Token;
using Mark = ProcessListRow::Mark;

// Memory is in multiples of 1024³, so it reads as whole GB, while the network and disk rates are
// round in thousands, matching the KB/s and MB/s the tiles print.
SystemSample sample(double at, std::optional<double> gpu = 30) {
    SystemSample s;
    s.t = Instant{at};
    s.cpu = 42.4;
    s.load = 2.44;
    s.memUsed = 6ll << 30;
    s.memTotal = 16ll << 30;
    s.swapUsed = 0;
    s.pressure = 1;
    s.netIn = 12'000;
    s.netOut = 3'000;
    s.diskRead = 1'500'000;
    s.diskWrite = 0;
    s.gpu = gpu;
    return s;
}

// Fixes 12 cores, which the notes and the CPU popover repeat, so a test gives the same texts on
// any computer.
std::vector<LiveTile> tiles(const std::optional<SystemSample>& current, const std::vector<SystemSample>& history,
                            std::optional<double> claude = std::nullopt) {
    return SystemTiles::tiles(current, history, 300, claude, 12, now);
}

TEST(SystemViewModel, TilesFromTheCurrentReading) {
    // The current reading is at `now` and the only kept one 2 s earlier, which tells apart what
    // comes from the snapshot and what comes from the history.
    const auto t = tiles(sample(now.seconds), {sample(now.seconds - 2)}, 35.2);
    std::vector<QString> labels;
    for (const LiveTile& tile : t) labels.push_back(tile.label);
    EXPECT_EQ(labels, (std::vector<QString>{"CPU", "Memory", "Network", "Disk", "GPU"}));
    EXPECT_EQ(t[0].value, "42%");
    // The load of 2.44 is rounded to one decimal and Claude's 35.2 % to a whole number; smaller
    // shares such as 3.5 % keep their decimal.
    EXPECT_EQ(t[0].note, "12 cores · load 2.4 · Claude 35%");
    EXPECT_DOUBLE_EQ(t[0].floorMax, 10);
    // The CPU tile alone opens the per-core popover, with no figure of its own.
    for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].popover.has_value(), i == 0) << t[i].label.toStdString();
    // With the cores the model counts (the demo's are not this computer's).
    EXPECT_EQ(t[0].popover, (CoresSpec{"This computer", std::nullopt, std::nullopt, std::nullopt, 12}));
    EXPECT_EQ(t[1].value, "6 GB");
    EXPECT_EQ(t[1].note, "of 16 GB · pressure normal");
    // The memory axis is in GB, not bytes: its top is at least the total of 16, and the point
    // plotted for 6 × 1024³ bytes is 6.
    EXPECT_DOUBLE_EQ(t[1].floorMax, 16);
    EXPECT_DOUBLE_EQ(t[1].lines[0].points[0].second, 6);
    // The headline is the sum of both directions, 12,000 + 3,000 bytes; the note splits it again.
    // The disk tile works the same way, with 1,500,000 read and 0 written.
    EXPECT_EQ(t[2].value, "15 KB/s");
    EXPECT_EQ(t[2].note, "↓ 12 KB/s · ↑ 3 KB/s");
    EXPECT_DOUBLE_EQ(t[2].floorMax, 100000);
    EXPECT_EQ(t[3].value, "1.5 MB/s");
    EXPECT_EQ(t[3].note, "Read 1.5 MB/s · write 0 KB/s");
    EXPECT_DOUBLE_EQ(t[3].floorMax, 500000);
    EXPECT_EQ(t[4].value, "30%");
    EXPECT_EQ(t[4].note, "Whole GPU");
    for (const LiveTile& tile : t) {
        EXPECT_EQ(tile.now, now - 2); // the axis ends at the last kept reading
        for (const LiveLine& line : tile.lines) EXPECT_FALSE(line.faint);
    }
}

// With neither a current nor a kept reading, CPU, memory and GPU show a dash but the two rates
// show 0 KB/s. The memory axis falls back to a top of 1, as there is no total to take it from, and
// the time axis ends at the `now` passed in.
TEST(SystemViewModel, BeforeTheFirstReading) {
    auto t = tiles(std::nullopt, {});
    EXPECT_EQ(t[0].value, "–");
    EXPECT_EQ(t[0].note, "12 cores · load –");
    // Claude's share is an input of its own, so it appears even while the load is unknown.
    EXPECT_EQ(tiles(std::nullopt, {}, 3.5)[0].note, "12 cores · load – · Claude 3.5%");
    EXPECT_EQ(t[1].value, "–");
    EXPECT_EQ(t[1].note, "");
    EXPECT_EQ(t[1].lines[0].color, Theme::Paint(Token::working));
    EXPECT_DOUBLE_EQ(t[1].floorMax, 1);
    EXPECT_EQ(t[2].value, "0 KB/s");
    EXPECT_EQ(t[2].note, "↓ 0 KB/s · ↑ 0 KB/s");
    EXPECT_EQ(t[3].note, "Read 0 KB/s · write 0 KB/s");
    EXPECT_EQ(t[4].value, "–");
    EXPECT_EQ(t[4].note, "Not available on this computer");
    for (const LiveTile& tile : t) EXPECT_EQ(tile.now, now);
}

TEST(SystemViewModel, WithoutTheSnapshotReadingTheLastKeptOneCounts) {
    SystemSample last = sample(now.seconds - 1);
    last.cpu = 7.5;
    EXPECT_EQ(tiles(std::nullopt, {sample(now.seconds - 3), last})[0].value, "7.5%");
}

TEST(SystemViewModel, GpuSeriesSkipsReadingsWithoutIt) {
    const auto t = tiles(sample(now.seconds, std::nullopt),
                         {sample(now.seconds - 4, 10), sample(now.seconds - 2, std::nullopt), sample(now.seconds, 20)});
    EXPECT_EQ(t[4].value, "–");
    EXPECT_EQ(t[4].note, "Not available on this computer");
    // Three readings give two points: the middle one is left out rather than plotted as zero.
    ASSERT_EQ(t[4].lines[0].points.size(), 2u);
    EXPECT_DOUBLE_EQ(t[4].lines[0].points[1].second, 20);
}

// Levels 0 and 1 read as normal, 2 and 3 as a warning and 4 as critical, with the line's colour to
// match. Swap is mentioned only when some is in use, and a total of 0 prints a dash.
TEST(SystemViewModel, MemoryPressureWordsAndColours) {
    struct Case {
        int pressure;
        int64_t swap;
        int64_t total;
        const char* note;
        Theme::Paint color;
    };
    for (const Case& c : std::vector<Case>{
             {1, 0, 16ll << 30, "of 16 GB · pressure normal", Token::working},
             {0, 0, 16ll << 30, "of 16 GB · pressure normal", Token::working},
             {2, 512ll << 20, 16ll << 30, "of 16 GB · pressure warning · swap 512 MB", Token::amber},
             {3, 0, 16ll << 30, "of 16 GB · pressure warning", Token::amber},
             {4, 0, 0, "of – · pressure critical", Token::red},
         }) {
        SystemSample s = sample(now.seconds);
        s.pressure = c.pressure;
        s.swapUsed = c.swap;
        s.memTotal = c.total;
        const LiveTile memory = tiles(s, {s})[1];
        EXPECT_EQ(memory.note, c.note);
        EXPECT_EQ(memory.lines[0].color, c.color);
    }
}

TEST(SystemViewModel, ScreenTextsCoresAndProcessLists) {
    ActivitySnapshot a;
    // Twelve loads against the 8 active cores passed below: the note above the cores counts the
    // loads, while the processes' shares are divided by 8.
    a.perCore = std::vector<double>(12, 30);
    ProcessEntry both = process(1, 250, 900'000'000, "/usr/bin/claude");
    ProcessEntry codex = process(2, 12, 0, "/usr/bin/codex exec");
    ProcessEntry plain = process(3, 9.99, 5'000'000, "/usr/lib/firefox/firefox -contentproc");
    a.topCPU = {both, codex, plain};
    a.topMemory = {both, plain, codex};
    a.claudePIDs = {1};
    a.codexPIDs = {1, 2};
    a.processNames.byPID = {{3, "firefox-esr"}}; // its executable, as the snapshot read it
    const std::vector<SystemSample> chart;
    // Captures `a` by reference, so a later change to the snapshot shows in the next call; the
    // empty case at the end depends on that.
    auto build = [&](bool codexEnabled) {
        return SystemViewModel::build({a, chart, ChartRange::live, std::nullopt, codexEnabled, 8}, now);
    };
    SystemViewModel vm = build(false);
    EXPECT_EQ(vm.subtitle, "Everything running on this computer, not just Claude");
    EXPECT_EQ(build(true).subtitle, "Everything running on this computer, not just your AI agents");
    EXPECT_EQ(vm.coresNote, "12 cores · now");
    EXPECT_FALSE(vm.coresEmptyNote);

    EXPECT_EQ(vm.byCPU.title, "Busiest by CPU");
    ASSERT_EQ(vm.byCPU.rows.size(), 3u);
    EXPECT_EQ(vm.byCPU.rows[0].name, "claude");
    EXPECT_EQ(vm.byCPU.rows[0].mark, Mark::claude); // in both sets: Claude's
    // Each CPU figure opens the per-core popover titled with the process's name.
    EXPECT_EQ(vm.byCPU.rows[0].cpu,
              (CpuFigure{"31%", "2.5 of 8 cores", CoresSpec{"claude", 250, std::nullopt, std::nullopt, 8}}));
    EXPECT_EQ(vm.byCPU.rows[1].mark, Mark::codex);
    EXPECT_EQ(vm.byCPU.rows[2].mark, Mark::none);
    EXPECT_EQ(vm.byCPU.rows[2].name, "firefox-esr") << "the snapshot's name over the command's";
    EXPECT_EQ(vm.byMemory.rows[1].name, "firefox-esr");
    // 9.99 / 8 is about 1.25 and prints as 1.2%. So little of a core gets no "of 8 cores" text.
    EXPECT_EQ(vm.byCPU.rows[2].cpu.share, "1.2%");
    EXPECT_EQ(vm.byCPU.rows[2].cpu.cores, std::nullopt);
    EXPECT_EQ(vm.byCPU.rows[2].command, "/usr/lib/firefox/firefox -contentproc");
    EXPECT_EQ(vm.byMemory.title, "Most memory");
    // 900,000,000 bytes divided by 1024² is 858.3 MB. A reading of 0, as `codex` has, prints a
    // dash.
    EXPECT_EQ(vm.byMemory.rows[0].memory, "858.3 MB");
    EXPECT_EQ(vm.byMemory.rows[2].memory, "–");
    // Only the CPU list opens the per-core popover; the same process has none in the memory list.
    EXPECT_EQ(vm.byMemory.rows[0].cpu.popover, std::nullopt);
    EXPECT_FALSE(vm.byMemory.emptyNote);

    // An empty snapshot stands for the time before the first reading: the cores and both lists say
    // so instead of staying blank.
    a = ActivitySnapshot();
    vm = build(false);
    EXPECT_FALSE(vm.coresNote);
    EXPECT_EQ(vm.coresEmptyNote, "Reading…");
    EXPECT_EQ(vm.byCPU.emptyNote, "Reading…");
    EXPECT_EQ(vm.byMemory.emptyNote, "Reading…");
}

TEST(SystemViewModel, SameNamedProcessesAreToldApartByTheirPidAndCommandLine) {
    ActivitySnapshot a;
    // Pids run from 4101 to 4108 and the commands differ only in the part number, so the eight
    // rows share one name. CPU falls from 99, which keeps pid 4101 first.
    for (int32_t i = 0; i < 8; ++i)
        a.topCPU.push_back(
            process(4101 + i, 99 - i, 200'000'000,
                    "/usr/libexec/gcc/x86_64-linux-gnu/12/cc1plus -quiet src/part" + std::to_string(i) + ".cpp -O2"));
    a.topMemory = {process(7, 0, 1'000, "")};
    const std::vector<SystemSample> chart;
    const SystemViewModel vm = SystemViewModel::build({a, chart, ChartRange::live, std::nullopt, false, 8}, now);
    ASSERT_EQ(vm.byCPU.rows.size(), 8u);
    std::set<QString> details;
    for (const ProcessListRow& row : vm.byCPU.rows) {
        EXPECT_EQ(row.name, "cc1plus");
        details.insert(row.detail);
    }
    // The set drops equal strings, so eight entries mean that no two rows have the same detail.
    EXPECT_EQ(details.size(), 8u);
    EXPECT_EQ(vm.byCPU.rows[0].detail,
              "pid 4101 · /usr/libexec/gcc/x86_64-linux-gnu/12/cc1plus -quiet src/part0.cpp -O2");
    // With no command line read, the pid alone.
    EXPECT_EQ(vm.byMemory.rows[0].detail, "pid 7");
}

// Both limits belong to the higher level: 60 is already amber and 90 already red.
TEST(SystemViewModel, CoreLoadColours) {
    EXPECT_EQ(CpuFigures::coreLevel(59.9), Theme::Paint(Token::process));
    EXPECT_EQ(CpuFigures::coreLevel(60), Theme::Paint(Token::amber));
    EXPECT_EQ(CpuFigures::coreLevel(89.9), Theme::Paint(Token::amber));
    EXPECT_EQ(CpuFigures::coreLevel(90), Theme::Paint(Token::red));
}

// A process with a core limit is measured against that limit, not against the computer: 50 % with
// 1 core is 50%, not 6%. The share stops at 100%, so 800 / 4 = 200 is cut, but the cores text
// isn't and still says "8.0 of 4 cores".
TEST(SystemViewModel, CpuCellSharesOverTheCoresAndCapsAtAllOfThem) {
    EXPECT_EQ(CpuFigures::cell(std::nullopt, std::nullopt, 8), (CpuFigure{"–", std::nullopt}));
    EXPECT_EQ(CpuFigures::cell(9.99, std::nullopt, 8), (CpuFigure{"1.2%", std::nullopt}));
    EXPECT_EQ(CpuFigures::cell(12, std::nullopt, 8), (CpuFigure{"1.5%", "0.1 of 8 cores"}));
    EXPECT_EQ(CpuFigures::cell(800, 4, 8), (CpuFigure{"100%", "8.0 of 4 cores"}));
    EXPECT_EQ(CpuFigures::cell(50, 1, 8), (CpuFigure{"50%", "0.5 of 1 core"}));
}

// The range must arrive twice from one input: unchanged for the picker, and as a span on each of
// the tiles.
TEST(SystemViewModel, TheChosenRangeReachesThePickerAndSpansEveryTile) {
    for (const ChartRange range : {ChartRange::live, ChartRange::hour, ChartRange::day, ChartRange::week}) {
        SystemViewModel::Inputs in;
        in.chart = {sample(now.seconds - 10)};
        in.range = range;
        const SystemViewModel vm = SystemViewModel::build(in, now);
        EXPECT_EQ(vm.range, range);
        // Checked before the loop, which would otherwise pass without looking at anything if there
        // were no tiles.
        ASSERT_EQ(vm.tiles.size(), 5u);
        for (const LiveTile& tile : vm.tiles)
            EXPECT_EQ(tile.span, ChartRanges::span(range)) << tile.label.toStdString();
    }
}

} // namespace
