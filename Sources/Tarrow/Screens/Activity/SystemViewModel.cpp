/*
 * Turns one activity snapshot and the chart history into the finished content of the System
 * screen. `build` sets the subtitle, cores and lists itself and leaves the five tiles to `tiles`,
 * which pairs a current reading with lines drawn from the history. Nothing is kept between calls,
 * and the clock comes in as an argument. Missing readings become dashes, notes or absent points,
 * so the view needs no cases of its own for them.
 */
#include "Screens/Activity/SystemViewModel.h"

#include "Kit/Fmt.h"

#include <cstdio>

namespace SystemTiles {

namespace {

using Theme::Token;
using Inputs = SystemViewModel::Inputs;

// Scales the memory chart's points and its upper bound, so that both are in the same unit; the
// texts are formatted from bytes.
constexpr double gibibyte = 1073741824.0;

// `value` is a plain function pointer, so the lambdas passed in must not capture anything.
std::vector<std::pair<Instant, double>> pointsOf(const std::vector<SystemSample>& history,
                                                 double (*value)(const SystemSample&)) {
    std::vector<std::pair<Instant, double>> points;
    points.reserve(history.size());
    for (const SystemSample& sample : history) points.emplace_back(sample.t, value(sample));
    return points;
}

struct Pressure {
    QString word;
    Theme::Paint color;
};

// Tested from the top down: 1 is normal, 2 and 3 are warning, 4 and above critical.
Pressure pressure(int level) {
    if (level >= 4) return {QStringLiteral("critical"), Token::red};
    if (level >= 2) return {QStringLiteral("warning"), Token::amber};
    return {QStringLiteral("normal"), Token::working};
}

// Rows keep the order they arrive in; no sorting or cutting happens here, so the snapshot decides
// both.
ProcessListViewModel processList(QString title, bool byCPU, const std::vector<ProcessEntry>& rows, const Inputs& in) {
    const ActivitySnapshot& a = in.snapshot;
    ProcessListViewModel list{std::move(title), byCPU, {}, std::nullopt};
    for (const ProcessEntry& process : rows) {
        ProcessListRow row;
        row.pid = process.pid;
        row.name = QString::fromStdString(a.processNames.of(process));
        row.command = QString::fromStdString(process.command);
        row.detail = QStringLiteral("pid ") + QString::number(process.pid);
        if (!row.command.isEmpty()) row.detail += QStringLiteral(" · ") + row.command;
        // Claude is checked first, so a pid found in both sets is marked as Claude's.
        if (a.claudePIDs.contains(process.pid)) row.mark = ProcessListRow::Mark::claude;
        else if (a.codexPIDs.contains(process.pid)) row.mark = ProcessListRow::Mark::codex;
        // Fills one of the two figures only. The delegate relies on this: an empty `memory` is its
        // sign to draw the CPU share.
        if (byCPU) row.cpu = CpuFigures::cell({row.name, process.cpu, std::nullopt, std::nullopt}, in.activeCores);
        else row.memory = Fmt::memory(process.memory);
        list.rows.push_back(std::move(row));
    }
    if (rows.empty()) list.emptyNote = QStringLiteral("Reading…");
    return list;
}

} // namespace

std::vector<LiveTile> tiles(const std::optional<SystemSample>& now, const std::vector<SystemSample>& history,
                            double span, std::optional<double> claudeCPU, int activeCores, Instant clock) {
    // Charts end at the newest sample rather than at the clock, so a late refresh leaves no gap at
    // the right edge.
    const Instant end = history.empty() ? clock : history.back().t;
    std::optional<SystemSample> current = now;
    // Falls back to the last charted sample, so the tiles show figures even when the snapshot has
    // no system reading.
    if (!current && !history.empty()) current = history.back();
    const SystemSample none;
    // Lets the network and disk tiles read their fields without a check. It refers to one of two
    // locals that both live until the function returns.
    const SystemSample& reading = current ? *current : none;
    auto tile = [&](QString label, QString value, QString note, std::vector<LiveLine> lines, double floorMax) {
        return LiveTile{std::move(label), std::move(value), std::move(note), end, std::move(lines), floorMax, span};
    };

    std::vector<LiveTile> out;
    QString cpuNote = QStringLiteral("%1 cores · load ").arg(activeCores);
    if (current) {
        // One decimal, so a load of 2.34 reads "2.3"; `snprintf` cuts off rather than writing past
        // the buffer.
        char load[32];
        std::snprintf(load, sizeof load, "%.1f", current->load);
        cpuNote += QString::fromLatin1(load);
    } else {
        cpuNote += QStringLiteral("–");
    }
    if (claudeCPU) cpuNote += QStringLiteral(" · Claude ") + Fmt::cpu(*claudeCPU);
    out.push_back(tile(
        QStringLiteral("CPU"), current ? Fmt::cpu(current->cpu) : QStringLiteral("–"), cpuNote,
        {{QStringLiteral("CPU"), Token::process, pointsOf(history, [](const SystemSample& s) { return s.cpu; })}}, 10));
    // Resting on the tile shows the load of each core, with no figure of its own.
    out.back().popover =
        CoresSpec{QStringLiteral("This computer"), std::nullopt, std::nullopt, std::nullopt, activeCores};

    // The colour is needed even without a reading, for the chart line; the empty word goes unused,
    // as the note is then empty too.
    const Pressure level = current ? pressure(current->pressure) : Pressure{QString(), Token::working};
    QString memoryNote;
    if (current) {
        memoryNote =
            QStringLiteral("of ") + Fmt::memory(current->memTotal) + QStringLiteral(" · pressure ") + level.word;
        // Swap is mentioned only when some is in use.
        if (current->swapUsed > 0) memoryNote += QStringLiteral(" · swap ") + Fmt::memory(current->swapUsed);
    }
    out.push_back(tile(QStringLiteral("Memory"), current ? Fmt::memory(current->memUsed) : QStringLiteral("–"),
                       memoryNote,
                       {{QStringLiteral("Memory"), level.color,
                         pointsOf(history, [](const SystemSample& s) { return s.memUsed / gibibyte; })}},
                       current ? current->memTotal / gibibyte : 1));

    // The headline adds both directions, while the note and the chart keep them apart: 300,000 in
    // and 50,000 out show the rate of 350,000.
    out.push_back(tile(
        QStringLiteral("Network"), Fmt::decimalRate(reading.netIn + reading.netOut),
        QStringLiteral("↓ ") + Fmt::decimalRate(reading.netIn) + QStringLiteral(" · ↑ ") +
            Fmt::decimalRate(reading.netOut),
        {{QStringLiteral("Down"), Token::container, pointsOf(history, [](const SystemSample& s) { return s.netIn; })},
         {QStringLiteral("Up"), Token::waiting, pointsOf(history, [](const SystemSample& s) { return s.netOut; })}},
        100000));

    out.push_back(tile(QStringLiteral("Disk"), Fmt::decimalRate(reading.diskRead + reading.diskWrite),
                       QStringLiteral("Read ") + Fmt::decimalRate(reading.diskRead) + QStringLiteral(" · write ") +
                           Fmt::decimalRate(reading.diskWrite),
                       {{QStringLiteral("Read"), Token::container,
                         pointsOf(history, [](const SystemSample& s) { return s.diskRead; })},
                        {QStringLiteral("Write"), Token::waiting,
                         pointsOf(history, [](const SystemSample& s) { return s.diskWrite; })}},
                       500000));

    std::vector<std::pair<Instant, double>> gpu;
    // Samples without a GPU figure are skipped, not drawn as zero, so this line may have fewer
    // points than the others.
    for (const SystemSample& sample : history)
        if (sample.gpu) gpu.emplace_back(sample.t, *sample.gpu);
    // Judged by the current reading alone; older points can still be charted while the value is a
    // dash.
    const bool hasGpu = current && current->gpu;
    out.push_back(tile(QStringLiteral("GPU"), hasGpu ? Fmt::cpu(*current->gpu) : QStringLiteral("–"),
                       hasGpu ? QStringLiteral("Whole GPU") : QStringLiteral("Not available on this computer"),
                       {{QStringLiteral("GPU"), Token::leftover, std::move(gpu)}}, 10));
    return out;
}

} // namespace SystemTiles

