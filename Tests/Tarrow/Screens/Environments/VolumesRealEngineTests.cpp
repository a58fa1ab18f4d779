// The volume browser against a real Docker engine, only when asked for: TARROW_REAL_DOCKER=1
// with an engine that answers (DOCKER_HOST may name its socket) and an image that has `sh` and
// `sleep` (TARROW_REAL_DOCKER_IMAGE, "local/busy" by default). It makes its own volumes and
// containers, all named with one random prefix, and removes whatever of them is left.
// With TARROW_SCREENSHOT_DIR set it also saves the browser as it shows that engine.

#include "Screens/Environments/EnvironmentsView.h"
#include "Screens/Environments/VolumesView.h"

#include "Kit/Theme.h"

#include "Activity/Volumes.h"
#include "Environments/EnvironmentScanner.h"
#include "System/ProcessSampler.h"
#include "System/CommandRunner.h"
#include "System/ToolRunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Taken once, so the scan's clock and the view model built from it use the same instant and no age
// shifts between them.
const Instant now = Instant::now();

// A call that yields no result becomes a default one, so callers can read `ok()` and `out` without
// unwrapping an optional.
CommandRunner::Result docker(const std::vector<std::string>& arguments) {
    return CommandRunner::tool("docker", arguments, 60).value_or(CommandRunner::Result{});
}

