// The screenshot tour: the wording of its report lines, and the whole tour as the app runs it
// with "--demo", offscreen on two screens of which the second is sharp (device pixel ratio 2),
// in a private home with fixed time zone and language, on a private session bus whose
// notification service is a stand-in. The run checks the files, the pictures' sizes, the
// report, the notifications, and that the home folder is left as it was, byte for byte. The
// demo is asked for with one dash ("-demo"), which the app takes as "--demo" everywhere. A
// live tour in a home without the hook shows the setup sheet in its own scene only, and leaves
// the user's settings as they were. With every core of the machine busy the tour still writes
// every picture whole; a tour that could not write a file, or was ended by a signal, says what it
// did not write and ends with status 1, and one ended by a signal leaves the user's settings as
// they were.
// With TARROW_SCREENSHOT_DIR set, the run's pictures are kept there, to look at.

#include "Shell/Tour/TourChecks.h"
#include "Shell/Tour/WindowCapture.h"

#include "Tarrow/Model/NotificationBus.h"
#include "Platform/Files.h"
#include "TestSupport/BuildPaths.h"
#include "TestSupport/FolderState.h"
#include "TestSupport/RunProgram.h"
#include "TestSupport/TempDir.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <sched.h>

#include <csignal>
#include <cstdlib>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <thread>

