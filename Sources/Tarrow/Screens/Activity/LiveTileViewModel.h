#pragma once
// The small chart tiles of the Activity and System screens: one figure, one note and a line
// chart of the readings of the chosen range. The Activity screen's row shows the assistants'
// share of the machine; the System screen builds its own tiles from the same values.

#include "Kit/CpuFigure.h"
#include "Kit/Theme.h"

#include "Activity/ActivityModel.h"
#include "Activity/Samples.h"
#include "Support/Instant.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// One series of a tile. A faint series is a thin dashed line with no area under it.
struct LiveLine {
    QString name; // distinct within its tile
    Theme::Paint color = Theme::Token::gray;
    std::vector<std::pair<Instant, double>> points; // oldest first, in the tile's unit
    bool faint = false;
    bool operator==(const LiveLine&) const = default;
};

struct LiveTile {
    QString label;
    QString value;
    QString note;
    Instant now;                      // the end of the time axis
    std::vector<LiveLine> lines;      // drawn in this order, areas unstacked
    double floorMax = 10;             // the least top of the y axis
    double span = 300;                // how far back from `now` the axis may reach, in seconds
    std::optional<CoresSpec> popover; // the per-core popover the tile opens, if any
    bool operator==(const LiveTile&) const = default;
};

// The chart's axes: y from 0 to `yMax`, time from `start` to `end`.
struct ChartScales {
    double yMax = 0;
    Instant start;
    Instant end;
    bool operator==(const ChartScales&) const = default;
};

namespace LiveTiles {

// y up to 1.15 × the largest point (faint lines included), never below the floor; time from
// the later of `now − span` and the first reading, at least 10 seconds wide.
ChartScales scales(const LiveTile& tile);

// What the Activity screen's row is built from.
struct Inputs {
    const ActivitySnapshot& snapshot;
    const std::vector<MetricsSample>& history; // the chosen range's readings, oldest first
    QString busiest;                           // "mostly node", "quiet"
    double span = 300;
    int activeCores = 1;
    Instant now; // the clock, used while there is no reading
};

// Memory, CPU, Network, Disk and GPU, in this order.
std::vector<LiveTile> assistantTiles(const Inputs& inputs);

} // namespace LiveTiles
