#pragma once
// What the side panel shows in each mode, built from plain inputs so every rule is tested
// without widgets: the shape that hugs its screen edge, the chevrons, the pin, the tab's
// dots and the narrow column's chips and bars.

#include "Kit/Theme.h"
#include "Model/ModelTypes.h"

#include "Activity/ActivityModel.h"
#include "Usage/Plan.h"
#include "Usage/PlanBudget.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace SidePanelRules {

// The corner radii of the panel, clockwise from the top left: rounded away from the screen
// edge (9 pt for the tab, 14 pt open), square against it.
struct Corners {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    bool operator==(const Corners&) const = default;
};
Corners corners(SidePanelMode mode, SidePanelEdge edge);

// The chevron's symbol: pointing into the screen when `opening`, towards the edge otherwise.
QString chevron(SidePanelEdge edge, bool opening);

} // namespace SidePanelRules

struct PinViewModel {
    QString symbol;
    double rotation = 0; // degrees clockwise
    Theme::Paint color = Theme::Token::secondary;
    QString tooltip;
    QString accessibleName;
    bool operator==(const PinViewModel&) const = default;

    static PinViewModel build(bool pinned);
};

// The tab's dots: working, waiting for the user, left running, each only when there is one.
struct SidePanelTabViewModel {
    std::vector<Theme::Paint> dots;
    bool operator==(const SidePanelTabViewModel&) const = default;

    static SidePanelTabViewModel build(size_t working, size_t waiting, size_t leftovers);
};

struct CountChipViewModel {
    int64_t count = 0;
    Theme::Paint color = Theme::Token::working;
    QString help;
    bool operator==(const CountChipViewModel&) const = default;
};

// An upright bar: a gauge of one percentage, or (with `parts`) a stack of parts of `total`.
struct SidePanelBarViewModel {
    QString label;
    std::optional<double> pct;
    Theme::Paint color = Theme::Token::accent;
    std::vector<std::pair<double, Theme::Paint>> parts;
    double total = 0;
    bool stacked = false;
    bool operator==(const SidePanelBarViewModel&) const = default;
};

struct SidePanelMinimalViewModel {
    struct Inputs {
        const ActivitySnapshot* snapshot = nullptr; // none: the empty snapshot
        size_t working = 0, waiting = 0;
        bool codexEnabled = false;
        UsageSettings usageSettings;
        std::optional<Plan> plan;
        std::optional<PlanMath::Today> today;
        std::optional<double> codexWeek;
    };

    std::vector<CountChipViewModel> chips;
    std::vector<SidePanelBarViewModel> bars;
    int barSpacing = 12;
    QString memory; // Claude's total memory, "–" before anything was measured
    QString week;   // the week's percentage, "–" without one

    static SidePanelMinimalViewModel build(const Inputs& inputs);
};