namespace {

TEST(TourChecks, Wording) {
    EXPECT_EQ(TourChecks::clickLine(false, SidePanelMode::hidden),
              "pinned=false: after a click outside the panel it is hidden (expected hidden)");
    EXPECT_EQ(TourChecks::clickLine(true, SidePanelMode::minimal),
              "pinned=true: after a click outside the panel it is minimal (expected expanded)");
    struct Edge {
        QRectF panel;
        QString edge;
    };
    const QRectF area(100, 30, 1000, 700); // right side at 1100
    for (const Edge& c : std::vector<Edge>{{{100, 50, 300, 400}, "left"},
                                           {{101.9, 50, 300, 400}, "left"},
                                           {{102, 50, 300, 400}, "neither"}, // the tolerance is strict
                                           {{800, 50, 300, 400}, "right"},
                                           {{798.5, 50, 300, 400}, "right"},
                                           {{500, 50, 300, 400}, "neither"}}) {
        SCOPED_TRACE(c.panel.x());
        EXPECT_EQ(TourChecks::dockedEdge(c.panel, area), c.edge);
    }
    EXPECT_EQ(TourChecks::dropLine("left, near the top", "left", SidePanelEdge::left, 0.0, 2),
              "dropped left, near the top: docked left edge, left saved, height 0.00, screens: 2");
    EXPECT_EQ(TourChecks::dropLine("right, near the bottom", "neither", SidePanelEdge::right, 1.0, 1),
              "dropped right, near the bottom: docked neither edge, right saved, height 1.00, screens: 1");
}

// Where the pointer happened to rest would otherwise open a popover in the first pictures.
TEST(WindowCapture, ThePointerWaitsBelowTheWindow) {
    QWidget window;
    window.resize(400, 300);
    window.move(20, 20);
    window.show();
    const QRect screen = window.screen()->geometry();
    QCursor::setPos(window.mapToGlobal(QPoint(200, 150)));
    WindowCapture::parkPointer(&window);
    EXPECT_EQ(QCursor::pos(), QPoint(screen.center().x(), screen.bottom()));
    EXPECT_FALSE(window.frameGeometry().contains(QCursor::pos()));
}

QSize pngSize(const QString& path) { return QImageReader(path).size(); }

QJsonObject jsonObject(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

QJsonObject settingsIn(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? jsonObject(file.readAll()) : QJsonObject();
}

// The settings file holds the values planted, no more and no fewer.
void expectSettingsAsPlanted(const std::string& path, const char* planted) {
    const QJsonObject now = settingsIn(path);
    EXPECT_EQ(now, jsonObject(planted)) << QJsonDocument(now).toJson(QJsonDocument::Compact).toStdString();
}

// Where a tour's pictures go: kept below TARROW_SCREENSHOT_DIR when it is set.
std::string shotsFolder(const TempDir& dir, const std::string& name) {
    const char* keep = std::getenv("TARROW_SCREENSHOT_DIR");
    const std::string shots = keep && *keep ? std::string(keep) + "/" + name : dir / "shots";
    QDir(QString::fromStdString(shots)).removeRecursively();
    return shots;
}

// The app's environment for a tour with `home` as the home folder and the notifications on
// `bus`: offscreen on a standard screen and a sharp one of 1,600 × 1,000 points, with fixed
// time zone and language. The tour waits for each picture's screen far longer than the test
// would (an hour), so that only a screen that never comes makes it take a picture unready.
std::vector<std::string> tourEnvironment(const TempDir& dir, const std::string& home, const NotificationBus& bus) {
    const std::string screens = dir.write(
        "screens.json",
        R"({"screens": [{"name": "standard", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},)"
        R"( {"name": "sharp", "x": 1920, "y": 0, "width": 3200, "height": 2000, "logicalDpi": 96, "dpr": 2}]})");
    const std::string runtime = dir / "runtime";
    QDir().mkpath(QString::fromStdString(runtime));
    QFile::setPermissions(QString::fromStdString(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return environmentWith({
        "HOME=" + home,
        "XDG_RUNTIME_DIR=" + runtime,
        "XDG_CONFIG_HOME=" + (home + "/.config"),
        "XDG_DATA_HOME=" + (home + "/.local/share"),
        "CLAUDE_CONFIG_DIR=",
        "CODEX_HOME=",
        "QT_QPA_PLATFORM=offscreen:configfile=" + screens,
        "QT_SCALE_FACTOR=",
        "QT_ENABLE_HIGHDPI_SCALING=",
        "TZ=Europe/Berlin",
        "LANG=C.UTF-8",
        "LC_ALL=C.UTF-8",
        "DBUS_SESSION_BUS_ADDRESS=" + bus.bus.address().toStdString(),
        "ASAN_OPTIONS=detect_leaks=0",
        "TARROW_TOUR_WAIT_SECONDS=3600",
    });
}

// Every main-window scene, the Codex block included (the demo turns Codex on).
const QStringList demoScenes = {"1-activity",
                                "1b-system",
                                "1c-system-day",
                                "2-sessions",
                                "3-environments",
                                "3b-volumes",
                                "4-usage-overview",
                                "5-usage-tokens",
                                "6-usage-projects",
                                "7-usage-models",
                                "8-storage-overview",
                                "8b-storage-overview",
                                "9-storage-files",
                                "9b-storage-locations",
                                "10-setup",
                                "13-settings-sheet",
                                "14-codex-sessions",
                                "15-codex-usage-overview",
                                "16-codex-usage-tokens",
                                "17-codex-usage-projects",
                                "18-codex-usage-models",
                                "19-codex-storage-overview",
                                "20-codex-storage-locations",
                                "21-codex-storage-projects",
                                "22-codex-storage-files",
                                "23-storage-all"};

// A picture read whole, drawn: it decodes to its end, and it is more than one colour.
void expectWhole(const QString& path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << path.toStdString() << ": " << reader.errorString().toStdString();
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < pixels.height() && colours.size() < 2; y += 7)
        for (int x = 0; x < pixels.width() && colours.size() < 2; x += 7) colours.insert(pixels.pixel(x, y));
    EXPECT_GT(colours.size(), 1u) << path.toStdString() << " is all one colour";
}

// The files of a whole demo tour in `folder`: every scene at the main window's default size
// with the setup and settings sheets beside theirs, the settings, side-panel, update and
// sidebar pictures, and the report; each picture whole.
void expectEveryDemoPicture(const QDir& folder) {
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    const QSize mainWindow(2 * 1280, 2 * 820); // the window's default size, at ratio 2
    for (const QString& scene : demoScenes) {
        SCOPED_TRACE(scene.toStdString());
        EXPECT_EQ(pngSize(folder.filePath(scene + ".png")), mainWindow);
    }
    std::map<QString, QSize> fixed = {
        {"12-settings-dark.png", {1200, 1120}},
        {"12-settings-light.png", {1200, 1120}},
        {"12-settings-monitoring.png", {1200, 1800}},
        {"0-sidebar.png", {520, 1640}},
    };
    for (const auto& [name, size] : fixed) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(pngSize(folder.filePath(name)), size);
    }
    for (const char* mode : {"hidden", "minimal", "expanded"}) {
        const QSize size = pngSize(folder.filePath(QStringLiteral("11-dock-%1.png").arg(mode)));
        SCOPED_TRACE(mode);
        EXPECT_TRUE(size.isValid());
        EXPECT_EQ(size.width() % 2, 0);
        EXPECT_EQ(size.height() % 2, 0);
    }
    QStringList expected;
    for (const QString& scene : demoScenes) expected << scene + ".png";
    for (const auto& [name, size] : fixed) expected << name;
    expected << "11-dock-hidden.png"
             << "11-dock-minimal.png"
             << "11-dock-expanded.png"
             << "14-update-over-settings.png"
             << "dock-autoclose.txt";
    // The setup and settings sheets of scenes 10 and 13 are windows of their own.
    QStringList sheets = files.filter("-w");
    EXPECT_EQ(sheets.size(), 2) << sheets.join(", ").toStdString();
    for (const QString& sheet : sheets)
        EXPECT_TRUE(sheet.startsWith("10-setup-w") || sheet.startsWith("13-settings-sheet-w")) << sheet.toStdString();
    expected << sheets;
    expected.sort();
    EXPECT_EQ(files, expected);
    for (const QString& file : files)
        if (file.endsWith(".png")) expectWhole(folder.filePath(file));
}

TEST(ScreenshotTourRun, DemoTourOnTwoScreens) {
    NotificationBus notifications({QStringLiteral("body"), QStringLiteral("body-markup")});
    NEEDS_DBUS_DAEMON(notifications.bus);
    TempDir dir;
    const std::string shots = shotsFolder(dir, "tour");
    // The user's side panel: off, at the left edge, low; the taskbar entry off. The warning
    // about this disk's free space is off, so that how full the test machine is cannot add a
    // notification.
    const std::string home = dir / "home";
    const std::string settingsPath = dir.write(
        "home/.config/Tarrow/settings.json",
        R"({"showInDock": false, "dockEnabled": false, "dockEdge": "left", "dockPosition": 0.75, "freeGB": 0})");
    ::chmod(settingsPath.c_str(), 0644);
    const auto homeBefore = folderState(home);
    const std::string input = dir.write("stdin", "");
    const std::vector<std::string> environment = tourEnvironment(dir, home, notifications);
    const std::string app = BuildPaths::appProgram();
    const ProgramRun run = runProgram(app, {app, "-demo", "--snapshot", shots}, input, environment);
    ASSERT_EQ(run.status, 0) << run.output;

    // The app found the notification service on the private bus, and the tour sent it nothing:
    // the demo's picture, its item left running and its plan readings included, is no news to
    // the desktop it runs on.
    QDBusConnection client = notifications.bus.connect(QStringLiteral("tour-client"));
    ASSERT_TRUE(notifications.roundTrip(client));
    QStringList askedBy = notifications.service.askedBy();
    askedBy.removeAll(client.baseService());
    EXPECT_EQ(askedBy.size(), 1) << askedBy.join(", ").toStdString();
    for (const auto& call : notifications.service.calls())
        ADD_FAILURE() << "notification sent: " << call.summary.toStdString() << " / " << call.body.toStdString();

    const QDir folder(QString::fromStdString(shots));
    expectEveryDemoPicture(folder);

    QFile report(folder.filePath("dock-autoclose.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    EXPECT_FALSE(text.endsWith('\n'));
    const QStringList lines = text.split('\n');
    const QStringList want = {
        "pinned=false: after a click outside the panel it is hidden (expected hidden)",
        "pinned=true: after a click outside the panel it is expanded (expected expanded)",
        "closed session chosen, after three refreshes: still chosen",
        "taskbar presence with \"Show in the taskbar\" off: in while the window is open, out after it closes (the "
        "app's own record, read back; the desktop's taskbar is not asked)",
        // The main window the check before closed is gone, and the one it opened again is newer
        // than the side panel.
        "settings with the main window closed (closed): window shown, sheet attached [windows: sidePanel, main]",
        "update window with Settings open: Settings attached, update window shown over it",
    };
    ASSERT_EQ(lines.size(), 8) << text.toStdString();
    for (int i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i], want[i]);
    EXPECT_TRUE(lines[6].startsWith("dropped left, near the top: docked left edge, left saved, height "))
        << lines[6].toStdString();
    EXPECT_TRUE(lines[6].endsWith(", screens: 2")) << lines[6].toStdString();
    EXPECT_TRUE(lines[7].startsWith("dropped right, near the bottom: docked right edge, right saved, height "))
        << lines[7].toStdString();

    // The demo wrote nothing of the user's: no index store, no settings, no mode changed.
    EXPECT_EQ(folderState(home), homeBefore);
    // The user's side panel and taskbar settings are theirs again.
    const QJsonObject settings = settingsIn(settingsPath);
    EXPECT_EQ(settings.value("dockEnabled").toBool(true), false);
    EXPECT_EQ(settings.value("dockEdge").toString(), "left");
    EXPECT_DOUBLE_EQ(settings.value("dockPosition").toDouble(), 0.75);
    EXPECT_EQ(settings.value("showInDock").toBool(true), false);
}

// Without "--demo", in a home where the hook is not installed: what is installed is read off
// the GUI thread, after the start; the setup sheet it would raise then must not stand over
// the tour's scenes. Only the setup scene shows it, as a window of its own. The side-panel
// settings the tour changes are the user's again at its end, each as the file held it.
TEST(ScreenshotTourRun, LiveTourInAHomeWithoutTheHookShowsTheSetupSheetInItsSceneOnly) {
    NotificationBus notifications({QStringLiteral("body"), QStringLiteral("body-markup")});
    NEEDS_DBUS_DAEMON(notifications.bus);
    TempDir dir;
    const std::string shots = shotsFolder(dir, "live-tour");
    const std::string home = dir / "home";
    // Nothing of this machine's disk or of the leftovers the run finds reaches the desktop. The
    // side panel is off, last open in its minimal form, on the main screen (no "dockScreen");
    // the window has its place, which the tour moves it from and back to.
    const char* planted = R"({"freeGB": 0, "notifyLeftovers": false, "dockEnabled": false, "dockMode": "hidden",)"
                          R"( "lastOpenDockMode": "minimal", "dockEdge": "left", "dockPosition": 0.75,)"
                          R"( "mainWindowFrame": "{{100, 120}, {1300, 840}}", "projectFolders": {}})";
    const std::string settingsPath = dir.write("home/.config/Tarrow/settings.json", planted);
    const std::string app = BuildPaths::appProgram();
    const ProgramRun run =
        runProgram(app, {app, "--snapshot", shots}, dir.write("stdin", ""), tourEnvironment(dir, home, notifications));
    ASSERT_EQ(run.status, 0) << run.output;

    const QDir folder(QString::fromStdString(shots));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    EXPECT_TRUE(files.contains("1-activity.png")) << files.join(", ").toStdString();
    EXPECT_TRUE(files.contains("9b-storage-locations.png")) << files.join(", ").toStdString();
    const QStringList sheets = files.filter("-w");
    EXPECT_EQ(sheets.size(), 2) << sheets.join(", ").toStdString();
    for (const QString& sheet : sheets)
        EXPECT_TRUE(sheet.startsWith("10-setup-w") || sheet.startsWith("13-settings-sheet-w")) << sheet.toStdString();
    expectSettingsAsPlanted(settingsPath, planted);
}

// Every core this process may run on busy for as long as it lives: a loop of the shell's per
// core. A run pinned to two cores of a larger machine gets two, not one for every core there.
class BusyCores {
public:
    BusyCores() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                              ? CPU_COUNT(&allowed)
                              : static_cast<int>(std::thread::hardware_concurrency());
        const std::string input = dir_.write("stdin", "");
        for (int core = 0; core < std::max(1, cores); ++core)
            pids_.push_back(startProgram("/bin/sh", {"sh", "-c", "while :; do :; done"}, input, dir_ / "busy.out",
                                         environmentWith({})));
    }
    ~BusyCores() {
        for (pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitForProgram(pid);
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    TempDir dir_;
    std::vector<pid_t> pids_;
};

// The tour on a machine whose every core is busy: each picture waits for its screen, however
// slowly the screen comes, and none is taken before it is ready.
TEST(ScreenshotTourRun, EveryPictureIsWholeWithEveryCoreBusy) {
    NotificationBus notifications({QStringLiteral("body"), QStringLiteral("body-markup")});
    NEEDS_DBUS_DAEMON(notifications.bus);
    TempDir dir;
    const std::string shots = shotsFolder(dir, "busy-tour");
    const std::string home = dir / "home";
    dir.write("home/.config/Tarrow/settings.json", R"({"freeGB": 0})");
    const std::string app = BuildPaths::appProgram();
    ProgramRun run;
    {
        const BusyCores busy;
        run = runProgram(app, {app, "-demo", "--snapshot", shots}, dir.write("stdin", ""),
                         tourEnvironment(dir, home, notifications));
    }
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("before its screen was ready"), std::string::npos) << run.output;
    expectEveryDemoPicture(QDir(QString::fromStdString(shots)));
}

// A tour ended by a signal (SIGTERM, SIGHUP or SIGINT) says on standard error which files it did not write
// and ends with status 1, live and demo alike; the pictures it did write are whole, and the
// user's side-panel settings are theirs again, each as the file held it, absent ones absent.
// Cut while it shoots the side panel, it has changed those settings; cut in its scenes, it names
// the sheets' pictures of the scenes to come, whose window numbers are not known yet.
// Each cut is a test of its own: a whole tour up to its cut takes minutes on a crowded machine.
struct TourCut {
    const char* name;
    std::vector<std::string> options;
    QString cutOnceWritten;
    int signal;
    friend void PrintTo(const TourCut& cut, std::ostream* out) { *out << cut.name; }
};

class ScreenshotTourCutShort : public testing::TestWithParam<TourCut> {};

TEST_P(ScreenshotTourCutShort, SaysWhatItDidNotWriteAndFails) {
    NotificationBus notifications({QStringLiteral("body"), QStringLiteral("body-markup")});
    NEEDS_DBUS_DAEMON(notifications.bus);
    const QStringList sheetPatterns = {"10-setup-w*.png", "13-settings-sheet-w*.png"};
    const TourCut& c = GetParam();
    TempDir dir;
    const std::string shots = dir / "shots";
    const std::string home = dir / "home";
    // No last open mode and no screen stored; the window has its place.
    const char* planted = R"({"dockEnabled": false, "dockMode": "hidden", "dockEdge": "left", "dockPosition": 0.75,)"
                          R"( "freeGB": 0, "notifyLeftovers": false, "mainWindowFrame": "{{100, 120}, {1300, 840}}",)"
                          R"( "projectFolders": {}})";
    const std::string settingsPath = dir.write("home/.config/Tarrow/settings.json", planted);
    const std::string app = BuildPaths::appProgram();
    std::vector<std::string> arguments = {app};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"--snapshot", shots});
    const std::string output = dir / "output";
    const pid_t pid =
        startProgram(app, arguments, dir.write("stdin", ""), output, tourEnvironment(dir, home, notifications));
    ASSERT_GT(pid, 0);
    const QDir folder(QString::fromStdString(shots));
    // However slowly the tour comes to the file, until it has or the app has ended; the
    // test's time limit names a tour that does neither.
    const bool reached = QTest::qWaitFor([&] { return folder.exists(c.cutOnceWritten) || programEnded(pid); },
                                         std::numeric_limits<int>::max()) &&
                         folder.exists(c.cutOnceWritten);
    ::kill(pid, c.signal);
    const int status = waitForProgram(pid);
    const std::string said = Files::read(output).value_or("");
    ASSERT_TRUE(reached) << said;
    EXPECT_EQ(status, 1) << said;
    const std::string cutShort = "the screenshot tour was cut short and did not write ";
    const size_t at = said.find(cutShort);
    ASSERT_NE(at, std::string::npos) << said;
    const std::string named = said.substr(at + cutShort.size(), said.find('\n', at) - at - cutShort.size());
    // What it names it did not write, and what it did write it does not name.
    EXPECT_NE(named.find("dock-autoclose.txt"), std::string::npos) << named;
    EXPECT_TRUE(named.ends_with("0-sidebar.png.")) << named;
    const QStringList files = folder.entryList(QDir::Files);
    for (const QString& file : files) {
        EXPECT_EQ(named.find(file.toStdString()), std::string::npos) << file.toStdString() << " was written";
        if (file.endsWith(".png")) expectWhole(folder.filePath(file));
    }
    const bool inScenes = !files.contains("13-settings-sheet.png");
    for (const QString& sheet : sheetPatterns)
        EXPECT_EQ(named.find(sheet.toStdString()) != std::string::npos, inScenes) << sheet.toStdString();
    if (!inScenes) {
        // The scenes before the Codex block, which the live tour has no Codex for, and their
        // sheets' pictures.
        for (const QString& scene : demoScenes.mid(0, demoScenes.indexOf("14-codex-sessions")))
            EXPECT_TRUE(folder.exists(scene + ".png")) << scene.toStdString();
        EXPECT_EQ(files.filter("-w").size(), 2) << files.join(", ").toStdString();
    }
    expectSettingsAsPlanted(settingsPath, planted);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ScreenshotTourCutShort,
                         testing::Values(TourCut{"LiveInTheSidePanelShots", {}, "11-dock-minimal.png", SIGTERM},
                                         TourCut{"DemoInTheSidePanelShots", {"-demo"}, "11-dock-minimal.png", SIGHUP},
                                         TourCut{"LiveInTheScenes", {}, "1b-system.png", SIGINT}),
                         [](const testing::TestParamInfo<TourCut>& info) { return std::string(info.param.name); });

// A tour that runs to its end but could not write some of its files (a folder in the way of
// each) names every one of them and ends with status 1: a scene's picture, the setup sheet's
// (beside the main window, under whatever number its window has) and the report.
TEST(ScreenshotTourRun, ATourThatCouldNotWriteAFileSaysWhichAndFails) {
    NotificationBus notifications({QStringLiteral("body"), QStringLiteral("body-markup")});
    NEEDS_DBUS_DAEMON(notifications.bus);
    TempDir dir;
    const std::string shots = dir / "shots";
    const std::string home = dir / "home";
    dir.write("home/.config/Tarrow/settings.json", R"({"freeGB": 0, "notifyLeftovers": false})");
    const QDir folder(QString::fromStdString(shots));
    const QStringList inTheWay = {"4-usage-overview.png", "dock-autoclose.txt"};
    for (const QString& name : inTheWay) ASSERT_TRUE(folder.mkpath(name));
    for (int window = 0; window < 10; ++window)
        ASSERT_TRUE(folder.mkpath(QStringLiteral("10-setup-w%1.png").arg(window)));
    const std::string app = BuildPaths::appProgram();
    const ProgramRun run =
        runProgram(app, {app, "--snapshot", shots}, dir.write("stdin", ""), tourEnvironment(dir, home, notifications));
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string couldNot = "the screenshot tour could not write ";
    const size_t at = run.output.find(couldNot);
    ASSERT_NE(at, std::string::npos) << run.output;
    const QString named = QString::fromStdString(
        run.output.substr(at + couldNot.size(), run.output.find('\n', at) - at - couldNot.size()));
    QStringList expected = inTheWay;
    expected.insert(1, named.section(", ", 1, 1));
    EXPECT_TRUE(expected[1].startsWith("10-setup-w")) << named.toStdString();
    EXPECT_TRUE(folder.exists(expected[1])) << named.toStdString();
    EXPECT_EQ(named.toStdString(), (expected.join(", ") + ".").toStdString());
    // The rest is written.
    EXPECT_TRUE(folder.exists("1-activity.png"));
    EXPECT_TRUE(folder.exists("13-settings-sheet.png"));
    EXPECT_TRUE(folder.exists("0-sidebar.png"));
}

} // namespace
