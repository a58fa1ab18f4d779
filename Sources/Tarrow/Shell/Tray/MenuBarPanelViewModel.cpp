/*
 * Turns plain model values into the texts, colours and fractions the panel shows, without touching
 * a widget or the model. The build function takes the figures and budgets straight from its inputs
 * and leaves the session rows, resource rows and commands to helpers that apply the limits and the
 * order. Leftovers are used twice: their ids are kept for the stop command, and their number
 * decides whether that command is listed. When a stop is asked for, the ids are matched against a
 * newer snapshot by the last rule here.
 */
#include "Shell/Tray/MenuBarPanelViewModel.h"

#include "Kit/Fmt.h"
#include "Kit/UsageLevelColors.h"
#include "Model/DemoRefusal.h"
#include "Model/Updater.h"
#include "Shell/MainWindow/CommandsViewModel.h"

#include "Hooks/ToolEvent.h"
#include "Usage/UsageText.h"

#include <algorithm>
#include <cmath>

using Theme::Token;

namespace {

// Shared by working and waiting sessions together, not five of either.
constexpr size_t nowLimit = 5;
constexpr size_t ownedLimit = 4;

QString fromStd(const std::string& value) { return QString::fromStdString(value); }

// Idle and background sessions leave the switch and share the idle colour.
Theme::Paint stateColor(SessionInfo::State state) {
    switch (state) {
    case SessionInfo::State::working: return Token::working;
    case SessionInfo::State::waiting: return Token::waiting;
    case SessionInfo::State::idle:
    case SessionInfo::State::background: break;
    }
    return Token::idle;
}

// Waiting is tested first, so a waiting session shows how long it has been quiet even when it has
// a last event. Otherwise the last event gives "tool · summary", and a session without one just
// says "Working".
QString statusLine(const SessionInfo& session) {
    if (session.state == SessionInfo::State::waiting)
        return QStringLiteral("Waiting for you · ") + Fmt::duration(session.quietFor);
    if (!session.lastEvent) return QStringLiteral("Working");
    return fromStd(ToolEvent::prettyTool(session.lastEvent->tool)) + QStringLiteral(" · ") +
           fromStd(session.lastEvent->summary);
}

// Working sessions go first and waiting ones take what room is left: with 4 working and 3 waiting,
// the list has the 4 and the first waiting one.
std::vector<PanelSessionRow> nowRows(const MenuBarPanelViewModel::Inputs& in) {
    std::vector<PanelSessionRow> rows;
    for (const auto* list : {&in.working, &in.waiting})
        for (const SessionInfo& session : *list) {
            if (rows.size() == nowLimit) return rows;
            rows.push_back({session.id(), fromStd(session.title), stateColor(session.state), statusLine(session),
                            in.codexEnabled ? std::optional(session.assistant) : std::nullopt});
        }
    return rows;
}

// Takes its own copy because it sorts it, largest memory first. Unknown memory counts as 0 and so
// sinks to the end; the stable sort keeps equal ones in their given order, so rows do not swap
// places between redraws without cause.
std::vector<PanelResourceRow> ownedRows(std::vector<TrackedResource> started) {
    const auto memory = [](const TrackedResource& r) { return r.resource.memory.value_or(0); };
    std::stable_sort(started.begin(), started.end(),
                     [&](const TrackedResource& a, const TrackedResource& b) { return memory(a) > memory(b); });
    std::vector<PanelResourceRow> rows;
    if (started.empty()) return rows;
    // After the sort the first resource is the largest, and its bar is full: 800 and 200 give 1.0
    // and 0.25. The floor of 1 avoids dividing by zero when no memory is known or it is 0.
    const double scale =
        std::max(started.front().resource.memory ? static_cast<double>(memory(started.front())) : 1.0, 1.0);
    for (size_t i = 0; i < std::min(started.size(), ownedLimit); ++i) {
        const TrackedResource& r = started[i];
        Theme::Paint color = r.resource.kind == Resource::Kind::vm ? Token::vm : Token::container;
        // Being left over outranks the kind, so a leftover virtual machine has the leftover
        // colour.
        if (r.isLeftover) color = Token::leftover;
        rows.push_back({r.id(), fromStd(r.resource.name), static_cast<double>(memory(r)) / scale, color,
                        Fmt::memory(r.resource.memory)});
    }
    return rows;
}

// The order here is the order on the panel. Stopping is listed only when there is something to
// stop.
std::vector<PanelCommand> commandList(const MenuBarPanelViewModel::Inputs& in, size_t leftovers) {
    const MenuViewModel menu = MenuViewModel::build({in.isPaused, in.sidePanelEnabled});
    // Shortcuts are looked up in the window menu's own commands, so the panel's hints follow the
    // menu; a command the menu lacks gets an empty hint.
    const auto hint = [&](MenuCommand::Id id) {
        for (const MenuCommand& command : menu.commands)
            if (command.id == id) return command.shortcut.toString(QKeySequence::NativeText);
        return QString();
    };
    using Id = PanelCommand::Id;
    std::vector<PanelCommand> list{{Id::open, QStringLiteral("Open Tarrow?"), hint(MenuCommand::Id::open)}};
    if (leftovers > 0) list.push_back({Id::stopLeftovers, QStringLiteral("Stop what’s left running…"), {}});
    // The demo's made-up data never updates: as in the window's menu and toolbar, nothing to pause.
    list.push_back({Id::pause,
                    in.isPaused ? QStringLiteral("Resume live updates") : QStringLiteral("Pause live updates"),
                    hint(MenuCommand::Id::pause), !in.demo});
    // Left out inside the side panel itself.
    if (!in.inDock)
        list.push_back({Id::sidePanel,
                        in.sidePanelEnabled ? QStringLiteral("Hide side panel") : QStringLiteral("Show side panel"),
                        hint(MenuCommand::Id::sidePanel)});
    list.push_back({Id::settings, QStringLiteral("Settings…"), hint(MenuCommand::Id::settings)});
    const std::string_view noChecks = in.demo ? DemoRefusal::noUpdateChecks : Updater::noChecks;
    // An unset version means no update row. With checks off, the row is disabled and gives the
    // reason, even if a version is on offer. Otherwise an empty version reads "Check for
    // Updates…", and "2.1" reads "Install Update 2.1…".
    if (in.updateVersion && !in.checksForUpdates)
        list.push_back({Id::update, QString::fromUtf8(noChecks.data(), qsizetype(noChecks.size())), {}, false});
    else if (in.updateVersion)
        list.push_back({Id::update,
                        in.updateVersion->isEmpty() ? QStringLiteral("Check for Updates…")
                                                    : QStringLiteral("Install Update %1…").arg(*in.updateVersion),
                        {}});
    list.push_back({Id::quit, QStringLiteral("Quit"), hint(MenuCommand::Id::quit)});
    return list;
}

} // namespace

