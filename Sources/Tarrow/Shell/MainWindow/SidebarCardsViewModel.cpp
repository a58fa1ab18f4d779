/*
 * Turns plain values into the texts, colours and bar parts of the sidebar's cards. Each build
 * function depends on its arguments alone, and a memory figure of zero is shown as a dash instead
 * of an amount.
 */
#include "Shell/MainWindow/SidebarCardsViewModel.h"

#include "Kit/Fmt.h"

using Theme::Token;

namespace {

const QString enDash = QStringLiteral("\u2013");

} // namespace

UpdateCardViewModel UpdateCardViewModel::build(const std::optional<QString>& version) {
    // The default model has shown false, which hides the card.
    if (!version) return {};
    return {true, QStringLiteral("Update available"), QStringLiteral("Version %1 \u00b7 Install\u2026").arg(*version)};
}

MonitoringCardViewModel MonitoringCardViewModel::build(bool hookInstalled) {
    if (hookInstalled)
        return {Token::working, QStringLiteral("Full monitoring"), QStringLiteral("Hook on"),
                QStringLiteral("Every tool call is linked to its session.")};
    return {Token::waiting, QStringLiteral("Limited monitoring"), QStringLiteral("Set up\u2026"),
            QStringLiteral("Linked from chat histories only.")};
}

MemoryCardViewModel MemoryCardViewModel::build(const Inputs& in) {
    MemoryCardViewModel vm;
    vm.title = QStringLiteral("This computer");
    vm.memory = (in.machineMemory == 0 ? enDash : Fmt::bytes(static_cast<int64_t>(in.machineMemory))) +
                QStringLiteral(" memory");
    // Subtracted as doubles because unsigned integers would wrap round when the share exceeds the
    // machine's memory. With 16 and 20 the rest is -4, which the last part below raises to 0.
    const double rest = static_cast<double>(in.machineMemory) - static_cast<double>(in.totalMemory);
    vm.parts = {
        {static_cast<double>(in.claudeMemory), Token::process},
        {static_cast<double>(in.vmMemory), Token::vm},
        {static_cast<double>(in.containerMemory), Token::container},
        {rest > 0 ? rest : 0, Theme::Paint(Token::secondary, 0.15)},
    };
    // Here a negative total gives the dash as well, not only zero.
    vm.caption =
        QStringLiteral("Claude and what it started: ") + (in.totalMemory > 0 ? Fmt::bytes(in.totalMemory) : enDash);
    return vm;
}
