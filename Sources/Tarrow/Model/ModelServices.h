#pragma once
// Everything the app model reaches outside itself: paths, the monitor, the stored settings,
// the clock, the machine's facts, the desktop's services and the loops' delays. The defaults
// are the real ones; tests, the demo and the screenshot tour replace some.

#include "Model/CoreLoads.h"
#include "Model/DesktopServices.h"
#include "Model/MachineFacts.h"

#include "Support/ClaudePaths.h"
#include "Support/Instant.h"
#include "Usage/ConnectorState.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppModel;
class MonitorService;
class Settings;

// Everything the model reaches outside itself, handed in so tests can replace it.
struct ModelServices {
    ClaudePaths paths;
    std::shared_ptr<MonitorService> monitor;
    std::shared_ptr<Settings> settings;
    std::function<Instant()> now = [] { return Instant::now(); };
    // What the screens show of this computer, and the per-core popover's readings.
    MachineFacts machine = MachineFacts::current();
    CoreLoadSource coreLoads = &CoreLoads::reader;
    bool demo = false; // started as the demo (the command line's answer)
    // The copies of tarrow-hook and of the companion plug-in folder the app carries, and
    // its version; none when not found.
    std::optional<std::string> hookSource;
    std::optional<std::string> connectorSource;
    std::optional<std::string> appVersion;
    // The folders of the user's own PATH, searched for Claude Code's command-line tool; asked
    // off the GUI thread by each plug-in action.
    std::function<std::vector<std::string>()> userPath = [] { return std::vector<std::string>{}; };
    // Ends the app after a successful uninstall.
    std::function<void()> terminate = [] { QCoreApplication::quit(); };
    // Fills the model with the demo data set; none: the demo starts nothing and says so.
    std::function<void(AppModel&)> loadDemo;
    // Reads the companion plug-in's state file; `history` adds its kept plan readings.
    std::function<std::optional<ConnectorState>(const std::string& file, Instant now, bool history)> readConnector =
        &ConnectorState::load;
    // Shows a desktop notification; none when notifications are unavailable.
    std::function<void(const std::string& title, const std::string& body)> post;
    // Stop commands and signals, the file manager, other apps, the autostart entry.
    DesktopServices desktop;
    // Delays of the loops, shortened by tests.
    std::chrono::milliseconds usageRetry{2000};      // while the token scan has bytes left
    std::chrono::milliseconds watchdogEvery{30'000}; // how often hung jobs are looked for
    std::chrono::seconds watchdogLimit{300};         // a job running longer is reported
};