// The fraction is not limited here: 45 percent gives 0.45, and an overrun budget of 120 percent
// gives 1.2.
BudgetLineViewModel BudgetLineViewModel::build(const QString& title, double pct, const UsageSettings& settings) {
    return {title, pct, pct / 100, PanelRules::usageColor(pct, settings), fromStd(PlanMath::pct(std::optional(pct)))};
}

MenuBarPanelViewModel MenuBarPanelViewModel::build(const Inputs& in) {
    const ActivitySnapshot& snapshot = in.snapshot ? *in.snapshot : ActivitySnapshot::empty();
    MenuBarPanelViewModel vm;
    vm.counts =
        (in.open.size() == 1 ? QStringLiteral("%1 session") : QStringLiteral("%1 sessions")).arg(in.open.size()) +
        QStringLiteral(" · %1 working · %2 waiting for you").arg(in.working.size()).arg(in.waiting.size());

    // No plan, or a plan without a week, leaves the percentage unset; the figure is still listed,
    // without a colour.
    const PlanWindow* week = in.plan ? in.plan->week() : nullptr;
    const std::optional<double> weekPct = week ? std::optional(week->percentUsed) : std::nullopt;
    // At least 1, so an unreported core count cannot divide by zero. A total of 400 over 8 cores
    // gives 50.
    const int cores = std::max(in.activeCores, 1);
    vm.figures = {
        {QStringLiteral("Memory"), Fmt::memory(snapshot.totalMemory()), std::nullopt},
        {QStringLiteral("CPU"), Fmt::cpu(snapshot.totalCoreCpu() / cores), std::nullopt},
        {in.codexEnabled ? QStringLiteral("Claude week") : QStringLiteral("Week used"), fromStd(PlanMath::pct(weekPct)),
         PanelRules::weekColor(weekPct, in.usageSettings)},
    };
    if (in.codexEnabled)
        vm.figures.push_back({QStringLiteral("Codex week"), fromStd(PlanMath::pct(in.codexWeek)),
                              PanelRules::weekColor(in.codexWeek, in.usageSettings)});

    if (in.claudeToday)
        vm.budgets.push_back(BudgetLineViewModel::build(
            in.codexEnabled ? QStringLiteral("Claude today") : QStringLiteral("Today’s budget"),
            in.claudeToday->pctOfBudget, in.usageSettings));
    // Needs both Codex on and a value for today; with neither budget known the list stays empty.
    if (in.codexEnabled && in.codexToday)
        vm.budgets.push_back(
            BudgetLineViewModel::build(QStringLiteral("Codex today"), in.codexToday->pctOfBudget, in.usageSettings));

    vm.now = nowRows(in);
    vm.ownedTitle = in.codexEnabled ? QStringLiteral("Owned by your AI agents") : QStringLiteral("Claude owned");
    vm.owned = ownedRows(snapshot.started());
    const std::vector<TrackedResource> leftovers = snapshot.leftovers();
    // Taken from all leftovers in the snapshot, not just the four resource rows shown, so the stop
    // command can cover more than the list displays.
    for (const TrackedResource& r : leftovers) vm.leftoverIds.push_back(fromStd(r.id()));
    vm.commands = commandList(in, leftovers.size());
    return vm;
}

