#pragma once
// The app as its main() assembles it (the model over the live monitor, the storage model, the
// shell with the main window), for the benchmarks that time or measure the whole app in this
// process. Only those link the app's widget library. Needs a QApplication.

#include "Model/AppModel.h"
#include "Model/LiveMonitor.h"
#include "Model/Settings.h"
#include "Shell/AppController.h"
#include "Storage/StorageModel.h"

#include <memory>

class RunningApp {
public:
    // Reads the paths from the environment (HOME and the XDG folders) as the app does; Claude
    // Code's temp folder is looked for in the home's "tmp", never in this machine's /tmp.
    RunningApp()
        : paths_(ClaudePaths::standard()),
          settings_(std::make_shared<Settings>(Settings::standardFile(paths_.home))),
          model_(services()),
          storage_(*settings_, StorageModel::Services::standard({paths_.home + "/tmp"})),
          shell_(model_, storage_, *settings_) {
        model_.setStorageFeed(&storage_);
    }

    // Start-up in main()'s order: the appearance, the tray icon, the model's first refreshes and
    // loops, the side panel, the window.
    void start() {
        shell_.applyAppearance();
        shell_.showTray();
        model_.start();
        shell_.attachSidePanel();
        shell_.showMainWindow();
    }

    AppModel& model() { return model_; }
    StorageModel& storage() { return storage_; }
    AppController& shell() { return shell_; }

private:
    ModelServices services() {
        ModelServices services;
        services.paths = paths_;
        services.monitor = std::make_shared<LiveMonitor>(paths_);
        services.settings = settings_;
        return services;
    }

    ClaudePaths paths_;
    std::shared_ptr<Settings> settings_;
    AppModel model_;
    StorageModel storage_;
    AppController shell_;
};
