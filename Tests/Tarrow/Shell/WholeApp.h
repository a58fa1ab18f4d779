#pragma once
// The app wired as main() wires it, in a test's folders: the model, the storage model on the
// model's clock keeping its data in Tarrow's folder of the test's home (or on the storage
// services given), and the shell over both.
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

    WholeApp(const ModelServices& services, Settings& settings)
        : WholeApp(services, settings, storageServices(services)) {}
    WholeApp(const ModelServices& services, Settings& settings, StorageModel::Services storageServices) {
        model = std::make_unique<AppModel>(services);
        storage = std::make_unique<StorageModel>(settings, std::move(storageServices));
        model->setStorageFeed(storage.get());
        shell = std::make_unique<AppController>(*model, *storage, settings);
    }
    // The standard storage services on the model's clock, keeping Tarrow's data in the model's
    // folders.
    static StorageModel::Services storageServices(const ModelServices& services) {
        StorageModel::Services out = StorageModel::Services::standard({services.paths.home + "/tmp"});
        out.now = services.now;
        out.supportDir = services.paths.supportDir;
        return out;
    }
    void start() {
        model->start();
        shell->showMainWindow();
    }
};
