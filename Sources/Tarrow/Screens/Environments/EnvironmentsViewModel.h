#pragma once
// The "VMs & containers" page: the filter and its picker, the products found on this computer,
// the legend, what closed sessions left running, the tables of virtual machines, dev
// containers, containers (grouped by compose project) and background processes, and the hint
// to add the hook. Pure: the widget only lays this out.

#include "Screens/Environments/ResourceRowViewModel.h"

#include "Kit/PillStyles.h"

#include "Model/ModelTypes.h"

#include "Activity/ActivityModel.h"
#include "Environments/Environments.h"
#include "Support/Instant.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace EnvFilters {

// "Everything", "Claude owned", "Codex owned", "Left running", "Volumes".
QString title(EnvFilter filter);
// The filters the picker offers, in order; `codex` only while Codex is on.
std::vector<EnvFilter> shown(bool codex);
// The filter of a raw value ("everything", "claude", …); none for any other text.
std::optional<EnvFilter> fromRaw(std::string_view raw);

} // namespace EnvFilters

struct ProviderChipViewModel {
    QString name;
    QString text; // "Docker · 3 running", "Podman · not running"
    bool running = false;
    QString help; // the provider's note, or empty
    bool operator==(const ProviderChipViewModel&) const = default;
};

struct ProviderChipsViewModel {
    std::vector<ProviderChipViewModel> chips;
    std::optional<QString> closing; // "Checking…", or "Also checked: …. Not installed"
    bool closingOutlined = false;
    QString closingHelp; // the tools looked for and not found
    bool operator==(const ProviderChipsViewModel&) const = default;
};

struct LeftoversViewModel {
    QString title;  // "Left running: web", "Left running: 3 items"
    QString detail; // "Started by 2 sessions that have since closed. They use 1.5 GB of memory."
    QString toggle; // "Show all" or "Hide"
    QString stopButton;
    QString stopTitle;
    std::vector<TrackedResource> items;
    std::vector<ResourceRowViewModel> rows; // while every item is listed
    // While folded: the first item's link, when it has one.
    std::optional<PillStyle> summaryPill;
    QString summary;
    bool operator==(const LeftoversViewModel&) const = default;
};

struct ResourceTableViewModel {
    QString title;
    QString empty;
    std::vector<ResourceRowViewModel> rows;
    bool operator==(const ResourceTableViewModel&) const = default;
};

struct ContainerGroupViewModel {
    QString key;
    bool folded = false;
    QString count; // "3 containers"
    QString memory;
    CpuFigure cpu;
    QString running;
    WhoCellViewModel who;
    QString stopTitle;
    std::vector<TrackedResource> items; // in the order they came
    bool operator==(const ContainerGroupViewModel&) const = default;
};

// A group's header or a container, keyed "g:" + group or "r:" + resource id.
struct ContainerLine {
    QString id;
    std::variant<ContainerGroupViewModel, ResourceRowViewModel> content;
    bool operator==(const ContainerLine&) const = default;
};

struct ContainerTableViewModel {
    std::optional<QString> note; // "3 running"
    std::vector<ContainerLine> lines;
    bool operator==(const ContainerTableViewModel&) const = default;
};

struct LegendEntry {
    PillStyle pill;
    QString text;
    bool operator==(const LegendEntry&) const = default;
};

struct EnvironmentsViewModel {
    QString subtitle;
    std::vector<EnvFilter> pickerFilters;
    QStringList pickerTitles;
    int pickerIndex = 0; // -1: the filter held is not offered
    int pickerWidth = 460;
    bool volumes = false; // the volume browser takes the page
    ProviderChipsViewModel chips;
    std::vector<LegendEntry> legend;
    std::optional<LeftoversViewModel> leftovers;
    std::optional<QString> emptyNote;
    std::optional<ResourceTableViewModel> vms;
    std::optional<ResourceTableViewModel> devContainers;
    std::optional<ContainerTableViewModel> containers;
    std::optional<ResourceTableViewModel> processes;
    bool hookHint = false;

    struct Inputs {
        EnvFilter filter = EnvFilter::everything;
        std::span<const TrackedResource> resources;
        std::span<const TrackedResource> leftovers;
        // The last environment scan's products; none before the first scan.
        std::optional<std::span<const Provider>> providers;
        bool hookInstalled = false;
        SessionLookup lookup;
        std::set<std::string> collapsed; // folded container groups
        bool leftoversExpanded = false;
    };
    static EnvironmentsViewModel build(const Inputs& in, Instant now);
    bool operator==(const EnvironmentsViewModel&) const = default;
};

namespace EnvironmentsPage {

inline const QString hookHintTitle = QStringLiteral("Links are from chat histories only");
inline const QString hookHintDetail =
    QStringLiteral("Add the hook to link everything to the session that started it, for certain.");

// The rows a filter keeps, in the snapshot's order.
std::vector<TrackedResource> filtered(std::span<const TrackedResource> resources, EnvFilter filter,
                                      const SessionLookup& lookup);

struct Split {
    std::vector<TrackedResource> vms, devContainers, containers, processes;
};
Split split(std::vector<TrackedResource> rows);

// Largest memory first, a missing figure counting as 0; stable.
void sortByMemory(std::vector<TrackedResource>& rows);
// Plain text order: code points after canonical composition, case-sensitive.
bool plainLess(const std::string& a, const std::string& b);

ProviderChipsViewModel chips(const std::optional<std::span<const Provider>>& providers);
std::vector<LegendEntry> legend(bool codexEnabled);
LeftoversViewModel leftovers(std::span<const TrackedResource> items, bool expanded, const SessionLookup& lookup,
                             Instant now);
ResourceTableViewModel resourceTable(QString title, QString empty, std::vector<TrackedResource> items,
                                     const SessionLookup& lookup, Instant now);
ContainerTableViewModel containerTable(const std::vector<TrackedResource>& items,
                                       const std::set<std::string>& collapsed, const SessionLookup& lookup,
                                       Instant now);

} // namespace EnvironmentsPage
