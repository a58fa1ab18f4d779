#pragma once
// The app started as "--demo" is, in the test's folders: the model over the real monitor with
// the made-up picture installed, settings that last for the run, the storage model over this
// computer's (the test home's) storage changing none of it, the updater, the shell and its
// main window (offscreen). Each model is handed what main() hands it before the demo's
// installs take over, so a test sees what the demo makes of a real notifier, PATH, feed and
// install folder.

#include "Demo/DemoData.h"
#include "Demo/DemoFolder.h"
#include "Model/AppModel.h"
#include "Model/LiveMonitor.h"
#include "Model/Settings.h"
#include "Model/Updater.h"
#include "Shell/AppController.h"
#include "Storage/StorageModel.h"
#include "Tarrow/Shell/WholeApp.h"

#include "TestSupport/TempDir.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct DemoApp {
    // What main() hands the models of this computer: the desktop's notifications, the user's
    // PATH, the update feed and the install folder the app runs from. Empty: none.
    struct Computer {
        std::string home; // whose settings file the demo reads; empty: the test's own folder
        std::function<void(const std::string& title, const std::string& body)> post;
        std::vector<std::string> userPath;
        std::string feedURL;
        std::string installFolder;
    };

    TempDir dir;
    ClaudePaths paths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};
    std::shared_ptr<Settings> settings;
    std::unique_ptr<DemoFolder> folder;
    std::unique_ptr<WholeApp> app;
    std::unique_ptr<Updater> updater;
    AppModel* model = nullptr;
    StorageModel* storage = nullptr;
    AppController* shell = nullptr;
    int terminations = 0; // the times the model asked the app to end

    explicit DemoApp(const QString& runtime, const Computer& computer = {}) {
        settings = std::make_shared<Settings>(
            Settings::standardFile(computer.home.empty() ? dir.path() : computer.home), Settings::Saving::thisRunOnly);
        folder = std::make_unique<DemoFolder>(runtime);
        ModelServices services;
        services.paths = paths;
        services.monitor = std::make_shared<LiveMonitor>(paths, false);
        services.settings = settings;
        services.demo = true;
        services.post = computer.post;
        services.userPath = [path = computer.userPath] { return path; };
        services.terminate = [this] { ++terminations; };
        DemoData::install(services, *folder);
        StorageModel::Services storageServices = StorageModel::Services::standard({paths.home + "/tmp"});
        storageServices.now = services.now;
        storageServices.post = computer.post;
        DemoData::install(storageServices);
        app = std::make_unique<WholeApp>(services, *settings, std::move(storageServices));
        model = app->model.get();
        storage = app->storage.get();
        shell = app->shell.get();

        Updater::Services updaterServices;
        updaterServices.settings = settings;
        updaterServices.currentVersion = "1.0.0";
        updaterServices.post = computer.post;
        if (!computer.feedURL.empty()) updaterServices.feedURL = computer.feedURL;
        updaterServices.installFolder = computer.installFolder;
        if (!computer.installFolder.empty())
            updaterServices.swapProgram = computer.installFolder + "/libexec/tarrow/tarrow-swap";
        updaterServices.startDelay = std::chrono::milliseconds(0);
        updaterServices.quit = [this] { ++terminations; };
        updaterServices.exitNow = [this] { ++terminations; };
        DemoData::install(updaterServices);
        updater = std::make_unique<Updater>(std::move(updaterServices));
        shell->attachUpdater(*updater);

        app->start();
        updater->start();
    }
    ~DemoApp() {
        // The shell goes before the updater it shows.
        app.reset();
    }
};