// Splits into a set, which drops empty lines, order and repeats, so comparisons do not hang on the
// order Docker prints in. For "a\n\nb" the second step finds an end equal to its start and inserts
// nothing, and the last piece ends at the end of the text: {a, b}.
std::set<std::string> lines(const std::string& text) {
    std::set<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

class RealEngine : public testing::Test {
protected:
    // Each skip returns from here before the prefix is set. TearDown still runs after a skip, and
    // the empty prefix tells it that there is nothing to remove, so keep the prefix last.
    void SetUp() override {
        if (qEnvironmentVariable("TARROW_REAL_DOCKER") != "1") GTEST_SKIP() << "TARROW_REAL_DOCKER is not 1";
        if (!docker({"info", "--format", "{{.ServerVersion}}"}).ok()) GTEST_SKIP() << "no Docker engine answers";
        image_ = qEnvironmentVariable("TARROW_REAL_DOCKER_IMAGE", "local/busy").toStdString();
        if (!docker({"image", "inspect", image_}).ok()) GTEST_SKIP() << "no image " << image_;
        // Id128 writes the UUID as plain hex without braces or dashes; eight digits of it keep one
        // run's names apart from another's.
        prefix_ = "tarrowtest" + QUuid::createUuid().toString(QUuid::Id128).left(8).toStdString();
    }
    // Containers go first, since Docker refuses to delete a volume that a container holds, even a
    // stopped one. Results are ignored: what the test has already deleted is simply not listed any
    // more.
    void TearDown() override {
        if (prefix_.empty()) return;
        for (const auto& name : lines(docker({"ps", "-aq", "--filter", "name=" + prefix_}).out))
            docker({"rm", "-f", name});
        for (const auto& name : lines(docker({"volume", "ls", "-q", "--filter", "name=" + prefix_}).out))
            docker({"volume", "rm", "-f", name});
        // Docker names these volumes itself, without the prefix, so the filter above cannot find
        // them.
        for (const auto& name : anonymous_) docker({"volume", "rm", "-f", name});
    }
    std::string name(const std::string& part) const { return prefix_ + "-" + part; }

    std::string image_;
    std::string prefix_;
    std::vector<std::string> anonymous_;
};

TEST_F(RealEngine, ScanMatchesTheEngineAndDeletesWithTheStoppedHolderOnly) {
    ASSERT_TRUE(docker({"volume", "create", name("named")}).ok());
    ASSERT_TRUE(docker({"volume", "create", "--label", "com.docker.compose.project=" + prefix_, "--label",
                        "com.docker.compose.volume=dbdata", name("compose")})
                    .ok());
    // Run without -d, the call returns only once dd has finished, which leaves a stopped container
    // holding a volume with 300 blocks of 1024 bytes, 307,200 in all.
    ASSERT_TRUE(docker({"run", "--name", name("stopper"), "-v", name("held") + ":/data", image_, "sh", "-c",
                        "dd if=/dev/zero of=/data/blob bs=1k count=300"})
                    .ok());
    // "-v /anon" names no volume, so Docker makes an anonymous one next to the named "busy".
    ASSERT_TRUE(docker({"run", "-d", "--name", name("runner"), "-v", name("busy") + ":/data", "-v", "/anon", image_,
                        "sleep", "100000"})
                    .ok());
    for (const auto& mount :
         lines(docker({"inspect", "--format", "{{range .Mounts}}{{.Name}}\n{{end}}", name("runner")}).out))
        if (mount != name("busy")) anonymous_.push_back(mount);
    // Exactly one is needed, as the first is looked up below. An image that declares volumes of
    // its own would add more mounts and stop the test here.
    ASSERT_EQ(anonymous_.size(), 1u);

    const Volumes::Scan scan = Volumes::docker({}, [] { return now; });
    ASSERT_TRUE(scan.listed) << scan.note.value_or("");
    ASSERT_TRUE(scan.usersKnown) << scan.note.value_or("");

    // Every volume `docker volume ls` lists, with the users `docker ps -a --filter volume=` names.
    std::set<std::string> scanned;
    for (const auto& volume : scan.volumes) scanned.insert(volume.name);
    // This compares everything on the engine, not just the prefixed volumes, so nothing else may
    // add or remove volumes between the scan and this call.
    EXPECT_EQ(scanned, lines(docker({"volume", "ls", "--format", "{{.Name}}"}).out));
    for (const auto& volume : scan.volumes) {
        std::set<std::string> users;
        for (const auto& user : volume.users) users.insert(user.name);
        EXPECT_EQ(users, lines(docker({"ps", "-a", "--filter", "volume=" + volume.name, "--format", "{{.Names}}"}).out))
            << volume.name;
    }
    // ASSERT macros return without a value and cannot be used in a lambda that returns one. A
    // missing volume is therefore recorded as a failure and replaced by an empty one, so the
    // checks after it can still run.
    auto find = [&](const std::string& volumeName) {
        auto found = std::find_if(scan.volumes.begin(), scan.volumes.end(),
                                  [&](const ContainerVolume& volume) { return volume.name == volumeName; });
        EXPECT_NE(found, scan.volumes.end()) << volumeName;
        return found == scan.volumes.end() ? ContainerVolume{} : *found;
    };
    EXPECT_EQ(find(name("compose")).project(), prefix_);
    EXPECT_EQ(find(name("compose")).displayName(), "dbdata");
    EXPECT_EQ(find(name("held")).use(), ContainerVolume::Use::stopped);
    // An unknown size counts as 0 here and fails the check.
    EXPECT_GE(find(name("held")).size.value_or(0), 300 * 1024);
    EXPECT_EQ(find(name("busy")).use(), ContainerVolume::Use::running);
    EXPECT_EQ(find(name("named")).use(), ContainerVolume::Use::unused);
    EXPECT_TRUE(find(anonymous_[0]).isAnonymous());

    // In the browser: the running container's volume cannot be chosen; deleting the held one
    // takes its stopped container along.
    std::vector<std::vector<ContainerVolume>> removed;
    VolumesView::Actions actions;
    // Only records what the browser asks to delete; the engine is not touched until the recorded
    // list is passed to Volumes::remove below.
    actions.remove = [&](std::vector<ContainerVolume> volumes) { removed.push_back(std::move(volumes)); };
    VolumesView view(std::move(actions));
    // Answers yes in place of a dialog, which would otherwise wait for a user.
    view.setConfirm([](const QString&, const QString&) { return true; });
    // One round of the browser: the view hears of the scan first, then its state is read, and the
    // model built from both is applied. It captures the view and the scan by reference, so both
    // must outlive the callback.
    const auto build = [&] {
        view.scanArrived(&scan);
        VolumesViewModel::Inputs in;
        in.scan = &scan;
        in.state = view.state();
        view.apply(VolumesViewModel::build(in, now));
    };
    view.onStateChanged = build;
    build();
    // Rows are keyed by provider and volume name, as in "Docker:" plus the name.
    EXPECT_FALSE(view.row(QString::fromStdString("Docker:" + name("busy")))->checkBox()->isEnabled());
    view.row(QString::fromStdString("Docker:" + name("held")))->deleteButton()->click();
    // The row's own button hands over its volume without a tick having been set.
    ASSERT_EQ(removed.size(), 1u);

    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        // The palette belongs to the whole application, so it is put back after the pictures.
        const QPalette original = QApplication::palette();
        for (Appearance appearance : {Appearance::light, Appearance::dark}) {
            QApplication::setPalette(Theme::palette(appearance));
            view.resize(1280, 700);
            view.show();
            QApplication::processEvents();
            // The first layout at the final width settles the height the content needs; the view
            // is then stretched to it, so the picture is not cut off at 700.
            view.resize(1280, view.sizeHint().height());
            QApplication::processEvents();
            view.grab().save(folder + "/volumes-real-engine-" +
                             (appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light")) +
                             ".png");
        }
        QApplication::setPalette(original);
    }

    const Volumes::Outcome outcome = Volumes::remove(removed[0]);
    // The outcome names the volume only. That its stopped container went too is checked on the
    // engine itself, along with the running one having been left alone.
    EXPECT_EQ(outcome.deleted, (std::vector<std::string>{name("held")}));
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_FALSE(docker({"volume", "inspect", name("held")}).ok());
    EXPECT_FALSE(docker({"container", "inspect", name("stopper")}).ok());
    EXPECT_TRUE(docker({"container", "inspect", name("runner")}).ok());
}

// The "VMs & containers" page over a scan of this machine by the scanner itself: the
// engine's containers, grouped by their compose label, with their live figures.
TEST_F(RealEngine, EnvironmentsPageListsTheEnginesContainers) {
    // The label alone puts the container in a compose project; no compose file is involved.
    ASSERT_TRUE(docker({"run", "-d", "--name", name("web"), "--label", "com.docker.compose.project=" + prefix_, image_,
                        "sleep", "100000"})
                    .ok());
    ToolRunner tools;
    EnvironmentScanner scanner(tools, "/nonexistent", Environments::EngineChecks::none());
    ProcessSampler processes;
    const Instant at = Instant::now();
    const EnvironmentScan scan = scanner.scan(processes.sample(at), true, std::nullopt, at);
    ASSERT_FALSE(scan.providers.empty());
    EXPECT_EQ(scan.providers.front().name, "Docker");
    EXPECT_TRUE(scan.providers.front().isRunning);
    const auto web = std::find_if(scan.resources.begin(), scan.resources.end(),
                                  [&](const Resource& resource) { return resource.name == name("web"); });
    ASSERT_NE(web, scan.resources.end());
    EXPECT_EQ(web->group, prefix_);
    EXPECT_TRUE(web->stop.has_value());

    std::vector<TrackedResource> rows;
    // No link is given, so the containers appear without a session that started them.
    for (const Resource& resource : scan.resources) rows.push_back({resource, std::nullopt, false});
    EnvironmentsViewModel::Inputs in;
    in.resources = rows;
    // A span only refers to the scan's providers, so the scan has to stay alive until the model is
    // built.
    in.providers = std::span<const Provider>(scan.providers);
    in.hookInstalled = true;
    in.lookup.activeCores = 8;
    const EnvironmentsViewModel vm = EnvironmentsViewModel::build(in, at);
    ASSERT_TRUE(vm.containers);
    // A group's header line has the id "g:" plus the group, here the compose project, which is the
    // prefix.
    EXPECT_TRUE(std::any_of(vm.containers->lines.begin(), vm.containers->lines.end(), [&](const ContainerLine& line) {
        return line.id == QString::fromStdString("g:" + prefix_);
    }));

    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    // The checks are done at this point; what follows only saves pictures.
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const QPalette original = QApplication::palette();
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(Theme::palette(appearance));
        EnvironmentsView page({});
        page.resize(1280, 800);
        page.show();
        page.apply(vm);
        QApplication::processEvents();
        // The page scrolls, so its inner widget is stretched to full height and grabbed. Grabbing
        // the page itself would show only the part that fits in 800.
        page.widget()->resize(1280, page.widget()->sizeHint().height());
        QApplication::processEvents();
        page.widget()->grab().save(folder + "/environments-real-engine-" +
                                   (appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light")) +
                                   ".png");
    }
    QApplication::setPalette(original);
}

} // namespace
