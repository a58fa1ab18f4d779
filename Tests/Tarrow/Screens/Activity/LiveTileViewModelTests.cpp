// The live chart tiles: the Activity row's figures and notes, the GPU placeholder, the axes
// and the transfer-rate text.

#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "Screens/Activity/LiveTileViewModel.h"

#include "Kit/Fmt.h"

#include <gtest/gtest.h>

namespace {

using namespace ActivityFixtures;
using Theme::Token;

// Network and disk figures are fixed, and the GPU fields stay unset so that a test can choose
// between no GPU reading, a partial one and a full one.
MetricsSample reading(double at, int64_t memory = 2ll << 30, double cpu = 12.5) {
    MetricsSample sample;
    sample.t = Instant{at};
    sample.memory = memory;
    sample.machineCpu = cpu;
    sample.netIn = 1500;
    sample.netOut = 250'000;
    sample.diskRead = 0.5;
    sample.diskWrite = 3'400'000;
    return sample;
}

// Every tile is built for 8 cores at the fixture's fixed now, so expected shares and times can be
// written out as constants.
std::vector<LiveTile> tilesFor(const ActivitySnapshot& a, const std::vector<MetricsSample>& history,
                               double span = 300) {
    return LiveTiles::assistantTiles({a, history, "mostly node", span, 8, now});
}

// One working session with 3 GiB and 200 % of one core, on a machine with 16 GiB.
ActivitySnapshot snapshot() {
    ActivitySnapshot a;
    a.date = now;
    a.machineMemory = 16ull << 30;
    a.sessions = {session("s", "t", SessionInfo::State::working, 3ll << 30, 200)};
    return a;
}

// KB/s are whole numbers, so 1500 gives 1.5 and shows as 2, while 0.9 and negative rates show as
// 0. MB/s keep one decimal and GB/s two, without trailing zeros. GB/s is the largest unit, hence
// 4500 GB/s for 4.5e12.
TEST(LiveTiles, TransferRatesInDecimalUnits) {
    struct Case {
        double rate;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{0, "0 KB/s"},
                                           {0.9, "0 KB/s"},
                                           {-3, "0 KB/s"},
                                           {1, "0 KB/s"},
                                           {1500, "2 KB/s"},
                                           {999, "1 KB/s"},
                                           {250'000, "250 KB/s"},
                                           {1'234'567, "1.2 MB/s"},
                                           {3'000'000, "3 MB/s"},
                                           {1'250'000'000, "1.25 GB/s"},
                                           {4.5e12, "4500 GB/s"}})
        EXPECT_EQ(Fmt::decimalRate(c.rate), c.text) << c.rate;
}

TEST(LiveTiles, RowFromReadings) {
    ActivitySnapshot a = snapshot();
    std::vector<MetricsSample> history{reading(now.seconds - 4), reading(now.seconds - 2)};
    // Only the newer reading gets GPU figures, which leaves the older one to show how a gap is
    // drawn.
    history.back().gpu = 7.3;
    history.back().gpuSystem = 40;
    const auto tiles = tilesFor(a, history);
    // Must stop the test on a wrong count, as the tiles are indexed by position below.
    ASSERT_EQ(tiles.size(), 5u);
    std::vector<QString> labels;
    for (const LiveTile& tile : tiles) labels.push_back(tile.label);
    EXPECT_EQ(labels, (std::vector<QString>{"Memory", "CPU", "Network", "Disk", "GPU"}));

    // The figure comes from the snapshot's session, 3 GiB, while the line plots the readings' 2
    // GiB. The note is 3 / 16 = 18.75 %, rounded to 19.
    EXPECT_EQ(tiles[0].value, "3 GB");
    EXPECT_EQ(tiles[0].note, "19% of 16 GB");
    EXPECT_DOUBLE_EQ(tiles[0].floorMax, 4);                  // a quarter of 16 GiB
    EXPECT_DOUBLE_EQ(tiles[0].lines[0].points[0].second, 2); // in GiB
    EXPECT_EQ(tiles[0].lines[0].color, Theme::Paint(Token::working));

    // With history the newest reading wins: its 12.5 rounds to 13 %, whereas the snapshot's 200 %
    // over 8 cores would give 25 %.
    EXPECT_EQ(tiles[1].value, "13%");
    EXPECT_EQ(tiles[1].note, "Of 8 cores · mostly node");
    EXPECT_EQ(tiles[1].lines[0].color, Theme::Paint(Token::process));

    // The sum is rounded after adding: 1500 + 250,000 = 251,500 shows as 252, although the rounded
    // parts in the note add up to 252 only by chance of these figures.
    EXPECT_EQ(tiles[2].value, "252 KB/s");
    EXPECT_EQ(tiles[2].note, "↓ 2 KB/s · ↑ 250 KB/s");
    EXPECT_EQ(tiles[2].lines[0].name, "Down");
    EXPECT_EQ(tiles[2].lines[1].name, "Up");
    EXPECT_DOUBLE_EQ(tiles[2].floorMax, 50000);

    EXPECT_EQ(tiles[3].value, "3.4 MB/s");
    EXPECT_EQ(tiles[3].note, "Read 0 KB/s · write 3.4 MB/s");
    EXPECT_DOUBLE_EQ(tiles[3].floorMax, 200000);

    EXPECT_EQ(tiles[4].value, "7.3%");
    EXPECT_EQ(tiles[4].note, "Whole GPU 40%");
    ASSERT_EQ(tiles[4].lines.size(), 2u);
    // The whole GPU comes first and faint, the assistants' share second.
    EXPECT_TRUE(tiles[4].lines[0].faint);
    EXPECT_EQ(tiles[4].lines[0].name, "Whole GPU");
    EXPECT_DOUBLE_EQ(tiles[4].lines[0].points[0].second, 0); // a reading without GPU draws 0
    EXPECT_EQ(tiles[4].lines[1].color, Theme::Paint(Token::leftover));

    for (const LiveTile& tile : tiles) {
        // The tile's time is that of the newest reading, two seconds before the fixture's now.
        EXPECT_EQ(tile.now, history.back().t);
        EXPECT_DOUBLE_EQ(tile.span, 300);
    }
    // The per-core popover's headline repeats the tile's figure, not another reading of it.
    ASSERT_TRUE(tiles[1].popover);
    const CoresSpec& cores = *tiles[1].popover;
    EXPECT_EQ(CpuFigures::coresText(cores.title, cores.perCore, cores.cores, false, cores.machineCores).headline,
              "Claude: " + tiles[1].value);
}

TEST(LiveTiles, EmptyHistoryStillShowsTheSnapshot) {
    ActivitySnapshot a = snapshot();
    a.machineMemory = 3ull << 30;
    const auto tiles = tilesFor(a, {});
    EXPECT_EQ(tiles[0].value, "3 GB");
    // A quarter of 3 GiB would be 0.75, so the floor is held at 1.
    EXPECT_DOUBLE_EQ(tiles[0].floorMax, 1); // under 4 GiB of memory
    EXPECT_EQ(tiles[1].value, "25%");       // 200 % of one core over 8 cores
    // Only the CPU tile opens the per-core popover, with the assistants' use of one core.
    for (size_t i = 0; i < tiles.size(); ++i)
        EXPECT_EQ(tiles[i].popover.has_value(), i == 1) << tiles[i].label.toStdString();
    // The popover carries the 200 % of one core, not the tile's 25 % of the machine; both optional
    // fields stay unset without a reading.
    EXPECT_EQ(tiles[1].popover, (CoresSpec{"Claude", 200, std::nullopt, std::nullopt, 8}));
    EXPECT_EQ(tiles[2].value, "0 KB/s");
    EXPECT_EQ(tiles[2].note, "↓ 0 KB/s · ↑ 0 KB/s");
    EXPECT_EQ(tiles[3].note, "Read 0 KB/s · write 0 KB/s");
    // No reading at all says it is still measuring; a reading that lacks the whole GPU gets a
    // different note, tested below.
    EXPECT_EQ(tiles[4].value, "–");
    EXPECT_EQ(tiles[4].note, "Measuring…");
    EXPECT_TRUE(tiles[4].lines.empty());
    for (const LiveTile& tile : tiles) {
        // Without points the top is the bare floor, and the time axis still gets a width of ten
        // seconds.
        const ChartScales scales = LiveTiles::scales(tile);
        EXPECT_DOUBLE_EQ(scales.yMax, tile.floorMax);
        EXPECT_EQ(scales.start, now);
        EXPECT_EQ(scales.end, now + 10);
    }
}

TEST(LiveTiles, GpuPlaceholderWithoutAWholeGpuReading) {
    std::vector<MetricsSample> history{reading(now.seconds)};
    history[0].gpu = 5; // the assistants' share alone is not enough
    // Taken by value on purpose: the vector is a temporary, and a reference to its element would
    // dangle after this statement.
    const LiveTile gpu = tilesFor(snapshot(), history)[4];
    EXPECT_EQ(gpu.value, "–");
    EXPECT_EQ(gpu.note, "Not available on this computer");
    EXPECT_TRUE(gpu.lines.empty());
}

TEST(LiveTiles, MemoryTileWithoutFigures) {
    ActivitySnapshot a;
    a.machineMemory = 16ull << 30;
    // Without sessions the figure is a dash, yet the note still gives a share of 0 %.
    EXPECT_EQ(tilesFor(a, {})[0].value, "–");
    EXPECT_EQ(tilesFor(a, {})[0].note, "0% of 16 GB");
    // A total of zero must not be divided by: the share stays 0 % and the total becomes a dash.
    a.machineMemory = 0;
    EXPECT_EQ(tilesFor(a, {})[0].note, "0% of –");
}

TEST(LiveTiles, AxisRanges) {
    // The floor is 10 for each tile made here, and the span 300 seconds unless given.
    auto tile = [](std::vector<LiveLine> lines, double span = 300) {
        return LiveTile{"x", "", "", now, std::move(lines), 10, span};
    };
    auto line = [](std::vector<std::pair<double, double>> points, bool faint = false) {
        LiveLine out{"l", Token::process, {}, faint};
        // Points are given as seconds before now, so the oldest must come first in each list.
        for (auto [ago, value] : points) out.points.emplace_back(now - ago, value);
        return out;
    };
    // y: 1.15 × the top, never under the floor; faint lines count.
    EXPECT_DOUBLE_EQ(LiveTiles::scales(tile({line({{0, 100}})})).yMax, 115);
    // 5 × 1.15 = 5.75 stays under the floor, so the top is 10; in the next case the faint 80
    // decides, 80 × 1.15 = 92.
    EXPECT_DOUBLE_EQ(LiveTiles::scales(tile({line({{0, 5}})})).yMax, 10);
    EXPECT_DOUBLE_EQ(LiveTiles::scales(tile({line({{0, 2}}), line({{0, 80}}, true)})).yMax, 92);

    // Forty seconds of readings: the axis starts at the first one, not a span before now.
    ChartScales scales = LiveTiles::scales(tile({line({{40, 1}, {0, 1}})}));
    EXPECT_EQ(scales.start, now - 40);
    EXPECT_EQ(scales.end, now);
    // A day of readings in an hour's span: only the span shows.
    scales = LiveTiles::scales(tile({line({{86400, 1}, {0, 1}})}, 3600));
    EXPECT_EQ(scales.start, now - 3600);
    // A single reading: ten seconds from it. The earliest first point of any line starts it.
    scales = LiveTiles::scales(tile({line({{0, 1}})}));
    EXPECT_EQ(scales.start, now);
    EXPECT_EQ(scales.end, now + 10);
    // The line without points is passed over, and 30 seconds ago is earlier than 20.
    scales = LiveTiles::scales(tile({line({}), line({{30, 1}}), line({{20, 1}})}));
    EXPECT_EQ(scales.start, now - 30);
}

TEST(LiveTiles, RangeSpanReachesEveryTile) {
    for (const LiveTile& tile : tilesFor(snapshot(), {reading(now.seconds)}, 86400)) EXPECT_DOUBLE_EQ(tile.span, 86400);
}

} // namespace
