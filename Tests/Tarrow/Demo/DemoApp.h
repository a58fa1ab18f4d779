#pragma once
// The app started as "--demo" is, in the test's folders: the model over the real monitor with
// the made-up picture installed, settings that last for the run, the storage model over this
// computer's (the test home's) storage changing none of it, the shell and its main window
// (offscreen).

#include "Demo/DemoData.h"
#include "Demo/DemoFolder.h"
#include "Model/AppModel.h"
#include "Model/LiveMonitor.h"
#include "Model/Settings.h"
#include "Shell/AppController.h"
#include "Storage/StorageModel.h"
#include "Tarrow/Shell/WholeApp.h"

#include "TestSupport/TempDir.h"

#include <memory>

struct DemoApp {
    TempDir dir;
    ClaudePaths paths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};
    std::shared_ptr<Settings> settings =
        std::make_shared<Settings>(dir / ".config/Tarrow/settings.json", Settings::Saving::thisRunOnly);
    std::unique_ptr<DemoFolder> folder;
    std::unique_ptr<WholeApp> app;
    AppModel* model = nullptr;
    StorageModel* storage = nullptr;
    AppController* shell = nullptr;

    explicit DemoApp(const QString& runtime) {
        folder = std::make_unique<DemoFolder>(runtime);
        ModelServices services;
        services.paths = paths;
        services.monitor = std::make_shared<LiveMonitor>(paths);
        services.settings = settings;
        services.demo = true;
        DemoData::install(services, *folder);
        StorageModel::Services storageServices = StorageModel::Services::standard();
        storageServices.now = services.now;
        DemoData::install(storageServices);
        app = std::make_unique<WholeApp>(services, *settings, std::move(storageServices));
        model = app->model.get();
        storage = app->storage.get();
        shell = app->shell.get();
        app->start();
    }
};
