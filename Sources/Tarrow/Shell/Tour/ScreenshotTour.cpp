#include "Shell/Tour/ScreenshotTour.h"

#include "Shell/Tour/TourChecks.h"
#include "Shell/Tour/TourScenes.h"
#include "Shell/Tour/TourWindows.h"
#include "Shell/Tour/WindowCapture.h"

#include "Kit/Theme.h"
#include "Model/AppModel.h"
#include "Model/Updater.h"
#include "Screens/Settings/SettingsScreen.h"
#include "Screens/Settings/SettingsView.h"
#include "Shell/AppController.h"
#include "Shell/MainWindow/Sidebar.h"
#include "Storage/StorageModel.h"

#include "Support/StoredFields.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

namespace {

using TourWindows::pause;

constexpr int mainWindowRounds = 20;
constexpr double mainWindowWait = 0.3;
constexpr int dataChecks = 40;
constexpr double dataWait = 0.5;
constexpr double settleWait = 2;
constexpr int storageScanRounds = 60;
constexpr double storageScanWait = 0.5;
constexpr double firstSceneWait = 1.5;
constexpr double sceneWait = 2.5;
constexpr int narrowestShot = 400; // a window this wide or narrower is no screen of the app
constexpr double afterScenesWait = 1;
constexpr double settingsWait = 1.2;
constexpr double sidePanelModeWait = 1.5;
constexpr double sidebarWait = 1.5;
constexpr QSize sidebarSize{260, 820};

// The window frame without close, minimise or resize controls.
constexpr Qt::WindowFlags titledOnly = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;

struct SettingsVariant {
    QString label;
    Appearance appearance;
    std::string tab;
};

} // namespace

ScreenshotTour::ScreenshotTour(Inputs inputs) : in_(std::move(inputs)) {
    // The setup sheet shows in its own scene only; a prompt raised by the start would stand
    // over every picture.
    in_.model.withholdStartPrompts();
}

ScreenshotTour::~ScreenshotTour() = default;

void ScreenshotTour::run() {
    makeFolder();
    bringUpMainWindow();
    waitForData();
    shootScenes();
    shootSettings();
    shootSidePanel();
    TourChecks::Context context{in_.model, in_.shell, in_.updater, in_.folder};
    TourChecks::writeReport(TourChecks::run(context), path(QStringLiteral("dock-autoclose.txt")));
    restoreSidePanel();
    shootSidebar();
    restoreMainWindowFrame();
    // No child process to stop: the network is read over netlink, with no helper program.
    QCoreApplication::exit(0);
}

QString ScreenshotTour::path(const QString& fileName) const { return in_.folder + QLatin1Char('/') + fileName; }

void ScreenshotTour::makeFolder() { QDir().mkpath(in_.folder); }

void ScreenshotTour::bringUpMainWindow() {
    for (int round = 0; round < mainWindowRounds; ++round) {
        if (TourWindows::firstVisibleMain()) continue;
        in_.model.showMainWindow();
        pause(mainWindowWait);
    }
    QWidget* window = TourWindows::firstMain();
    if (!window) return;
    mainWindow_ = window;
    mainFrame_ = window->geometry();
    WindowCapture::placeOnSharpScreen(window);
    WindowCapture::parkPointer(window);
}

void ScreenshotTour::waitForData() {
    for (int check = 0; check < dataChecks; ++check) {
        pause(dataWait);
        const auto& agg = in_.model.agg();
        if (agg && !agg->isScanning && in_.model.environments() && in_.storage.scan()) break;
    }
    pause(settleWait);
}

void ScreenshotTour::shootScenes() {
    const bool codexOn = in_.model.codexEnabled();
    const std::vector<TourScene> scenes = TourScenes::build(in_.model, in_.storage, codexOn);
    if (codexOn)
        for (int round = 0; round < storageScanRounds; ++round)
            if (in_.storage.isScanning()) pause(storageScanWait);
    for (const TourScene& scene : scenes) {
        scene.change();
        if (QWidget* window = TourWindows::firstMain()) {
            window->show();
            window->raise();
            window->activateWindow();
        }
        pause(scene.name == QStringLiteral("1-activity") ? firstSceneWait : sceneWait);
        const QList<QPointer<QWidget>> windows = TourWindows::list();
        for (qsizetype i = 0; i < windows.size(); ++i) {
            QWidget* window = windows[i];
            if (!window || !window->isVisible() || window->width() <= narrowestShot) continue;
            const QString suffix = TourWindows::isMain(window) ? QString() : QStringLiteral("-w%1").arg(i);
            WindowCapture::save(window, path(scene.name + suffix + QStringLiteral(".png")));
        }
    }
    in_.model.setShowSettings(false);
    pause(afterScenesWait);
}

