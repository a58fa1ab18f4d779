#pragma once
// What the tray panel shows: the session counts, the figures row, today's budget lines, the
// sessions at work or waiting, the biggest things the sessions started, and the commands with
// the key hints of the menu items that carry them. Built from plain inputs, so every rule is
// tested without widgets.

#include "Kit/Theme.h"

#include "Activity/ActivityModel.h"
#include "Usage/Plan.h"
#include "Usage/PlanBudget.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

struct MenuStatViewModel {
    QString label;
    QString value;
    std::optional<Theme::Paint> color; // none: the palette's text colour
    bool operator==(const MenuStatViewModel&) const = default;
};

struct BudgetLineViewModel {
    QString title;
    double pct = 0;
    double fraction = 0; // of the bar; the bar clamps it
    Theme::Paint color = Theme::Token::accent;
    QString text;
    bool operator==(const BudgetLineViewModel&) const = default;

    static BudgetLineViewModel build(const QString& title, double pct, const UsageSettings& settings);
};

struct PanelSessionRow {
    std::string id;
    QString title;
    Theme::Paint dot = Theme::Token::idle;
    QString status;
    std::optional<Assistant> badge; // only while Codex is on
    bool operator==(const PanelSessionRow&) const = default;
};

struct PanelResourceRow {
    std::string id;
    QString name;
    double fraction = 0;
    Theme::Paint color = Theme::Token::container;
    QString memory;
    bool operator==(const PanelResourceRow&) const = default;
};

struct PanelCommand {
    enum class Id { open, stopLeftovers, pause, sidePanel, settings, update, quit };
    Id id = Id::open;
    QString title;
    QString hint; // the key of the menu item that carries the same command; empty: none
    bool enabled = true;
    bool operator==(const PanelCommand&) const = default;
};

struct MenuBarPanelViewModel {
    struct Inputs {
        const ActivitySnapshot* snapshot = nullptr; // none: the empty snapshot
        // The model's session lists: all open ones (Codex's only while it is on), and of
        // those the working and the waiting ones, in the model's order.
        std::vector<SessionInfo> open, working, waiting;
        bool codexEnabled = false;
        bool isPaused = false;
        bool sidePanelEnabled = false;
        bool inDock = false;
        UsageSettings usageSettings;
        std::optional<Plan> plan;
        std::optional<double> codexWeek;
        std::optional<PlanMath::Today> claudeToday;
        std::optional<PlanMath::Today> codexToday;
        int activeCores = 1;
        // The updater's state: none when the app has no updater; else the version on offer,
        // empty when none is known.
        std::optional<QString> updateVersion;
        bool checksForUpdates = true; // false: the update row says the build doesn't check
        bool demo = false;            // the demo: it never checks, and has nothing to pause
    };

    QString counts; // "2 sessions · 1 working · 1 waiting for you"
    std::vector<MenuStatViewModel> figures;
    std::vector<BudgetLineViewModel> budgets;
    std::vector<PanelSessionRow> now; // empty: no "Now" list
    QString ownedTitle;
    std::vector<PanelResourceRow> owned; // empty: no owned list
    // The leftovers the stop command names, checked against the table of the moment it runs.
    QStringList leftoverIds;
    std::vector<PanelCommand> commands;

    static MenuBarPanelViewModel build(const Inputs& inputs);
};

namespace PanelRules {

// The colour of a percentage's usage level under the thresholds: the accent without one.
Theme::Paint usageColor(std::optional<double> pct, const UsageSettings& settings);
// A week's percentage in the primary colour, amber or red by the thresholds.
std::optional<Theme::Paint> weekColor(std::optional<double> pct, const UsageSettings& settings);
// "Stop 1 item left running?", "Stop 3 items left running?".
QString stopTitle(size_t count);
// Of the ids the panel last showed, the leftovers that are still leftovers now, in the order
// the current snapshot lists them.
std::vector<TrackedResource> stillLeftOver(const QStringList& ids, const ActivitySnapshot& current);

} // namespace PanelRules
