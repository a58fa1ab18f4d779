#pragma once
// The app started as "--demo" is, in the test's folders: the model over the real monitor with
// the made-up picture installed, the storage model, the shell and its main window (offscreen).

#include "Demo/DemoData.h"
#include "Demo/DemoFolder.h"
#include "Model/AppModel.h"
#include "Model/LiveMonitor.h"
#include "Model/Settings.h"
#include "Shell/AppController.h"
#include "Storage/StorageModel.h"

#include "TestSupport/TempDir.h"

#include <memory>

struct DemoApp {
    TempDir dir;
    ClaudePaths paths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};
    std::shared_ptr<Settings> settings = std::make_shared<Settings>(dir / ".config/Tarrow/settings.json");
    std::unique_ptr<DemoFolder> folder;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<StorageModel> storage;
    std::unique_ptr<AppController> shell;

    explicit DemoApp(const QString& runtime) {
        folder = std::make_unique<DemoFolder>(runtime);
        ModelServices services;
        services.paths = paths;
        services.monitor = std::make_shared<LiveMonitor>(paths);
        services.settings = settings;
        services.demo = true;
        DemoData::install(services, *folder);
        model = std::make_unique<AppModel>(services);
        StorageModel::Services storageServices = StorageModel::Services::standard();
        storageServices.now = services.now;
        storageServices.supportDir = paths.supportDir;
        storage = std::make_unique<StorageModel>(*settings, storageServices);
        model->setStorageFeed(storage.get());
        shell = std::make_unique<AppController>(*model, *storage, *settings);
        model->start();
        shell->showMainWindow();
    }
    ~DemoApp() {
        shell.reset();
        storage.reset();
        model.reset();
    }
};
