#pragma once
// The app wired as main() wires it, in a test's folders: the model, the storage model on the
// model's clock keeping its data in Tarrow's folder of the test's home, and the shell over both.
// `start` starts the loops and shows the main window (offscreen).

#include "Model/AppModel.h"
#include "Model/Settings.h"
#include "Shell/AppController.h"
#include "Storage/StorageModel.h"

#include <memory>

struct WholeApp {
    // Destroyed in the reverse order: the shell, then the storage model, then the model.
    std::unique_ptr<AppModel> model;
    std::unique_ptr<StorageModel> storage;
    std::unique_ptr<AppController> shell;

    WholeApp(const ModelServices& services, Settings& settings) {
        model = std::make_unique<AppModel>(services);
        StorageModel::Services storageServices = StorageModel::Services::standard();
        storageServices.now = services.now;
        storageServices.supportDir = services.paths.supportDir;
        storage = std::make_unique<StorageModel>(settings, storageServices);
        model->setStorageFeed(storage.get());
        shell = std::make_unique<AppController>(*model, *storage, settings);
    }
    void start() {
        model->start();
        shell->showMainWindow();
    }
};