SystemViewModel SystemViewModel::build(const Inputs& in, Instant now) {
    using namespace SystemTiles;
    const ActivitySnapshot& a = in.snapshot;
    SystemViewModel vm;
    vm.subtitle = QStringLiteral("Everything running on this computer, not just ") +
                  (in.codexEnabled ? QStringLiteral("your AI agents") : QStringLiteral("Claude"));
    vm.range = in.range;
    // The snapshot's reading supplies the figures and the chosen range the width of the charts.
    // `now` matters only while the history is empty.
    vm.tiles = SystemTiles::tiles(a.system, in.chart, ChartRanges::span(in.range), in.claudeCPU, in.activeCores, now);
    vm.cores = a.perCore;
    // Exactly one of the two notes is set, so the heading's count and the empty note do not appear
    // together. The count is that of the per-core readings, not `activeCores`, which the CPU tile
    // uses.
    if (a.perCore.empty()) vm.coresEmptyNote = QStringLiteral("Reading…");
    else vm.coresNote = QStringLiteral("%1 cores · now").arg(a.perCore.size());
    vm.byCPU = processList(QStringLiteral("Busiest by CPU"), true, a.topCPU, in);
    vm.byMemory = processList(QStringLiteral("Most memory"), false, a.topMemory, in);
    return vm;
}
