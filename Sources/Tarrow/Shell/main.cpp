// Tarrow, the app: one per user; the app model over this computer's monitor, then the main
// window.

#include "Demo/DemoData.h"
#include "Demo/DemoFolder.h"
#include "Kit/Widgets/Painting.h"
#include "Model/AppModel.h"
#include "Model/DesktopNotifier.h"
#include "Model/LiveMonitor.h"
#include "Model/Settings.h"
#include "Model/SingleInstance.h"
#include "Model/Updater.h"
#include "Shell/AppController.h"
#include "Shell/CommandLine.h"
#include "Shell/Desktop/FileManager.h"
#include "Shell/QuitSignals.h"
#include "Shell/SourceTree.h"
#include "Shell/Tour/ScreenshotTour.h"
#include "Storage/StorageModel.h"

#include "Platform/Files.h"
#include "Setup/CarriedFiles.h"
#include "Setup/UserPath.h"
#include "Support/ClaudePaths.h"
#include "Support/PathNames.h"
#include "Support/UserError.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

int main(int argc, char** argv) {
    // --help, --version and mistakes end here, before any window system or monitor is touched.
    QStringList given;
    for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    const CommandLine::Answer answer = CommandLine::read(given, QStringLiteral(TARROW_VERSION), true);
    if (answer.exitStatus) {
        std::fputs(answer.out.toLocal8Bit().constData(), stdout);
        std::fputs(answer.err.toLocal8Bit().constData(), stderr);
        return *answer.exitStatus;
    }

    // Every folder of the app's hangs from the home folder: without one it starts nothing,
    // rather than make its folders below wherever it was started.
    std::optional<ClaudePaths> found;
    try {
        found = ClaudePaths::standard();
    } catch (const UserError& missing) {
        std::fprintf(stderr, "Tarrow: %s Nothing was started.\n", missing.what());
        return 1;
    }
    const ClaudePaths paths = std::move(*found);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarrow"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarrow?"));
    QApplication::setApplicationVersion(QStringLiteral(TARROW_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tarrow"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(QIcon(Painting::picture(QStringLiteral("tarrow"), 256, 1.0)));

    // Signals that end a session (logout, Ctrl+C, kill) quit as the menu's Quit does, so
    // that everything below is put away.
    QuitSignals quitSignals;

    // A second start brings the running app forward; the demo and the screenshot tour, which
    // that app can't show, say so and start nothing.
    SingleInstance instance(SingleInstance::standardSocket());
    if (!instance.claim(answer.whenRunning.isEmpty())) {
        if (answer.whenRunning.isEmpty()) return 0;
        std::fputs(answer.whenRunning.toLocal8Bit().constData(), stderr);
        return 1;
    }

    // The demo reads the user's settings but writes nothing of theirs: its changes last for
    // the run, and its monitor keeps no readings.
    auto settings = std::make_shared<Settings>(Settings::standardFile(paths.home),
                                               answer.demo ? Settings::Saving::thisRunOnly : Settings::Saving::toFile);
    const std::string appDir = QApplication::applicationDirPath().toStdString();
    ModelServices services;
    services.paths = paths;
    services.monitor = std::make_shared<LiveMonitor>(paths, !answer.demo);
    services.settings = settings;
    services.demo = answer.demo;
    services.hookSource = CarriedFiles::hookProgram(appDir);
    services.connectorSource = CarriedFiles::connectorFolder(appDir, SourceTree::resources());
    services.appVersion = TARROW_VERSION;
    // Limit alerts, leftover notices and storage warnings go to the desktop's notification
    // service; without one they are not shown.
    std::function<void(const std::string&, const std::string&)> post;
    if (auto notifier = DesktopNotifier::open(QDBusConnection::sessionBus()))
        post = [notifier = *notifier](const std::string& title, const std::string& body) {
            notifier.post(title, body);
        };
    services.post = post;
    // Started from a terminal, the app has the PATH the user set up there; started from the
    // desktop, it lacks what the user's shell adds (npm under nvm puts Claude Code's tool there).
    services.userPath = [] {
        const char* shell = std::getenv("SHELL");
        return UserPath::ofApp(shell ? shell : "", 5);
    };
    services.desktop.reveal = [](const std::string& path) { return FileManager::reveal(path); };
    services.desktop.open = [](const std::string& path) { return FileManager::open(path); };
    // The demo's files live in a private folder that goes when the app quits.
    std::unique_ptr<DemoFolder> demoFolder;
    if (answer.demo) {
        demoFolder = std::make_unique<DemoFolder>();
        DemoData::install(services, *demoFolder);
    }
    // One clock for both models: the storage screens show ages by the app model's time.
    auto storageServices = StorageModel::Services::standard();
    storageServices.now = services.now;
    storageServices.post = post;
    if (answer.demo) DemoData::install(storageServices);
    AppModel model(std::move(services));
    StorageModel storage(*settings, std::move(storageServices));
    model.setStorageFeed(&storage);
    Updater::Services updaterServices;
    updaterServices.settings = settings;
    updaterServices.currentVersion = TARROW_VERSION;
    updaterServices.post = post;
    // Only a copy run from an install folder (<folder>/bin/tarrow) can replace itself; whether
    // that folder is a signed release is the updater's to check.
    if (PathNames::baseName(appDir) == "bin") {
        updaterServices.installFolder = Files::parent(appDir);
        updaterServices.swapProgram = Files::join(updaterServices.installFolder, "libexec/tarrow/tarrow-swap");
    }
    // Left by the swap program that started this copy again; no program this one starts sees it.
    if (const char* failure = std::getenv(FolderSwap::failureVariable)) {
        updaterServices.swapFailure = failure;
        ::unsetenv(FolderSwap::failureVariable);
    }
    if (answer.demo) DemoData::install(updaterServices);
    AppController shell(model, storage, *settings);
    updaterServices.closeSheets = [&shell] {
        if (shell.sheets()) shell.sheets()->present(std::nullopt);
    };
    Updater updater(std::move(updaterServices));
    shell.attachUpdater(updater);
    QObject::connect(&instance, &SingleInstance::showRequested, &shell, &AppController::showMainWindow);

    // The tour is made before the model starts: it keeps the start from raising the setup sheet
    // or the Codex prompt once what is installed has been read, which would stand over its scenes.
    std::unique_ptr<ScreenshotTour> tour;
    if (answer.snapshotFolder)
        tour = std::make_unique<ScreenshotTour>(ScreenshotTour::Inputs{
            .model = model, .storage = storage, .shell = shell, .updater = &updater, .folder = *answer.snapshotFolder});

    // Start-up, in order: the appearance, the model's first refreshes and loops, the update
    // checks, the side panel, the window.
    shell.applyAppearance();
    shell.showTray();
    model.start();
    // The screenshot tour makes no network request.
    if (!answer.snapshotFolder) updater.start();
    shell.attachSidePanel();
    shell.showMainWindow();
    // The tour runs once the event loop does, and ends the app itself.
    if (tour) {
        model.setShowSetup(false);
        QTimer::singleShot(0, &app, [&tour] { tour->run(); });
    }
    const int status = QApplication::exec();
    // Ended before the tour was done (a signal, Quit): its pictures are not all there.
    if (tour && !tour->finished()) {
        std::fputs(tour->unfinished().toLocal8Bit().constData(), stderr);
        return 1;
    }
    return status;
}
