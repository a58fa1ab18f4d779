#pragma once
// The System screen: the whole machine, not only the assistants. Tiles for CPU, memory,
// network, disk and GPU over the chosen range, the load of each core, and the processes using
// the most CPU and the most memory with the assistants' own marked.

#include "Screens/Activity/LiveTileViewModel.h"
#include "Screens/Activity/SessionTableViewModel.h"

#include "Kit/CpuFigure.h"

#include "Model/ModelTypes.h"

#include "Activity/ActivityModel.h"
#include "Activity/Samples.h"

#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

struct ProcessListRow {
    enum class Mark { none, claude, codex };
    int32_t pid = 0;
    QString name;
    QString command; // the hover help
    QString detail;  // "pid 4101 · cc1plus -quiet …": tells processes of one name apart
    Mark mark = Mark::none;
    CpuFigure cpu;  // by CPU
    QString memory; // by memory
    bool operator==(const ProcessListRow&) const = default;
};
Q_DECLARE_METATYPE(ProcessListRow)

struct ProcessListViewModel {
    QString title;
    bool byCPU = true;
    std::vector<ProcessListRow> rows;
    std::optional<QString> emptyNote; // "Reading…"
    bool operator==(const ProcessListViewModel&) const = default;
};

struct SystemViewModel {
    QString subtitle;
    ChartRange range = ChartRange::live; // the picker's choice
    std::vector<LiveTile> tiles;         // CPU, Memory, Network, Disk, GPU
    std::optional<QString> coresNote;    // "12 cores · now"
    std::vector<double> cores;           // busy percent of each core, in core order
    std::optional<QString> coresEmptyNote;
    ProcessListViewModel byCPU;
    ProcessListViewModel byMemory;

    struct Inputs {
        ActivitySnapshot snapshot;
        std::vector<SystemSample> chart; // the chosen range's whole-machine readings
        ChartRange range = ChartRange::live;
        std::optional<double> claudeCPU; // the assistants' share of the machine in the last live reading
        bool codexEnabled = false;
        int activeCores = 1;
    };

    // The screen from the model's values, as of `now`.
    static SystemViewModel build(const Inputs& in, Instant now);
    bool operator==(const SystemViewModel&) const = default;
};

namespace SystemTiles {

// The whole-machine tiles alone.
std::vector<LiveTile> tiles(const std::optional<SystemSample>& current, const std::vector<SystemSample>& history,
                            double span, std::optional<double> claudeCPU, int activeCores, Instant now);

} // namespace SystemTiles
