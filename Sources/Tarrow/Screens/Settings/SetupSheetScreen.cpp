#include "Screens/Settings/SetupSheetScreen.h"

#include "Screens/Settings/SetupSheetView.h"

#include "Kit/ModelFollower.h"

#include "Model/AppModel.h"

#include <memory>

namespace {

// What belongs to one showing of the sheet.
struct Showing {
    bool backup = true;
    bool showChange = true;
    std::optional<QString> hookError;
    bool addingHook = false;
    std::optional<AppModel::SetupOutcome> pluginResult;
    bool installingPlugin = false;
};

SetupSheetViewModel::Inputs inputs(const AppModel& model, const Showing& showing) {
    const ClaudePaths& paths = model.paths();
    const auto shortPath = [&](const std::string& path) {
        return QString::fromStdString(Folder::shortPath(path, paths.home));
    };
    SetupSheetViewModel::Inputs in;
    in.hookInstalled = model.hookInstalled();
    in.connectorInstalled = model.connectorInstalled();
    in.carriesHook = model.hookSource().has_value();
    in.carriesPlugin = model.connectorSource().has_value();
    in.settingsFile = shortPath(paths.settingsFile());
    in.claudeFolder = shortPath(paths.configDir);
    in.supportFolder = shortPath(paths.supportDir);
    // Made from the paths alone, so at hand from the first drawing, which lays the box out.
    in.preview = QString::fromStdString(HookInstaller::preview(paths));
    if (const auto& settings = model.hookSettings()) {
        in.settings = settings->check;
        if (in.settings->linkTarget) in.settings->linkTarget = shortPath(*in.settings->linkTarget).toStdString();
    }
    in.backup = showing.backup;
    in.showChange = showing.showChange;
    in.hookError = showing.hookError;
    in.addingHook = showing.addingHook;
    in.pluginResult = showing.pluginResult;
    in.installingPlugin = showing.installingPlugin;
    return in;
}

} // namespace

SetupSheetView* setupSheet(AppModel& model, QWidget* parent) {
    auto showing = std::make_shared<Showing>();
    // Set once the view exists; the actions run only after that.
    auto refresh = std::make_shared<std::function<void()>>();
    SetupSheetView::Actions actions;
    actions.addHook = [&model, showing, refresh] {
        showing->addingHook = true;
        showing->hookError.reset();
        (*refresh)();
        model.installHook(showing->backup);
    };
    actions.installPlugin = [&model, showing, refresh] {
        showing->installingPlugin = true;
        (*refresh)();
        model.installConnector();
    };
    actions.chooseBackup = [showing](bool on) { showing->backup = on; };
    actions.showChange = [showing, refresh](bool shown) {
        showing->showChange = shown;
        (*refresh)();
    };
    actions.dismiss = [&model] { model.setSetupDismissed(true); };
    auto* sheet = new SetupSheetView(std::move(actions), parent);
    *refresh = [&model, showing, sheet] {
        sheet->apply(SetupSheetViewModel::build(inputs(model, *showing), model.now()));
    };
    // The hook's and the plug-in's outcomes end this showing's actions; one of another sheet's
    // action is not this sheet's to show.
    QObject::connect(&model, &AppModel::hookOutcomeChanged, sheet, [&model, showing] {
        const std::optional<AppModel::SetupOutcome>& outcome = model.hookOutcome();
        if (!showing->addingHook || !outcome || outcome->action != AppModel::SetupAction::addHook) return;
        showing->addingHook = false;
        if (!outcome->ok) showing->hookError = QString::fromStdString(outcome->message);
        else model.setLastMessage(SetupSheetTexts::hookAdded().toStdString());
    });
    QObject::connect(&model, &AppModel::pluginOutcomeChanged, sheet, [&model, showing] {
        const std::optional<AppModel::SetupOutcome>& outcome = model.pluginOutcome();
        if (!showing->installingPlugin || !outcome || outcome->action != AppModel::SetupAction::installPlugin) return;
        showing->pluginResult = *outcome;
        showing->installingPlugin = false;
    });
    // The settings file may have changed since the model last read it; read it again now that
    // the sheet tells of it (the model reads it after each setup action too).
    model.checkHookSettings();
    follow(model, sheet,
           {&AppModel::hookInstalledChanged, &AppModel::connectorInstalledChanged, &AppModel::hookSettingsChanged,
            &AppModel::hookOutcomeChanged, &AppModel::pluginOutcomeChanged},
           [refresh] { (*refresh)(); });
    return sheet;
}
