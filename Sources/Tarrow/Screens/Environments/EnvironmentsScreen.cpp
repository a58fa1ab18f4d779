#include "Screens/Environments/EnvironmentsScreen.h"

#include "Screens/Environments/EnvironmentsView.h"

#include "Kit/ModelFollower.h"

#include "Model/AppModel.h"

#include <QUuid>

namespace {

SessionLookup lookup(const AppModel& model) {
    SessionLookup lookup;
    lookup.codexEnabled = model.codexEnabled();
    lookup.isCodex = [&model](const std::string& id) { return model.isCodex(id); };
    lookup.sessionName = [&model](const std::string& id) { return model.sessionName(id); };
    lookup.dockerVMPID = model.dockerVMPID();
    lookup.activeCores = model.machine().processorCount;
    return lookup;
}

} // namespace

EnvironmentsView* environmentsScreen(AppModel& model, QWidget* parent) {
    EnvironmentsView::Actions actions;
    actions.chooseFilter = [&model](EnvFilter filter) { model.setEnvFilter(filter); };
    actions.openSetup = [&model] { model.setShowSetup(true); };
    actions.rows.stop = [&model](const std::vector<TrackedResource>& items, const std::optional<QString>& title) {
        model.requestStop(items, title ? std::optional(title->toStdString()) : std::nullopt);
    };
    actions.rows.showSession = [&model](const std::string& id) { model.show(id); };
    actions.rows.containerHook = [&model](const std::string& folder, const std::string& name, bool remove) {
        model.setContainerHookRequest(ContainerHookRequest{QUuid::createUuid(), folder, name, remove});
    };
    actions.rows.coreLoads = model.coreLoads();
    auto* view = new EnvironmentsView(std::move(actions), parent);
    auto refresh = [&model, view] {
        const ActivitySnapshot& activity = model.activity();
        const std::vector<TrackedResource> leftovers = activity.leftovers();
        EnvironmentsPage::Inputs in;
        in.filter = model.envFilter();
        in.resources = activity.resources;
        in.leftovers = leftovers;
        if (model.environments()) in.providers = std::span<const Provider>(model.environments()->providers);
        in.hookInstalled = model.hookInstalled();
        in.lookup = lookup(model);
        in.collapsed = view->collapsed();
        in.leftoversExpanded = view->leftoversExpanded();
        view->apply(EnvironmentsPage::build(in, model.now()));
    };
    view->onStateChanged = refresh;
    follow(model, view,
           {&AppModel::activityChanged, &AppModel::environmentsChanged, &AppModel::envFilterChanged,
            &AppModel::hookInstalledChanged, &AppModel::codexBetaChanged, &AppModel::codexAvailableChanged,
            &AppModel::codexSessionsChanged, &AppModel::codexTitlesChanged, &AppModel::sessionRecordsChanged},
           refresh);
    return view;
}
