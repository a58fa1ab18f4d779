#pragma once
// The busy machine as the Activity and System screens' widgets take it.

#include "Screens/Activity/ActivityView.h"
#include "Screens/Activity/SystemView.h"
#include "Tarrow/Screens/Activity/BusyMachine.h"

namespace ActivityFixtures {

inline ActivityData busyActivity(Instant at = now, int sessions = 20) {
    ActivityData data;
    data.snapshot = busySnapshot(at, sessions);
    data.chart = busyHistory(at);
    data.now = at;
    data.machine = MachineFacts::current();
    data.coreLoads = &CoreLoads::reader;
    return data;
}

inline SystemData busySystem() {
    SystemData data;
    data.snapshot = busySnapshot();
    data.chart = busySystemHistory();
    data.now = now;
    data.machine = MachineFacts::current();
    data.coreLoads = &CoreLoads::reader;
    return data;
}

} // namespace ActivityFixtures
