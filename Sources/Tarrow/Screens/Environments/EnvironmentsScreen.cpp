/*
 * Connects the environments page and the volume browser to the application's model. Each builder
 * turns the widget's actions into model calls, then defines a refresh that collects inputs from
 * the model and from the view's own state, builds a view model and applies it. Model signals and
 * the view's onStateChanged both lead to that refresh, so there is one path to the screen. The
 * page creates the volume browser through an action. The model is captured by reference throughout
 * and must outlive both widgets.
 */
#include "Screens/Environments/EnvironmentsScreen.h"

#include "Screens/Environments/EnvironmentsView.h"
#include "Screens/Environments/VolumesView.h"

#include "Kit/ModelFollower.h"
#include "Kit/Widgets/MessageWidth.h"

#include "Model/AppModel.h"

#include <QMessageBox>
#include <QPushButton>
#include <QUuid>

namespace {

// The two functions ask the model when they are called, while the other fields are values read
// now. Each refresh therefore makes a new lookup instead of keeping one.
SessionLookup lookup(const AppModel& model) {
    SessionLookup lookup;
    lookup.codexEnabled = model.codexEnabled();
    lookup.isCodex = [&model](const std::string& id) { return model.isCodex(id); };
    lookup.sessionName = [&model](const std::string& id) { return model.sessionName(id); };
    lookup.dockerVMPID = model.dockerVMPID();
    lookup.activeCores = model.machine().processorCount;
    lookup.hookChanges = model.containerHookChanges();
    return lookup;
}

// Has `ask` follow every value `lookup` reads to tell of a session (whether Codex is on, its
// name, whether it is Codex's) and of the dev-container hook changes, so a session cell shows a
// new title, and a dev container's row a change, at once and not only with the screen's next
// scan. The Docker VM's process, which `lookup` reads from the environment
// scan, shows only on the VMs & containers page, which follows the scan itself.
void followLookup(AppModel& model, const RefreshAsk& ask) {
    askOn(model,
          {&AppModel::codexEnabledChanged, &AppModel::activityChanged, &AppModel::sessionRecordsChanged,
           &AppModel::codexTitlesChanged, &AppModel::codexSessionsChanged, &AppModel::containerHookChangesChanged},
          ask);
}

// Blocks until the box is closed, and returns true only for a click on Delete. Cancel is both the
// default and the escape button, so Enter on the freshly opened box, Escape or closing the window
// deletes nothing.
bool confirmDeletion(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent);
    box.setInformativeText(message);
    MessageWidth::fitToMessage(box);
    QPushButton* remove = box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == remove;
}

} // namespace

VolumesView* volumesBrowser(AppModel& model, QWidget* parent) {
    VolumesView::Actions actions;
    actions.refresh = [&model] { model.refreshVolumes(); };
    actions.remove = [&model](std::vector<ContainerVolume> volumes) { model.deleteVolumes(std::move(volumes)); };
    actions.showSession = [&model](const std::string& id) { model.show(id); };
    auto* view = new VolumesView(std::move(actions), std::chrono::seconds(60), parent);
    // Set after construction because it needs the view itself. window() is asked when the question
    // opens, so the box belongs to the window the view is in by then.
    view->setConfirm([view](const QString& title, const QString& message) {
        return confirmDeletion(view->window(), title, message);
    });
    auto refresh = [&model, view] {
        const std::optional<Volumes::Scan>& scan = model.volumeScan();
        // The view hears of the scan before state() is read below, so any change it makes to its
        // state for this scan is already in the view model built here. Null stands for no scan
        // yet.
        view->scanArrived(scan ? &*scan : nullptr);
        VolumesViewModel::Inputs in;
        in.scan = scan ? &*scan : nullptr;
        in.loading = model.volumesLoading();
        in.deleting = model.volumesDeleting();
        in.state = view->state();
        in.lookup = lookup(model);
        view->apply(VolumesViewModel::build(in, model.now()));
    };
    // A change in the view's own state runs the same refresh directly, without a model signal.
    view->onStateChanged = refresh;
    const RefreshAsk ask = follow(
        model, view,
        {&AppModel::volumeScanChanged, &AppModel::volumesLoadingChanged, &AppModel::volumesDeletingChanged}, refresh);
    // Passing on the `ask` from follow() makes the signals behind lookup() request the same
    // refresh as the volume signals.
    followLookup(model, ask);
    return view;
}

EnvironmentsView* environmentsScreen(AppModel& model, QWidget* parent) {
    EnvironmentsView::Actions actions;
    actions.chooseFilter = [&model](EnvFilter filter) { model.setEnvFilter(filter); };
    actions.openSetup = [&model] { model.setShowSetup(true); };
    // A missing title stays missing instead of becoming an empty string.
    actions.rows.stop = [&model](const std::vector<TrackedResource>& items, const std::optional<QString>& title) {
        model.requestStop(items, title ? std::optional(title->toStdString()) : std::nullopt);
    };
    actions.rows.showSession = [&model](const std::string& id) { model.show(id); };
    actions.rows.containerHook = [&model](const std::string& folder, const std::optional<std::string>& realFolder,
                                          const std::string& name, bool remove) {
        // Every request gets a new id, so asking twice for the same folder and name still gives
        // two different requests.
        model.setContainerHookRequest(ContainerHookRequest{QUuid::createUuid(), folder, name, remove, realFolder});
    };
    actions.rows.coreLoads = model.coreLoads();
    // The browser is built when the page calls this, not together with the page.
    actions.makeVolumes = [&model](QWidget* parent) { return volumesBrowser(model, parent); };
    auto* view = new EnvironmentsView(std::move(actions), parent);
    auto refresh = [&model, view] {
        const ActivitySnapshot& activity = model.activity();
        const std::vector<TrackedResource> leftovers = activity.leftovers();
        EnvironmentsViewModel::Inputs in;
        in.filter = model.envFilter();
        in.resources = activity.resources;
        in.leftovers = leftovers;
        // The span does not own the providers: they stay in the model's scan and must remain there
        // until build() returns. Before the first scan the field keeps its default.
        if (model.environments()) in.providers = std::span<const Provider>(model.environments()->providers);
        in.hookInstalled = model.hookInstalled();
        in.lookup = lookup(model);
        // What is folded or expanded lives in the view and is read back on each refresh, so a
        // model change does not reset it.
        in.collapsed = view->collapsed();
        in.leftoversExpanded = view->leftoversExpanded();
        view->apply(EnvironmentsViewModel::build(in, model.now()));
    };
    view->onStateChanged = refresh;
    const RefreshAsk ask = follow(model, view,
                                  {&AppModel::activityChanged, &AppModel::environmentsChanged,
                                   &AppModel::envFilterChanged, &AppModel::hookInstalledChanged},
                                  refresh);
    followLookup(model, ask);
    return view;
}
