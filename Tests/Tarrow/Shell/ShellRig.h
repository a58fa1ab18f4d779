#pragma once
// The shell over a real app model (on a fake monitor) and a storage model in the test's
// folder, as the app puts them together.

#include "Shell/AppController.h"
#include "Storage/StorageModel.h"
#include "Tarrow/Model/FakeMonitor.h"

#include <QCoreApplication>

inline StorageModel::Services storageServices(const ModelRig& rig) {
    StorageModel::Services services = StorageModel::Services::standard({rig.paths().home + "/tmp"});
    services.supportDir = rig.paths().supportDir;
    return services;
}

struct ShellRig {
    ModelRig rig;
    std::unique_ptr<AppModel> model = rig.model();
    StorageModel storage{*rig.settings, storageServices(rig)};
    AppController shell{*model, storage, *rig.settings};

    MainWindow& window() {
        shell.showMainWindow();
        return *shell.window();
    }
    // The window follows the model once per turn of the event loop.
    void follow() { QCoreApplication::processEvents(); }
};
