#pragma once
// The rows of the Activity screen's session table: one main line per open session and, while
// a session is unfolded, one line per resource it started or used, one per heavier child
// process and a line counting the small ones. Every line has a stable id, so a list over
// them keeps its selection and scroll position across refreshes.

#include "Kit/CpuFigure.h"
#include "Kit/PillStyles.h"
#include "Kit/Theme.h"
#include "Kit/SessionStop.h"

#include "Activity/ActivityModel.h"
#include "Support/Instant.h"

#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A memory figure with a bar of it against the largest amount the table expects.
struct MemoryCellViewModel {
    double fraction = 0; // not clamped: the bar clamps what it draws
    QString text;        // "1.2 GB", "–"
    Theme::Paint color = Theme::Token::process;
    bool operator==(const MemoryCellViewModel&) const = default;
};

struct SessionLine {
    std::string sessionId;
    bool expanded = false;
    bool canUnfold = false;
    QString toggleName; // "Show what … started" / "Hide what … started"
    QString title;
    std::optional<BadgeStyle> assistant;
    QString subtitle;
    QString tool;                 // the last call's tool, empty with no call
    QString summary;              // its summary, or "–" with no call
    std::optional<QString> since; // "Running · 12 s", "just now", "3 min ago"
    CpuFigure cpu;
    MemoryCellViewModel memory;
    PillStyle state;
    QString openText; // "Open the Claude App" or "Show Folder in File Manager"
    std::optional<SessionStopOffer> stop;
    bool operator==(const SessionLine&) const = default;
};

struct ResourceLine {
    std::string resourceId;
    BadgeStyle badge;
    QString name;
    QString detail;
    PillStyle link;
    QString linkNote; // "started it", "used it"
    CpuFigure cpu;    // its popover is titled "This VM", "This dev container", "This container" or "This process"
    MemoryCellViewModel memory;
    QString button; // "Suspend", "Stop"
    bool canStop = false;
    TrackedResource item; // what the button asks the model to stop
    bool operator==(const ResourceLine&) const = default;
};

struct ProcessLine {
    int32_t pid = 0;
    BadgeStyle badge;
    QString name;    // "MCP server · node", "node"
    QString command; // cut in the middle when drawn
    QString note;    // "Child process · pid 4242"
    CpuFigure cpu;
    MemoryCellViewModel memory;
    TrackedResource stop; // what the Stop button asks the model to stop
    bool operator==(const ProcessLine&) const = default;
};

struct SmallProcessesLine {
    QString text; // "4 small processes: shells and helpers"
    bool operator==(const SmallProcessesLine&) const = default;
};

struct TableLine {
    QString id; // session id; the tree's lines add "/r:" and a resource id, "/p:" and a pid, or "/small"
    std::variant<SessionLine, ResourceLine, ProcessLine, SmallProcessesLine> content;
    bool operator==(const TableLine&) const = default;
};
Q_DECLARE_METATYPE(TableLine)

namespace SessionRows {

constexpr double largestMemory = 8e9; // the bytes at which a memory bar is full

struct Inputs {
    bool codexEnabled = false;
    std::optional<int32_t> dockerVMPID;
    int activeCores = 1;
    Instant now;
    ProcessNames names; // the snapshot's
};

// The children worth a line of their own (over 20,000,000 bytes or over 1 % of one core),
// largest memory first, ties in their order.
std::vector<ProcessEntry> notableChildren(const std::vector<ProcessEntry>& children);

// The main line of a session, then, while it is expanded and has something to show, its tree.
// `listed` are the sessions of the table, which tell who shares the session's process.
std::vector<TableLine> lines(const SessionInfo& info, const std::vector<TrackedResource>& resources, bool expanded,
                             const std::vector<SessionInfo>& listed, const Inputs& inputs);

} // namespace SessionRows
