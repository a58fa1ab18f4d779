/*
 * Builds the five tiles of the Activity row from a snapshot and the range's readings, and works
 * out the axes for any tile's chart. The Memory headline comes from the snapshot; the other
 * headlines come from the last reading, with CPU falling back to the snapshot while there is none.
 * Each series is a separate pass over the whole history, and scales later reads nothing but the
 * finished tile.
 */
#include "Screens/Activity/LiveTileViewModel.h"

#include "Kit/Fmt.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace LiveTiles {

namespace {

using Theme::Token;

constexpr double gibibyte = 1073741824.0;

// Keeps the order of the history, one point per reading. scales depends on that order, since it
// takes a line's front point as its earliest.
template <typename Sample, typename Value>
std::vector<std::pair<Instant, double>> pointsOf(const std::vector<Sample>& history, Value value) {
    std::vector<std::pair<Instant, double>> points;
    points.reserve(history.size());
    for (const Sample& sample : history) points.emplace_back(sample.t, value(sample));
    return points;
}

QString percentOf(int64_t part, uint64_t whole) {
    // The divisor is at least 1, so a machine size of 0 cannot divide by zero. The share is
    // rounded to a whole percent: 3 GiB of 8 GiB is 37.5 and reads 38%.
    const double share = static_cast<double>(part) / static_cast<double>(std::max<uint64_t>(whole, 1)) * 100;
    return QString::number(static_cast<int64_t>(std::round(share))) + QStringLiteral("% of ") +
           Fmt::memory(static_cast<int64_t>(whole));
}

} // namespace

ChartScales scales(const LiveTile& tile) {
    double top = 0;
    std::optional<Instant> first;
    for (const LiveLine& line : tile.lines) {
        for (const auto& point : line.points) top = std::max(top, point.second);
        if (!line.points.empty() && (!first || line.points.front().first < *first)) first = line.points.front().first;
    }
    ChartScales scales;
    scales.yMax = std::max(tile.floorMax, top * 1.15);
    // With now at 1000 and a span of 300, a first reading at 400 gives the axis 700 to 1000, and
    // one at 995 gives 995 to 1005. Without any points the axis starts at now and still has its 10
    // seconds.
    scales.start = std::max(tile.now - tile.span, first.value_or(tile.now));
    scales.end = std::max(tile.now, scales.start + 10);
    return scales;
}

std::vector<LiveTile> assistantTiles(const Inputs& in) {
    const ActivitySnapshot& a = in.snapshot;
    const Instant now = in.history.empty() ? in.now : in.history.back().t;
    const MetricsSample* latest = in.history.empty() ? nullptr : &in.history.back();
    // Has to live as long as reading, which refers to it when the history is empty.
    const MetricsSample none;
    const MetricsSample& reading = latest ? *latest : none;
    auto tile = [&](QString label, QString value, QString note, std::vector<LiveLine> lines, double floorMax) {
        return LiveTile{std::move(label), std::move(value), std::move(note), now, std::move(lines), floorMax, in.span};
    };

    std::vector<LiveTile> tiles;
    const int64_t total = a.totalMemory();
    tiles.push_back(tile(QStringLiteral("Memory"), Fmt::memory(total), percentOf(total, a.machineMemory),
                         {{QStringLiteral("Memory"), Token::working,
                           pointsOf(in.history, [](const MetricsSample& s) { return s.memory / gibibyte; })}},
                         std::max(static_cast<double>(a.machineMemory) / gibibyte * 0.25, 1.0)));

    // The snapshot's total is a sum over cores, so it is divided by their number to match
    // machineCpu: 200 on 8 cores reads 25. The popover below multiplies it back.
    const double cpu = latest ? latest->machineCpu : a.totalCoreCpu() / std::max(in.activeCores, 1);
    tiles.push_back(tile(QStringLiteral("CPU"), Fmt::cpu(cpu),
                         QStringLiteral("Of %1 cores · ").arg(in.activeCores) + in.busiest,
                         {{QStringLiteral("CPU"), Token::process,
                           pointsOf(in.history, [](const MetricsSample& s) { return s.machineCpu; })}},
                         10));
    // Resting on the tile shows how busy each core is next to the assistants' own use: the
    // tile's own reading, so that its headline repeats the figure it opened from.
    tiles.back().popover = CoresSpec{QStringLiteral("Claude"), cpu * std::max(in.activeCores, 1), std::nullopt,
                                     std::nullopt, in.activeCores};

    // The headline adds both directions, but the axis follows the larger line alone: peaks of
    // 100000 down and 60000 up put its top at 115000.
    tiles.push_back(tile(
        QStringLiteral("Network"), Fmt::decimalRate(reading.netIn + reading.netOut),
        QStringLiteral("↓ ") + Fmt::decimalRate(reading.netIn) + QStringLiteral(" · ↑ ") +
            Fmt::decimalRate(reading.netOut),
        {{QStringLiteral("Down"), Token::container,
          pointsOf(in.history, [](const MetricsSample& s) { return s.netIn; })},
         {QStringLiteral("Up"), Token::waiting, pointsOf(in.history, [](const MetricsSample& s) { return s.netOut; })}},
        50000));

    tiles.push_back(tile(QStringLiteral("Disk"), Fmt::decimalRate(reading.diskRead + reading.diskWrite),
                         QStringLiteral("Read ") + Fmt::decimalRate(reading.diskRead) + QStringLiteral(" · write ") +
                             Fmt::decimalRate(reading.diskWrite),
                         {{QStringLiteral("Read"), Token::container,
                           pointsOf(in.history, [](const MetricsSample& s) { return s.diskRead; })},
                          {QStringLiteral("Write"), Token::waiting,
                           pointsOf(in.history, [](const MetricsSample& s) { return s.diskWrite; })}},
                         200000));

    // The last reading alone decides whether there is a GPU figure. Older readings that lack one
    // are drawn as 0, not left out.
    if (latest && latest->gpuSystem) {
        tiles.push_back(
            tile(QStringLiteral("GPU"), Fmt::cpu(latest->gpu.value_or(0)),
                 QStringLiteral("Whole GPU ") + Fmt::cpu(*latest->gpuSystem),
                 {{QStringLiteral("Whole GPU"), Theme::Paint(Token::gray, 0.5),
                   pointsOf(in.history, [](const MetricsSample& s) { return s.gpuSystem.value_or(0); }), true},
                  {QStringLiteral("Claude"), Token::leftover,
                   pointsOf(in.history, [](const MetricsSample& s) { return s.gpu.value_or(0); })}},
                 10));
    } else {
        tiles.push_back(tile(QStringLiteral("GPU"), QStringLiteral("–"),
                             latest ? QStringLiteral("Not available on this computer") : QStringLiteral("Measuring…"),
                             {}, 10));
    }
    return tiles;
}

} // namespace LiveTiles