void ScreenshotTour::shootSettings() {
    const std::string tabBefore = in_.model.settingsTab();
    in_.model.setSettingsTab("general");
    const std::vector<SettingsVariant> variants = {
        {QStringLiteral("dark"), Appearance::dark, "general"},
        {QStringLiteral("light"), Appearance::light, "general"},
        {QStringLiteral("monitoring"), Appearance::dark, "monitoring"},
    };
    for (const SettingsVariant& variant : variants) {
        in_.model.setSettingsTab(variant.tab);
        // The kit's colours follow the app's palette, so the variant's appearance is the app's
        // while its window is up.
        QApplication::setPalette(Theme::palette(variant.appearance));
        const std::unique_ptr<SettingsView> view(
            settingsSheet(in_.model, in_.storage, in_.shell.settingsDesktop(nullptr)));
        view->setWindowFlags(titledOnly);
        view->setWindowTitle(QString());
        view->setFixedSize(600, variant.tab == "general" ? 560 : 900);
        view->move(0, 0);
        WindowCapture::placeOnSharpScreen(view.get());
        view->show();
        pause(settingsWait);
        WindowCapture::save(view.get(), path(QStringLiteral("12-settings-") + variant.label + QStringLiteral(".png")));
        view->hide();
    }
    in_.shell.applyAppearance();
    in_.model.setSettingsTab(tabBefore);
    in_.model.setShowSetup(false);
}

void ScreenshotTour::shootSidePanel() {
    AppModel& model = in_.model;
    sidePanel_ = SidePanelSettings{model.sidePanelEnabled(), model.sidePanelMode(), model.sidePanelEdge(),
                                   model.sidePanelPosition(), model.sidePanelScreen()};
    model.setSidePanelEnabled(true);
    if (auto number = WindowCapture::screenNumber(WindowCapture::sharpScreen())) model.setSidePanelScreen(*number);
    for (SidePanelMode mode : {SidePanelMode::hidden, SidePanelMode::minimal, SidePanelMode::expanded}) {
        model.setSidePanelMode(mode);
        pause(sidePanelModeWait);
        if (QWidget* panel = TourWindows::sidePanel())
            WindowCapture::save(panel, path(QStringLiteral("11-dock-") +
                                            QString::fromUtf8(StoredJson::nameOf(mode).data(),
                                                              static_cast<qsizetype>(StoredJson::nameOf(mode).size())) +
                                            QStringLiteral(".png")));
    }
}

void ScreenshotTour::restoreSidePanel() {
    if (!sidePanel_) return;
    AppModel& model = in_.model;
    model.setSidePanelMode(sidePanel_->mode);
    model.setSidePanelEdge(sidePanel_->edge);
    model.setSidePanelPosition(sidePanel_->position);
    model.setSidePanelScreen(sidePanel_->screen);
    model.setSidePanelEnabled(sidePanel_->enabled);
}

void ScreenshotTour::shootSidebar() {
    sidebarWindow_ = std::make_unique<QWidget>(nullptr, titledOnly);
    sidebarWindow_->setFixedSize(sidebarSize);
    auto* layout = new QVBoxLayout(sidebarWindow_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sidebar = new Sidebar(sidebarWindow_.get());
    fillSidebar(*sidebar, MainWindowViewModel::build(in_.shell.inputs()));
    layout->addWidget(sidebar);
    WindowCapture::placeOnSharpScreen(sidebarWindow_.get());
    sidebarWindow_->show();
    pause(sidebarWait);
    WindowCapture::save(sidebarWindow_.get(), path(QStringLiteral("0-sidebar.png")));
}

void ScreenshotTour::restoreMainWindowFrame() {
    if (!mainFrame_) return;
    // The checks close the main window, which goes with its widgets; the one they brought
    // back takes the frame.
    QWidget* window = mainWindow_ ? mainWindow_.data() : TourWindows::firstMain();
    if (window) window->setGeometry(*mainFrame_);
}
