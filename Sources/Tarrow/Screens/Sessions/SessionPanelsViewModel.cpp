/*
 * Turns a session's resources, child processes, token row, samples and tool events into finished
 * texts and rows, so the cards only have to lay them out. Each builder works from its arguments
 * alone and returns a fresh panel. Where tokens, readings or changed files are lacking, the panel
 * carries a short text in their place. A caller gets the arguments for tokens from tokenRow and
 * historyRead, which together tell an empty history from one still being read.
 */
#include "Screens/Sessions/SessionPanelsViewModel.h"

#include "Kit/Fmt.h"
#include "Kit/ModelRanking.h"
#include "Kit/Theme.h"

#include "Usage/UsageText.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <map>

namespace SessionPanels {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString count(int64_t tokens) { return qs(PlanMath::count(tokens)); }

StartedRow startedRow(const TrackedResource& item, bool used) {
    const Resource& resource = item.resource;
    StartedRow row;
    row.id = item.id();
    row.badge = PillStyles::kind(resource.kind, item.isLeftover, resource.devContainer.has_value());
    row.name = qs(resource.name) + (used ? QStringLiteral(" (used)") : QString());
    if (resource.memory) row.memory = Fmt::memory(resource.memory);
    return row;
}

std::optional<QString> childrenLine(const std::vector<ProcessEntry>& children) {
    if (children.empty()) return std::nullopt;
    const auto n = children.size();
    QString line =
        QString::number(n) + (n == 1 ? QStringLiteral(" child process") : QStringLiteral(" child processes"));
    // Matches the letters anywhere in the command text, in either case, so a script path that
    // contains them counts too.
    const auto mcp = std::count_if(children.begin(), children.end(), [](const ProcessEntry& child) {
        return qs(child.command).contains(QStringLiteral("mcp"), Qt::CaseInsensitive);
    });
    if (mcp > 0) line += QStringLiteral(", %1 of them MCP servers").arg(mcp);
    return line;
}

// Lists each port text once, although several resources may share it. Sorting by number puts 80
// before 443, where text order would not; texts that are not numbers count as 0 and so come ahead
// of ordinary ports, in the order found.
std::optional<QString> portsLine(const std::vector<TrackedResource>& resources) {
    std::vector<std::string> ports;
    for (const TrackedResource& item : resources)
        for (const std::string& port : item.resource.ports)
            if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
    if (ports.empty()) return std::nullopt;
    std::stable_sort(ports.begin(), ports.end(),
                     [](const std::string& a, const std::string& b) { return portNumber(a) < portNumber(b); });
    QStringList texts;
    for (const std::string& port : ports) texts << qs(port);
    return QStringLiteral("Ports open: ") + texts.join(QStringLiteral(", "));
}

} // namespace

int64_t portNumber(const std::string& port) {
    std::string_view digits = port;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // The whole text must be digits: "80/tcp", a lone sign and an empty text all give 0.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    // The negative range reaches one further than the positive, hence the + 1. Negating while
    // still unsigned avoids signed overflow: 5 wraps to 2^64 - 5, which converts to -5.
    if (negative) return value <= uint64_t(INT64_MAX) + 1 ? static_cast<int64_t>(0 - value) : 0;
    return value <= uint64_t(INT64_MAX) ? static_cast<int64_t>(value) : 0;
}

std::optional<RankedRow> tokenRow(const std::optional<Aggregate>& agg, const std::string& sessionId) {
    if (!agg) return std::nullopt;
    const auto found = std::find_if(agg->sessions.begin(), agg->sessions.end(),
                                    [&](const RankedRow& row) { return row.name == sessionId; });
    if (found == agg->sessions.end()) return std::nullopt;
    return *found;
}

QString memoryFigure(std::optional<int64_t> bytes) { return Fmt::memory(bytes); }

StartedPanelViewModel started(const SessionInfo& info, const std::vector<TrackedResource>& resources) {
    StartedPanelViewModel panel;
    // Counts resources with no link to the session too, although the loop below gives those no
    // row. The panel can therefore have no rows while this is false.
    panel.nothingRunning = resources.empty() && info.children.empty();
    std::vector<StartedRow> used;
    for (const TrackedResource& item : resources) {
        if (!item.link) continue;
        // Only what the session started becomes a stop target; what it merely used is listed after
        // it and left running.
        if (item.link->started) {
            panel.rows.push_back(startedRow(item, false));
            panel.stopTargets.push_back(item);
        } else {
            used.push_back(startedRow(item, true));
        }
    }
    panel.rows.insert(panel.rows.end(), used.begin(), used.end());
    panel.children = childrenLine(info.children);
    panel.ports = portsLine(resources);
    panel.stopTitle = QStringLiteral("Stop everything “") + qs(info.title) + QStringLiteral("” started?");
    return panel;
}

