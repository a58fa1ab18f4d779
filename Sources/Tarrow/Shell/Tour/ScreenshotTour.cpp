/*
 * Walks the running app through its screens and writes one picture or report after another into
 * the tour's folder. Each step changes the app through its models, waits up to a bound for the
 * result to be on screen and drawn, then saves. Files that were really written collect in one set,
 * and comparing it with the planned names gives both the exit status and the message about missing
 * files. Values the tour changes are kept in optionals that are emptied once put back, so the
 * normal end and an interrupted run share the same restoring code.
 */
#include "Shell/Tour/ScreenshotTour.h"

#include "Shell/Tour/TourChecks.h"
#include "Shell/Tour/TourWindows.h"
#include "Shell/Tour/WindowCapture.h"

#include "Kit/Theme.h"
#include "Model/AppModel.h"
#include "Model/Updater.h"
#include "Screens/Settings/SettingsScreen.h"
#include "Screens/Settings/SettingsView.h"
#include "Shell/AppController.h"
#include "Shell/MainWindow/Sidebar.h"
#include "Shell/SidePanel/SidePanelController.h"
#include "Storage/StorageModel.h"

#include "Support/StoredFields.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>

namespace {

using TourWindows::onScreen;
using TourWindows::waitFor;
using namespace std::chrono_literals;

// How often the main window is asked for again while none is up.
constexpr auto askAgainAfter = 300ms;
constexpr int narrowestShot = 400; // a window this wide or narrower is no screen of the app
constexpr QSize sidebarSize{260, 820};
const QString reportFile = QStringLiteral("dock-autoclose.txt");
// The update check in TourChecks.cpp saves under this same name, written out there a second time.
// The two must stay equal, or the picture counts as missing.
const QString updateFile = QStringLiteral("14-update-over-settings.png");

// The window frame without close, minimise or resize controls.
constexpr Qt::WindowFlags titledOnly = Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint;

// One settings picture: the label goes into the file name, the appearance picks the palette and
// the tab is the one opened.
struct SettingsVariant {
    QString label;
    Appearance appearance;
    std::string tab;
};

// Both the plan and the shooting loop read this one list, so a variant added here is shot and
// expected under the same name. It is built at the first call and kept.
const std::vector<SettingsVariant>& settingsVariants() {
    static const std::vector<SettingsVariant> variants = {
        {QStringLiteral("dark"), Appearance::dark, "general"},
        {QStringLiteral("light"), Appearance::light, "general"},
        {QStringLiteral("monitoring"), Appearance::dark, "monitoring"},
    };
    return variants;
}

// The label "light" gives "12-settings-light.png".
QString settingsFile(const SettingsVariant& variant) {
    return QStringLiteral("12-settings-") + variant.label + QStringLiteral(".png");
}

// The order matters beyond the pictures: expanded comes last, so that is the mode the panel is
// left in when the window checks begin.
constexpr SidePanelMode sidePanelModes[] = {SidePanelMode::hidden, SidePanelMode::minimal, SidePanelMode::expanded};

// The length is passed along because a string view need not end in a null character.
QString sidePanelFile(SidePanelMode mode) {
    const std::string_view name = StoredJson::nameOf(mode);
    return QStringLiteral("11-dock-") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
           QStringLiteral(".png");
}

// Asked by the plan as well as by the shooting, so on a platform without the side panel its
// pictures are neither taken nor reported as missing.
bool sidePanelAvailable() { return !SidePanelController::unavailableReason(QGuiApplication::platformName()); }

// The program's name, which opens its messages on standard error.
QString programName() { return QFileInfo(QCoreApplication::arguments().value(0, QStringLiteral("tarrow"))).fileName(); }

// A line on standard error.
void say(const QString& line) {
    // The converted bytes are a temporary that lives until the end of this statement, long enough
    // for the call that prints them.
    std::fputs((programName() + QStringLiteral(": ") + line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

// Rounded down to whole seconds, for use in messages only.
qint64 boundSeconds() { return std::chrono::duration_cast<std::chrono::seconds>(TourWindows::waitBound()).count(); }

} // namespace

ScreenshotTour::ScreenshotTour(Inputs inputs) : in_(std::move(inputs)) {
    // The setup sheet shows in its own scene only; a prompt raised by the start would stand
    // over every picture.
    in_.model.withholdStartPrompts();
}

ScreenshotTour::~ScreenshotTour() = default;

// The order of the steps carries meaning. The main window and first readings come before any
// picture, and the side panel is put back only after the checks, since they change its mode and
// place too. Any wait may throw when the app is asked to end, which skips the remaining steps and
// lands in the handler.
void ScreenshotTour::run() {
    try {
        makeFolder();
        bringUpMainWindow();
        waitForData();
        shootScenes();
        shootSettings();
        shootSidePanel();
        // The checks save through this tour's own method, so a picture they take is counted like
        // the others.
        TourChecks::Context context{in_.model, in_.shell, in_.updater,
                                    [this](QWidget* window, const QString& fileName) { save(window, fileName); }};
        if (TourChecks::writeReport(TourChecks::run(context), path(reportFile))) written_.insert(reportFile);
        restoreSidePanel();
        shootSidebar();
        restoreMainWindowFrame();
    } catch (const TourWindows::AppEnding&) {
        // The app ends once this returns: what the tour changed of the user's goes back first,
        // so that what the quit saves is theirs.
        putBack();
        return;
    }
    finished_ = true;
    // Every scene has been shot by now, so a pattern name still in the plan means a scene with a
    // sheet showed no second window. It can never be in the written set and therefore makes the
    // status 1.
    const QStringList missing = notWritten();
    if (!missing.isEmpty())
        say(QStringLiteral("the screenshot tour could not write ") + missing.join(QStringLiteral(", ")) +
            QLatin1Char('.'));
    // No child process to stop: the network is read over netlink, with no helper program.
    QCoreApplication::exit(missing.isEmpty() ? 0 : 1);
}

QString ScreenshotTour::unfinished() const {
    const QStringList missing = notWritten();
    QString line = programName() + QStringLiteral(": the screenshot tour was cut short");
    if (!missing.isEmpty()) line += QStringLiteral(" and did not write ") + missing.join(QStringLiteral(", "));
    return line + QStringLiteral(".\n");
}

// Once shot, a scene such as "10-setup" with one other window at index 1 plans "10-setup.png" and
// "10-setup-w1.png"; before that the second name is "10-setup-w*.png".
QStringList ScreenshotTour::planned() const {
    QStringList names;
    // A tour cut short before the scenes began has no list yet, so one is built just for its
    // names. Building runs none of the scene changes.
    const std::vector<TourScene> scenes =
        scenes_.empty() ? TourScenes::build(in_.model, in_.storage, in_.model.codexEnabled()) : scenes_;
    for (size_t i = 0; i < scenes.size(); ++i) {
        names << scenes[i].name + QStringLiteral(".png");
        // This list grows by one entry per scene as it is shot, so in an interrupted tour it is
        // shorter than the list of scenes.
        const QStringList others = i < otherWindows_.size() ? otherWindows_[i] : QStringList();
        if (!others.isEmpty()) names << others;
        else if (scenes[i].sheet) names << scenes[i].name + QStringLiteral("-w*.png");
    }
    for (const SettingsVariant& variant : settingsVariants()) names << settingsFile(variant);
    if (sidePanelAvailable())
        for (SidePanelMode mode : sidePanelModes) names << sidePanelFile(mode);
    if (in_.updater) names << updateFile;
    names << reportFile << QStringLiteral("0-sidebar.png");
    return names;
}

QStringList ScreenshotTour::notWritten() const {
    QStringList names = planned();
    // Removing in place keeps the planned order for the message.
    names.removeIf([this](const QString& name) { return written_.contains(name); });
    return names;
}

QString ScreenshotTour::path(const QString& fileName) const { return in_.folder + QLatin1Char('/') + fileName; }

void ScreenshotTour::save(QWidget* window, const QString& fileName) {
    // A picture that fails to save is simply not counted, which is enough for it to be named at
    // the end.
    if (WindowCapture::save(window, path(fileName))) written_.insert(fileName);
}

// Both waits share one deadline, so together they are held to a single bound.
void ScreenshotTour::readyFor(const QString& picture, const std::function<bool()>& ready, QDeadlineTimer deadline) {
    const bool shown = waitFor(ready, deadline);
    // The settling stands first in the condition so that it runs even when the screen never became
    // ready; the picture then at least shows what has been drawn.
    if (!TourWindows::settleAndDraw(deadline) || !shown)
        say(QStringLiteral("%1 was taken after %2 s of waiting, before its screen was ready.")
                .arg(picture)
                .arg(boundSeconds()));
}

// Reached from any step, so each part first looks whether there is something to put back. The kept
// tab is set only during the settings pictures, and its presence also tells that a variant's
// palette may still be in force.
void ScreenshotTour::putBack() {
    if (settingsTab_) {
        in_.shell.applyAppearance();
        in_.model.setSettingsTab(*settingsTab_);
        settingsTab_.reset();
    }
    restoreSidePanel();
    restoreMainWindowFrame();
}

// Missing parent folders are made as well, and a folder that already exists is fine.
void ScreenshotTour::makeFolder() { QDir().mkpath(in_.folder); }

// Waits in short slices so that the request for a window can be repeated.
void ScreenshotTour::bringUpMainWindow() {
    const QDeadlineTimer deadline(TourWindows::waitBound());
    const auto up = [] { return onScreen(TourWindows::firstVisibleMain()); };
    while (!up() && !deadline.hasExpired()) {
        // A window that is visible but not yet on screen is only waited for, not asked for again.
        if (!TourWindows::firstVisibleMain()) in_.model.showMainWindow();
        // A slice is 300 ms or whatever is left: with 120 ms to go it lasts 120 ms, so the loop
        // keeps to its deadline.
        waitFor(up,
                QDeadlineTimer(std::min<std::chrono::nanoseconds>(askAgainAfter, deadline.remainingTimeAsDuration())));
    }
    QWidget* window = TourWindows::firstMain();
    // Without a window no frame is kept, and the later restoring then does nothing.
    if (!window) return;
    mainWindow_ = window;
    // Both the live geometry and the stored place must be read before the window is moved to the
    // sharp screen below.
    mainFrame_ = window->geometry();
    storedFrame_ = in_.shell.keepWindowFrame();
    WindowCapture::placeOnSharpScreen(window);
    WindowCapture::parkPointer(window);
}

void ScreenshotTour::waitForData() {
    const QDeadlineTimer deadline(TourWindows::waitBound());
    const bool in = waitFor(
        [this] {
            // Ready means four things at once: the aggregate exists, it is not being scanned, the
            // environments are in, and storage has a scan result. Running out of time does not
            // stop the tour.
            const auto& agg = in_.model.agg();
            return agg && !agg->isScanning && in_.model.environments() && in_.storage.scan();
        },
        deadline);
    if (!TourWindows::settleAndDraw(deadline) || !in)
        say(QStringLiteral("the first readings were not all in after %1 s; the pictures show what there was.")
                .arg(boundSeconds()));
}

void ScreenshotTour::shootScenes() {
    const bool codexOn = in_.model.codexEnabled();
    scenes_ = TourScenes::build(in_.model, in_.storage, codexOn);
    // Having a scan result does not mean that no scan is running, so with Codex on the tour also
    // waits for scanning to stop. It goes on after the bound either way.
    if (codexOn) waitFor([this] { return !in_.storage.isScanning(); }, QDeadlineTimer(TourWindows::waitBound()));
    for (const TourScene& scene : scenes_) {
        scene.change();
        // Looked up afresh for each scene and brought to the front.
        if (QWidget* window = TourWindows::firstMain()) {
            window->show();
            window->raise();
            window->activateWindow();
        }
        // The minimum pause comes before the deadline below is created, so it takes nothing from
        // the time allowed for getting ready.
        if (scene.atLeast > 0) TourWindows::pause(scene.atLeast);
        readyFor(
            scene.name + QStringLiteral(".png"),
            [this] { return onScreen(TourWindows::firstMain()) && in_.shell.sheetsInPlace(); },
            QDeadlineTimer(TourWindows::waitBound()));
        // A copy of guarded pointers: a window that goes away while others are being saved reads
        // as null and is skipped.
        const QList<QPointer<QWidget>> windows = TourWindows::list();
        // Added even when the scene has no other window, because the plan matches these entries to
        // scenes by index.
        QStringList& others = otherWindows_.emplace_back();
        for (qsizetype i = 0; i < windows.size(); ++i) {
            QWidget* window = windows[i];
            // A window 400 wide is skipped, one 401 wide is saved. Skipped windows still use up
            // their index, so the numbers in the file names can have gaps.
            if (!window || !window->isVisible() || window->width() <= narrowestShot) continue;
            if (TourWindows::isMain(window)) {
                save(window, scene.name + QStringLiteral(".png"));
                continue;
            }
            // Recorded before saving, so that a failed save stays in the plan and is reported.
            others << scene.name + QStringLiteral("-w%1.png").arg(i);
            save(window, others.last());
        }
    }
    // With Codex off the last scene leaves the settings sheet open, and it must be down before the
    // settings view is shot by itself.
    in_.model.setShowSettings(false);
    waitFor([this] { return in_.shell.sheetsInPlace(); }, QDeadlineTimer(TourWindows::waitBound()));
}

void ScreenshotTour::shootSettings() {
    // Keeping the tab also arms the restoring in putBack, so it comes before the palette is first
    // changed.
    settingsTab_ = in_.model.settingsTab();
    in_.model.setSettingsTab("general");
    for (const SettingsVariant& variant : settingsVariants()) {
        in_.model.setSettingsTab(variant.tab);
        // The kit's colours follow the app's palette, so the variant's appearance is the app's
        // while its window is up.
        QApplication::setPalette(Theme::palette(variant.appearance));
        // A fresh view for each variant, in a window of its own rather than as a sheet, built
        // after the tab and palette are set and destroyed at the end of the round.
        const std::unique_ptr<SettingsView> view(
            settingsSheet(in_.model, in_.storage, in_.shell.settingsDesktop(nullptr)));
        view->setWindowFlags(titledOnly);
        view->setWindowTitle(QString());
        // The general tab is shot at 600 by 560, other tabs at 600 by 900.
        view->setFixedSize(600, variant.tab == "general" ? 560 : 900);
        view->move(0, 0);
        WindowCapture::placeOnSharpScreen(view.get());
        view->show();
        readyFor(
            settingsFile(variant), [&view] { return onScreen(view.get()); }, QDeadlineTimer(TourWindows::waitBound()));
        save(view.get(), settingsFile(variant));
        view->hide();
    }
    in_.shell.applyAppearance();
    in_.model.setSettingsTab(*settingsTab_);
    // Emptied so that a later interruption does not put the tab back a second time.
    settingsTab_.reset();
    in_.model.setShowSetup(false);
}

void ScreenshotTour::shootSidePanel() {
    AppModel& model = in_.model;
    // Taken before the first change below, since it is what restoreSidePanel writes back.
    sidePanel_ = model.keepSidePanelSettings();
    model.setSidePanelEnabled(true);
    // If the sharp screen has no number, the panel's screen setting is left as it is.
    if (auto number = WindowCapture::screenNumber(WindowCapture::sharpScreen())) model.setSidePanelScreen(*number);
    // At rest: shown where its mode puts it, its slide over.
    const auto atRest = [this] {
        // Neither the panel nor its slide need exist; a missing slide counts as one that is not
        // running.
        const QPropertyAnimation* slide = in_.shell.sidePanel() ? in_.shell.sidePanel()->slide() : nullptr;
        return onScreen(TourWindows::sidePanel()) && !(slide && slide->state() == QAbstractAnimation::Running);
    };
    for (SidePanelMode mode : sidePanelModes) {
        // Set even where the panel is unavailable, so the checks start from the same mode on every
        // platform.
        model.setSidePanelMode(mode);
        if (!sidePanelAvailable()) continue;
        readyFor(sidePanelFile(mode), atRest, QDeadlineTimer(TourWindows::waitBound()));
        // Fetched after the wait, since the mode change may have replaced it. Without a panel
        // nothing is saved and the file is reported.
        if (QWidget* panel = TourWindows::sidePanel()) save(panel, sidePanelFile(mode));
    }
}

void ScreenshotTour::restoreSidePanel() {
    // Called at the normal end and again from putBack, so a second call has to be harmless.
    if (!sidePanel_) return;
    in_.model.putBackSettings(*sidePanel_);
    sidePanel_.reset();
}

// Shoots a separate sidebar of fixed size, filled from the shell's current inputs, so the picture
// does not depend on the main window.
void ScreenshotTour::shootSidebar() {
    const QString fileName = QStringLiteral("0-sidebar.png");
    sidebarWindow_ = std::make_unique<QWidget>(nullptr, titledOnly);
    sidebarWindow_->setFixedSize(sidebarSize);
    auto* layout = new QVBoxLayout(sidebarWindow_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Owned by the window it is given as parent, which deletes it.
    auto* sidebar = new Sidebar(sidebarWindow_.get());
    fillSidebar(*sidebar, MainWindowViewModel::build(in_.shell.inputs()));
    layout->addWidget(sidebar);
    WindowCapture::placeOnSharpScreen(sidebarWindow_.get());
    sidebarWindow_->show();
    readyFor(
        fileName, [this] { return onScreen(sidebarWindow_.get()); }, QDeadlineTimer(TourWindows::waitBound()));
    save(sidebarWindow_.get(), fileName);
}

void ScreenshotTour::restoreMainWindowFrame() {
    // Empty when no main window was found or the frame has already been put back.
    if (!mainFrame_) return;
    // The checks close the main window, which goes with its widgets; the one they brought
    // back takes the frame.
    QWidget* window = mainWindow_ ? mainWindow_.data() : TourWindows::firstMain();
    if (window) window->setGeometry(*mainFrame_);
    mainFrame_.reset();
    // The window saves its place as it moves; once the move back is handled, the stored place
    // is the user's again, as it was written, also when the app is ending and the move would
    // come too late.
    TourWindows::handlePosted();
    if (storedFrame_) in_.shell.putBackWindowFrame(*storedFrame_);
    storedFrame_.reset();
}
