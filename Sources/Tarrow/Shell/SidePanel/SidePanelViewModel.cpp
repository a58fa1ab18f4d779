/*
 * Turns counts, memory readings and plan percentages into plain values that the side panel's
 * widgets draw. The functions keep no state and touch no widget: SidePanelScreen gathers the
 * inputs and calls the builders again when the model changes. An absent reading stays an empty
 * optional all the way through, so it can be told from a real 0.
 */
#include "Shell/SidePanel/SidePanelViewModel.h"

#include "Kit/Fmt.h"
#include "Shell/Tray/MenuBarPanelViewModel.h"

#include "Usage/UsageText.h"

using Theme::Token;

namespace SidePanelRules {

// Radii go clockwise from the top left: the tab at the right edge gets {9, 0, 0, 9}, an open panel
// at the left edge {0, 14, 14, 0}.
Corners corners(SidePanelMode mode, SidePanelEdge edge) {
    const double r = mode == SidePanelMode::hidden ? 9 : 14;
    return edge == SidePanelEdge::right ? Corners{r, 0, 0, r} : Corners{0, r, r, 0};
}

QString chevron(SidePanelEdge edge, bool opening) {
    // True for opening at the right edge (false == false makes it true for closing at the left
    // edge too); the other two cases point right.
    const bool left = (edge == SidePanelEdge::right) == opening;
    return left ? QStringLiteral("chevron-left") : QStringLiteral("chevron-right");
}

} // namespace SidePanelRules

PinViewModel PinViewModel::build(bool pinned) {
    if (pinned)
        return {QStringLiteral("pin-fill"), 0, Token::accent,
                QStringLiteral("Pinned open: click to let it slide closed when you click elsewhere"),
                QStringLiteral("Unpin panel")};
    return {QStringLiteral("pin"), 45, Token::secondary, QStringLiteral("Pin open"), QStringLiteral("Pin panel open")};
}

// Only zero or not matters: 3 working, 0 waiting and 1 left running give two dots, in this fixed
// order.
SidePanelTabViewModel SidePanelTabViewModel::build(size_t working, size_t waiting, size_t leftovers) {
    SidePanelTabViewModel vm;
    if (working > 0) vm.dots.emplace_back(Token::working);
    if (waiting > 0) vm.dots.emplace_back(Token::waiting);
    if (leftovers > 0) vm.dots.emplace_back(Token::leftover);
    return vm;
}

SidePanelMinimalViewModel SidePanelMinimalViewModel::build(const Inputs& in) {
    const ActivitySnapshot& snapshot = in.snapshot ? *in.snapshot : ActivitySnapshot::empty();
    SidePanelMinimalViewModel vm;
    // These two chips stay even at 0, while the third comes and goes, so the column has two or
    // three chips.
    vm.chips = {{static_cast<int64_t>(in.working), Token::working, QStringLiteral("Working")},
                {static_cast<int64_t>(in.waiting), Token::waiting, QStringLiteral("Waiting for you")}};
    const size_t leftovers = snapshot.leftovers().size();
    if (leftovers > 0)
        vm.chips.push_back({static_cast<int64_t>(leftovers), Token::leftover, QStringLiteral("Left running")});

    const auto bytes = [](int64_t count) { return static_cast<double>(count); };
    SidePanelBarViewModel memory{.label = QStringLiteral("Mem"), .stacked = true};
    // Parts and total share one unit and the total is the machine's memory, not the parts' sum:
    // parts adding up to 4 GB on a 16 GB machine make a quarter of the bar.
    memory.parts = {
        {bytes(snapshot.sessionMemory()), Token::process},
        {bytes(snapshot.startedMemoryOf(Resource::Kind::vm)), Token::vm},
        {bytes(snapshot.startedMemoryOf(Resource::Kind::container)), Token::container},
        {bytes(snapshot.appMemory), Theme::Paint(Token::gray, 0.6)},
        {bytes(snapshot.startedMemoryOf(Resource::Kind::process)), Token::leftover},
    };
    memory.total = static_cast<double>(snapshot.machineMemory);
    vm.bars.push_back(memory);

    std::optional<double> week;
    if (in.plan)
        if (const PlanWindow* window = in.plan->week()) week = window->percentUsed;
    std::optional<double> day;
    if (in.today) day = in.today->pctOfBudget;
    const auto gauge = [&](const QString& label, std::optional<double> pct) {
        return SidePanelBarViewModel{
            .label = label, .pct = pct, .color = PanelRules::usageColor(pct, in.usageSettings)};
    };
    vm.bars.push_back(gauge(QStringLiteral("Week"), week));
    vm.bars.push_back(gauge(QStringLiteral("Day"), day));
    if (in.codexEnabled) vm.bars.push_back(gauge(QStringLiteral("Codex"), in.codexWeek));
    // Four bars have three gaps, 3 × 7 = 21, and three bars have two, 2 × 12 = 24, so the extra
    // bar does not widen the gaps' sum.
    vm.barSpacing = in.codexEnabled ? 7 : 12;

    vm.memory = Fmt::memory(snapshot.totalMemory());
    // Taken from the same `week` as the bar, so text and bar cannot disagree.
    vm.week = QString::fromStdString(PlanMath::pct(week));
    return vm;
}
