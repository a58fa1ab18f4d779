#pragma once
// The busy machine as the Activity and System screens' view models are built from it, and
// the views shown the way their factories show them.

#include "Screens/Activity/ActivityView.h"
#include "Screens/Activity/SystemView.h"
#include "Tarrow/Screens/Activity/BusyMachine.h"

#include "Model/MachineFacts.h"

#include <memory>

namespace ActivityFixtures {

inline ActivityViewModel::Inputs busyActivity(Instant at = now, int sessions = 20) {
    ActivityViewModel::Inputs in;
    in.snapshot = busySnapshot(at, sessions);
    in.chart = busyHistory(at);
    in.activeCores = MachineFacts::current().processorCount;
    return in;
}

inline SystemViewModel::Inputs busySystemInputs() {
    SystemViewModel::Inputs in;
    in.snapshot = busySnapshot();
    in.chart = busySystemHistory();
    in.activeCores = MachineFacts::current().processorCount;
    return in;
}

inline SystemViewModel busySystem() { return SystemViewModel::build(busySystemInputs(), now); }

// A view's actions that ask nothing of a model, its popovers reading this computer's cores.
template <class View>
typename View::Actions readingCores() {
    typename View::Actions actions;
    actions.coreLoads = &CoreLoads::reader;
    return actions;
}

// Builds `view` from `in` and the view's own state, at once and again whenever that state
// changes, as the screen's factory does.
inline void present(ActivityView& view, ActivityViewModel::Inputs in, Instant at = now) {
    auto refresh = [&view, in = std::make_shared<ActivityViewModel::Inputs>(std::move(in)), at] {
        in->expanded = view.expanded();
        in->showAll = view.showAll();
        view.apply(ActivityViewModel::build(*in, at));
    };
    view.onStateChanged = refresh;
    refresh();
}

} // namespace ActivityFixtures
