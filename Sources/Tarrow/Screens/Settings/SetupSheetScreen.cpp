#include "Screens/Settings/SetupSheetScreen.h"

#include "Screens/Settings/SetupSheetView.h"

#include "Model/AppModel.h"

namespace {

SetupSheetInputs setupStatus(const AppModel& model) {
    const ClaudePaths& paths = model.paths();
    const auto shortPath = [&](const std::string& path) {
        return QString::fromStdString(Folder::shortPath(path, paths.home));
    };
    SetupSheetInputs in;
    in.hookInstalled = model.hookInstalled();
    in.connectorInstalled = model.connectorInstalled();
    in.carriesHook = model.hookSource().has_value();
    in.carriesPlugin = model.connectorSource().has_value();
    in.preview = QString::fromStdString(HookInstaller::preview(paths));
    in.settingsFile = shortPath(paths.settingsFile());
    in.claudeFolder = shortPath(paths.configDir);
    in.supportFolder = shortPath(paths.supportDir);
    in.settings = HookInstaller::checkSettings(paths);
    if (in.settings.linkTarget) in.settings.linkTarget = shortPath(*in.settings.linkTarget).toStdString();
    return in;
}

} // namespace

SetupSheetView* setupSheet(AppModel& model, QWidget* parent) {
    SetupSheetView::Actions actions;
    actions.status = [&model] { return setupStatus(model); };
    actions.addHook = [&model](bool backup) -> std::optional<QString> {
        // Copies a file and rewrites Claude Code's settings: quick, so on this thread.
        const std::optional<std::string> failure = model.installHook(backup);
        if (failure) return QString::fromStdString(*failure);
        model.setLastMessage(SetupSheetTexts::hookAdded().toStdString());
        return std::nullopt;
    };
    actions.installPlugin = [&model](std::function<void(AppModel::SetupOutcome)> done) {
        model.installConnector(std::move(done));
    };
    actions.dismiss = [&model] { model.setSetupDismissed(true); };
    auto* sheet = new SetupSheetView(std::move(actions), parent);
    // At once rather than once per burst: the sheet's own buttons change these, and it shows
    // their outcome as soon as they return.
    for (auto changed : {&AppModel::hookInstalledChanged, &AppModel::connectorInstalledChanged})
        QObject::connect(&model, changed, sheet, &SetupSheetView::render);
    return sheet;
}
