#pragma once
// The cards beside a session's timeline: what it started (with its ports and one stop for
// all of it), its tokens by kind and by model, its CPU and memory since the app opened, and
// the files its tool calls changed.

#include "Kit/PillStyles.h"

#include "Model/ModelTypes.h"

#include "Activity/ActivityModel.h"
#include "Hooks/ToolEvent.h"
#include "Usage/UsageSummary.h"

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <vector>

struct StartedRow {
    std::string id;
    BadgeStyle badge;
    QString name;   // " (used)" after what the session only used
    QString memory; // empty without a figure
    bool operator==(const StartedRow&) const = default;
};

struct StartedPanelViewModel {
    bool nothingRunning = false;
    std::vector<StartedRow> rows;
    std::optional<QString> children; // "3 child processes, 1 of them MCP servers"
    std::optional<QString> ports;    // "Ports open: 80, 443, 8080"
    std::vector<TrackedResource> stopTargets;
    QString stopTitle; // "Stop everything “…” started?"
};

struct TokenLineViewModel {
    QString label;
    std::optional<QString> note;
    QString value;
    bool operator==(const TokenLineViewModel&) const = default;
};

struct ModelTokensViewModel {
    std::string id;
    QColor color;
    QString name;
    QString total;
    QString detail; // "12k in · 3k out · 1.2M cache"
    bool operator==(const ModelTokensViewModel&) const = default;
};

struct TokensPanelViewModel {
    std::optional<QString> placeholder;    // "Reading history…", "None in the last 14 days."
    std::vector<TokenLineViewModel> lines; // input, output, cache reads, cache writes
    QString modelsHeader;                  // "Model" or "By model"
    std::vector<ModelTokensViewModel> models;
};

struct ResourcesPanelViewModel {
    std::vector<Sample> samples;
    // The CPU bars' full height, in percent of one core like the samples: the highest reading,
    // never below a tenth of the machine, so that a blip is drawn as the blip it is.
    double cpuTop = 0;
    std::optional<QString> collecting; // "Collecting…" with two readings or fewer
    QString caption;
};

struct FileRow {
    std::string path;
    int count = 0;
    Instant last;
    bool operator==(const FileRow&) const = default;
};

struct FilesPanelViewModel {
    std::optional<QString> note;             // the number of changed files
    std::optional<QString> empty;            // "None yet."
    std::vector<FileRow> rows;               // the first twelve, newest first
    QString countText(const FileRow&) const; // "1 edit", "4 edits"
};

namespace SessionPanels {

constexpr size_t shownFiles = 12;

StartedPanelViewModel started(const SessionInfo& info, const std::vector<TrackedResource>& resources);
// Whether the token history behind `agg` has been read to its end: figures shown while it is
// still being read may lack a session's, which is then not known to have none.
bool historyRead(const std::optional<Aggregate>& agg);
// `row` is the session's usage row, from a history read already when `historyRead` (until
// then the panel says it is reading, never that there is none); `claudeAgg` gives the
// models' colours.
TokensPanelViewModel tokens(const std::optional<RankedRow>& row, bool historyRead,
                            const std::optional<Aggregate>& claudeAgg, const QString& writer);
ResourcesPanelViewModel resources(const std::vector<Sample>& samples, int activeCores);
FilesPanelViewModel files(const std::vector<ToolEvent>& events);

// A port text as a number for ordering: an optional sign and ASCII digits, else 0.
int64_t portNumber(const std::string& port);
// The first session row of `agg` with this id.
std::optional<RankedRow> tokenRow(const std::optional<Aggregate>& agg, const std::string& sessionId);
// The memory text of the detail figures: bytes above 0, else "–".
QString memoryFigure(std::optional<int64_t> bytes);

} // namespace SessionPanels