namespace PanelRules {

// Gives a colour even for an unknown percentage, whichever the settings' level leads to, whereas
// the week's rule below gives none.
Theme::Paint usageColor(std::optional<double> pct, const UsageSettings& settings) {
    return Theme::usage(settings.level(pct));
}

// Red is tested before amber, and both limits are inclusive: with amber at 70 and red at 90, 90 is
// red, 89 is amber and 69 has no colour of its own.
std::optional<Theme::Paint> weekColor(std::optional<double> pct, const UsageSettings& settings) {
    if (!pct || std::isnan(*pct)) return std::nullopt;
    if (*pct >= settings.red) return Theme::Paint(Token::red);
    if (*pct >= settings.amber) return Theme::Paint(Token::amber);
    return std::nullopt;
}

QString stopTitle(size_t count) {
    return count == 1 ? QStringLiteral("Stop %1 item left running?").arg(count)
                      : QStringLiteral("Stop %1 items left running?").arg(count);
}

// Keeps only what was on show and is still left over now, in the current snapshot's order. If the
// panel showed a and b and the snapshot now has b and c, only b is returned: a has gone, and the
// user was not shown c.
std::vector<TrackedResource> stillLeftOver(const QStringList& ids, const ActivitySnapshot& current) {
    std::vector<TrackedResource> still;
    for (const TrackedResource& r : current.leftovers())
        if (ids.contains(fromStd(r.id()))) still.push_back(r);
    return still;
}

} // namespace PanelRules