bool historyRead(const std::optional<Aggregate>& agg) { return agg && !agg->isScanning; }

TokensPanelViewModel tokens(const std::optional<RankedRow>& row, bool historyRead,
                            const std::optional<Aggregate>& claudeAgg, const QString& writer) {
    TokensPanelViewModel panel;
    // A row with no tokens in the period is treated like a missing row. Which text appears then
    // depends on historyRead, because a missing row proves nothing until the scan has ended.
    if (!row || row->fourteenDays.total() <= 0) {
        panel.placeholder =
            historyRead ? QStringLiteral("None in the last 14 days.") : QStringLiteral("Reading history…");
        return panel;
    }
    const TokenBucket& days = row->fourteenDays;
    panel.lines = {{QStringLiteral("Input"), QStringLiteral("uncached"), count(days.input)},
                   {QStringLiteral("Output"), QStringLiteral("written by ") + writer, count(days.output)},
                   {QStringLiteral("Cache reads"), std::nullopt, count(days.cacheRead)},
                   {QStringLiteral("Cache writes"), std::nullopt, count(days.cacheWrite)}};
    panel.modelsHeader = row->modelTokens.size() == 1 ? QStringLiteral("Model") : QStringLiteral("By model");

    // Ranked over the whole aggregate rather than this session's models, so the colours do not
    // hang on which session is shown.
    const QStringList palette = claudeAgg ? rankedModels(*claudeAgg) : QStringList();
    for (const auto& [id, bucket] : row->modelTokens) {
        const QString name = qs(PlanMath::prettyModel(id));
        panel.models.push_back({id, Theme::model(name, palette), name, count(bucket.total()),
                                count(bucket.input) + QStringLiteral(" in · ") + count(bucket.output) +
                                    QStringLiteral(" out · ") + count(bucket.cacheWrite + bucket.cacheRead) +
                                    QStringLiteral(" cache")});
    }
    // The rows hold only formatted totals, so the order comes from the raw buckets. The lookup
    // cannot miss, since every id was taken from the same map.
    std::stable_sort(panel.models.begin(), panel.models.end(), [&](const auto& a, const auto& b) {
        return row->modelTokens.at(a.id).total() > row->modelTokens.at(b.id).total();
    });
    return panel;
}

ResourcesPanelViewModel resources(const std::vector<Sample>& samples, int activeCores) {
    ResourcesPanelViewModel panel;
    // Returning here also guarantees that the searches below find an element to dereference.
    if (samples.size() <= 2) {
        panel.collecting = QStringLiteral("Collecting…");
        return panel;
    }
    panel.samples = samples;
    const auto [lowest, highest] = std::minmax_element(
        samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.memory < b.memory; });
    const double peak = std::max_element(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
                            return a.cpu < b.cpu;
                        })->cpu;
    // Samples are in percent of one core: a peak of 400 on 8 cores is 50 percent of the machine. A
    // core count of 0 is taken as 1 to keep the division valid.
    const double share = std::min(peak / std::max(activeCores, 1), 100.0);
    constexpr double floorShare = 10; // percent of the machine, as the live CPU tile's
    // On 8 cores the floor is 80, so a peak of 20 reaches a quarter of the height instead of
    // filling it.
    panel.cpuTop = std::max(peak, floorShare * std::max(activeCores, 1));
    panel.caption = QStringLiteral("Bars: CPU, up to %1 of this machine. Line: memory, %2 to %3.")
                        .arg(Fmt::cpu(share), Fmt::memory(lowest->memory), Fmt::memory(highest->memory));
    return panel;
}

FilesPanelViewModel files(const std::vector<ToolEvent>& events) {
    std::map<std::string, FileRow> byPath;
    for (const ToolEvent& event : events) {
        if (!event.changesFile() || !event.filePath) continue;
        // A path seen for the first time gets a row with count 0, and the next line then takes
        // that event's start whatever `last` held before.
        FileRow& row = byPath[*event.filePath];
        if (row.count == 0 || event.start > row.last) row.last = event.start;
        row.path = *event.filePath;
        ++row.count;
    }
    FilesPanelViewModel panel;
    std::vector<FileRow> rows;
    for (auto& [path, row] : byPath) rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const FileRow& a, const FileRow& b) { return a.last > b.last; });
    // The note is set before the list is cut, so 15 changed files give "15" above 12 rows.
    if (rows.empty()) panel.empty = QStringLiteral("None yet.");
    else panel.note = QString::number(rows.size());
    if (rows.size() > shownFiles) rows.resize(shownFiles);
    panel.rows = std::move(rows);
    return panel;
}

} // namespace SessionPanels

QString FilesPanelViewModel::countText(const FileRow& row) const {
    return QString::number(row.count) + (row.count == 1 ? QStringLiteral(" edit") : QStringLiteral(" edits"));
}
