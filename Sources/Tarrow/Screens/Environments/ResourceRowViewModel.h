#pragma once
// The lines of the "VMs & containers" tables: one resource (a virtual machine, container, dev
// container or process) with its measurements, who started it and how sure that link is, its
// stop or suspend button and its context menu; and the "Started by" cell that the volume rows
// share. Pure: every text and enabled state is chosen here.

#include "Kit/ColumnFit.h"
#include "Kit/CpuFigure.h"
#include "Kit/PillStyles.h"

#include "Model/ModelTypes.h"

#include "Activity/ActivityModel.h"
#include "Support/Instant.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The column grid shared by the header, the resource rows and the container group rows. After
// the name: the kind, memory, CPU, running time, "Started by" and the button. When the name gets
// too little room, "Started by" gives way first, then the kind, then the button's margin; on a
// wide window the kind and "Started by" (with the session's name) grow first.
namespace ResourceColumns {
inline const ColumnFit::Grid grid{
    12, 160, {{190, 110, 1, false, 280}, {76, 76}, {82, 82}, {76, 76}, {220, 130, 0, false, 460}, {96, 72, 2}}, 340};
constexpr int nameLeast = 80;
} // namespace ResourceColumns

// What the rows ask of the model about sessions, and about the dev-container hook changes
// under way or just made.
struct SessionLookup {
    bool codexEnabled = false;
    std::function<bool(const std::string& sessionId)> isCodex;
    std::function<std::optional<std::string>(const std::string& sessionId)> sessionName;
    std::optional<int32_t> dockerVMPID;
    int activeCores = 1;
    std::map<std::string, ContainerHookChange> hookChanges; // by project folder
};

// The session a resource or volume is tied to, and how sure that is.
struct WhoCellViewModel {
    std::optional<BadgeStyle> assistant; // while Codex is on, for a linked cell
    PillStyle pill;
    std::optional<std::string> sessionId; // the session button's target; none: no button
    QString sessionText;                  // "Used by Fix the login test", "Session 6f1c1000"
    QString sessionHelp;                  // the command in curly quotes, or empty
    bool operator==(const WhoCellViewModel&) const = default;
};

// A dev container's second line.
struct DevHookLineViewModel {
    enum class Kind { cannotReport, reporting, offer, changing };
    Kind kind = Kind::cannotReport;
    // "Can’t report sessions", "Reporting sessions", "Report sessions…"; while a change runs
    // "Adding the hook…" or "Removing the hook…"
    QString text;
    QString help;
    std::optional<std::string> folder;     // where an offered hook goes
    std::optional<std::string> realFolder; // the folder's real path when the scan first saw it
    // After a change that failed, shown in place of a text (beside the offer): "Couldn’t add the
    // hook" or "Couldn’t remove the hook", its help the failure's sentence.
    QString failure;
    QString failureHelp;
    bool operator==(const DevHookLineViewModel&) const = default;
};

struct ResourceRowViewModel {
    TrackedResource item; // what the stop request and the menu act on
    int indent = 0;
    QString name;
    bool semibold = true;
    std::optional<DevHookLineViewModel> devHook;
    std::optional<QString> ports; // "port 8080, 5432"
    std::optional<QString> tag;   // "Docker", "Apple", "Dev Containers", "DevPod"
    QString tagHelp;
    QString detail;
    QString memory;
    CpuFigure cpu;
    QString running;
    WhoCellViewModel who;
    QString button; // "Suspend" or "Stop"
    bool canStop = false;
    // The context menu: each entry only when set.
    std::optional<std::string> showSession;
    std::optional<QString> copyCommand;
    std::optional<std::string> stopReportingFolder;
    bool operator==(const ResourceRowViewModel&) const = default;
};

namespace ResourceRows {

inline const QString showSessionText = QStringLiteral("Show Session");
inline const QString copyCommandText = QStringLiteral("Copy Command");
inline const QString stopReportingText = QStringLiteral("Stop Reporting Sessions…");

// "Session " and the first 8 characters of the id, when the model knows no name.
QString sessionName(const std::string& sessionId, const SessionLookup& lookup);
WhoCellViewModel who(const std::optional<Attribution>& link, const SessionLookup& lookup);
std::optional<QString> runtimeTag(const Resource& resource);
QString runtimeTagHelp(const Resource& resource);
// The line of `dev`, as `change` (the one under way or just made in its folder, if any) leaves it.
DevHookLineViewModel devHookLine(const DevContainer& dev, const ContainerHookChange* change = nullptr);
// "This VM", "This dev container", "This container", "This process".
QString cpuTitle(const Resource& resource);
// The running time from `started` to `now`, or "–".
QString runningFor(const std::optional<Instant>& started, Instant now);
ResourceRowViewModel row(const TrackedResource& item, int indent, const SessionLookup& lookup, Instant now);

} // namespace ResourceRows
