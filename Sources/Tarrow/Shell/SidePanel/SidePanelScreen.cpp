/*
 * Joins the side panel's window and contents to the app model. sidePanelScreen gives the window a
 * factory, which the window calls when the mode or the edge changes to get one of the three
 * contents. Each content gets closures that write to the model, and followers that read the model
 * and push a fresh view model in, so a click changes the model first and the view through the
 * model's signals. The closures hold the model by reference, so it must outlive the panel.
 */
#include "Shell/SidePanel/SidePanelScreen.h"

#include "Shell/SidePanel/SidePanelControls.h"
#include "Shell/SidePanel/SidePanelModes.h"
#include "Shell/SidePanel/SidePanelView.h"
#include "Shell/Tray/MenuBarPanelScreen.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"
#include "Model/Updater.h"

#include <QPointer>

namespace {

// What the tab and the narrow column show: the sessions, the readings and the budgets.
template <class View>
void followFigures(AppModel& model, View* view, std::function<void()> refresh) {
    // The list must cover what both refresh closures below read. A figure added to either needs
    // its signal here too, or it stays old until some other signal fires.
    follow(model, view,
           {&AppModel::activityChanged, &AppModel::planChanged, &AppModel::usageSettingsChanged,
            &AppModel::codexEnabledChanged, &AppModel::aggChanged, &AppModel::snapshotsChanged,
            &AppModel::codexPlanChanged},
           std::move(refresh));
}

// A template because the narrow column and the expanded panel both have `pin()` but share no base
// that declares it.
template <class View>
void followPin(AppModel& model, View* view) {
    follow(model, view, {&AppModel::sidePanelPinnedChanged},
           [&model, view] { view->pin()->apply(PinViewModel::build(model.sidePanelPinned())); });
}

SidePanelDrag::Move drag(AppModel& model) {
    return [&model](QPointF pointer, bool ended) { model.dragSidePanel(pointer, ended); };
}

std::function<void(SidePanelMode)> chooseMode(AppModel& model) {
    return [&model](SidePanelMode mode) { model.setSidePanelMode(mode); };
}

std::function<void()> togglePin(AppModel& model) {
    // Reads the pin when clicked, not when the closure is made, so the click flips the present
    // state even if something else changed it meanwhile.
    return [&model] { model.setSidePanelPinned(!model.sidePanelPinned()); };
}

} // namespace

SidePanelTab* sidePanelTab(AppModel& model, SidePanelEdge edge, QWidget* parent) {
    SidePanelTab::Actions actions;
    actions.reopen = [&model] { model.setSidePanelMode(model.lastOpenSidePanelMode()); };
    actions.move = drag(model);
    auto* tab = new SidePanelTab(edge, std::move(actions), parent);
    followFigures(model, tab, [&model, tab] {
        tab->apply(SidePanelTabViewModel::build(model.workingSessions().size(), model.waitingSessions().size(),
                                                model.activity().leftovers().size()));
    });
    return tab;
}

SidePanelMinimal* sidePanelMinimal(AppModel& model, SidePanelEdge edge, QWidget* parent) {
    SidePanelMinimal::Actions actions;
    actions.chooseMode = chooseMode(model);
    actions.togglePin = togglePin(model);
    actions.move = drag(model);
    auto* column = new SidePanelMinimal(edge, std::move(actions), parent);
    followPin(model, column);
    followFigures(model, column, [&model, column] {
        SidePanelMinimalViewModel::Inputs in;
        // A pointer into the model, not a copy: `build` reads it before this closure returns, and
        // nothing keeps it.
        in.snapshot = &model.activity();
        in.working = model.workingSessions().size();
        in.waiting = model.waitingSessions().size();
        in.codexEnabled = model.codexEnabled();
        in.usageSettings = model.usageSettings();
        in.plan = model.plan();
        in.today = PlanMath::today(model.days(), model.usageSettings());
        // Left empty while Codex is off; `build` then adds no Codex bar either.
        if (in.codexEnabled) in.codexWeek = model.codexWeek();
        column->apply(SidePanelMinimalViewModel::build(in));
    });
    return column;
}

SidePanelExpanded* sidePanelExpanded(AppModel& model, Updater* updater, SidePanelEdge edge, QWidget* parent) {
    SidePanelExpanded::Actions actions;
    actions.chooseMode = chooseMode(model);
    actions.togglePin = togglePin(model);
    actions.move = drag(model);
    actions.makeMenu = [&model, updater] { return menuBarPanelScreen(model, updater, true); };
    auto* expanded = new SidePanelExpanded(edge, std::move(actions), parent);
    followPin(model, expanded);
    return expanded;
}

SidePanelView* sidePanelScreen(AppModel& model, Updater* updater) {
    SidePanelView::Actions actions;
    // The factory runs long after this call, so the updater is held weakly: once it is destroyed,
    // `source` reads as null and later expanded panels are made without one.
    actions.makeContent = [&model, source = QPointer<Updater>(updater)](SidePanelMode mode, SidePanelEdge edge,
                                                                        QWidget* parent) -> QWidget* {
        switch (mode) {
        case SidePanelMode::hidden: return sidePanelTab(model, edge, parent);
        case SidePanelMode::minimal: return sidePanelMinimal(model, edge, parent);
        case SidePanelMode::expanded: return sidePanelExpanded(model, source, edge, parent);
        }
        return nullptr;
    };
    auto* panel = new SidePanelView(std::move(actions));
    // Not once per burst: a new mode's content is in place before the controller, told by the
    // same change, sizes the window for it.
    const auto show = [&model, panel] { panel->apply(model.sidePanelMode(), model.sidePanelEdge()); };
    // With `panel` as the context, both connections end when the window is destroyed. A call that
    // finds the shown mode and edge unchanged returns early in `apply`.
    for (auto changed : {&AppModel::sidePanelModeChanged, &AppModel::sidePanelEdgeChanged})
        QObject::connect(&model, changed, panel, show);
    // The window has no content until the first `apply`; without this call it would stay empty
    // until the mode or the edge changed.
    show();
    return panel;
}
