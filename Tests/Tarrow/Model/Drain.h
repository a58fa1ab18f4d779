#pragma once
// Runs a model's queued work to its end before a test looks: every job handed to the model's
// executors, the hops of their results back to the GUI thread, and the work those hand on in
// turn. A check that nothing happened then fails for the right reason on a loaded machine,
// where a fixed wait may look too early. Timers are not waited for.

#include <QCoreApplication>

// The hops already queued, as when the model is gone.
inline void drainEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

template <typename Model>
void drain(Model& model) {
    // A hop may hand an executor more work whose result hops back again; the models' longest
    // chain (a refresh, its hop, the timeline load it starts, that load's hop) takes four rounds.
    for (int round = 0; round < 4; ++round) {
        model.waitForExecutorsForTests();
        drainEvents();
    }
}
