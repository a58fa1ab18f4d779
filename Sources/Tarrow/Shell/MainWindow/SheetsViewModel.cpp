/*
 * Pure functions that turn the models' flags and messages into what the main window shows. One
 * picks a sheet by fixed precedence, a second builds on that choice to stack another over it, and
 * the rest choose a toast or fill in a confirmation. No state is kept here, so a sheet stays
 * chosen until its flag is cleared.
 */
#include "Shell/MainWindow/SheetsViewModel.h"

#include "Support/ClaudePaths.h"

namespace Sheets {

// The order of the tests is the precedence: with showUpdate and checkRequested both set this gives
// update, and check once showUpdate is cleared.
std::optional<Sheet> next(const SheetInputs& in) {
    if (in.showSetup) return Sheet::setup;
    if (in.showCodexPrompt) return Sheet::codexPrompt;
    if (in.showSettings) return Sheet::settings;
    // An update waits while the settings are up.
    if (in.showUpdate) return Sheet::update;
    if (in.cleanupRequested) return Sheet::cleanup;
    if (in.checkRequested) return Sheet::check;
    return std::nullopt;
}

std::optional<Sheet> stacked(const SheetInputs& in) {
    // Asking next first keeps the update from stacking when setup or the Codex prompt hides the
    // settings.
    if (next(in) == Sheet::settings && in.showUpdate) return Sheet::update;
    return std::nullopt;
}

std::optional<ToastMessage> toast(const std::optional<ToastMessage>& appMessage,
                                  const std::optional<ToastMessage>& storageMessage) {
    return appMessage ? appMessage : storageMessage;
}

} // namespace Sheets

ConfirmationViewModel ConfirmationViewModel::stop(const QString& title, const QString& detail, const QString& button) {
    return {title, detail, button, true};
}

ConfirmationViewModel ConfirmationViewModel::containerHook(const QString& name, const QString& folder,
                                                           const QString& home, bool remove, const QString& preview) {
    // Removal returns early and uses neither folder, home nor preview.
    if (remove)
        return {QStringLiteral("Stop %1 reporting its sessions?").arg(name),
                QStringLiteral("Takes the hook out of %1\u2019s .claude/settings.local.json and removes "
                               ".claude/tarrow, with its log.")
                    .arg(name),
                QStringLiteral("Remove"), true};
    const QString shortFolder = QString::fromStdString(Folder::shortPath(folder.toStdString(), home.toStdString()));
    // Folder and preview are joined with + instead of arg, so a "%1" inside them stays literal
    // text.
    return {QStringLiteral("Report Claude sessions in %1?").arg(name),
            QStringLiteral("Adds to ") + shortFolder +
                QStringLiteral(", which the dev container shares with this computer:\n\n") + preview +
                QStringLiteral("\n\nClaude in the container runs it; on this computer it does nothing. Sessions "
                               "already running pick it up when they restart."),
            QStringLiteral("Add"), false};
}
