// Screenshots of the "VMs & containers" page and the volume browser over what real tools
// printed: Debian's Docker engine and rootful Podman (Tests/Fixtures/environments/recorded),
// Lima's listing, and a QEMU machine no product claims, read by the scanner's own parsers;
// with sessions that started some of it, a few links from the hook and from chat histories,
// and two things left running. Runs only with TARROW_SCREENSHOT_DIR set, to look at.

#include "Tarrow/Screenshots.h"
#include "Screens/Environments/EnvironmentBlocksView.h"
#include "Screens/Environments/EnvironmentsScreen.h"
#include "Screens/Environments/EnvironmentsView.h"
#include "Screens/Environments/VolumesView.h"

#include "Tarrow/Model/FakeMonitor.h"
#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "TarrowCore/Environments/ListingTools.h"

#include "Kit/Theme.h"

#include "Activity/Volumes.h"
#include "Environments/DockerProvider.h"
#include "Environments/EnvironmentProviders.h"
#include "Environments/EnvironmentScanner.h"
#include "System/CommandRunner.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Takes the parser from the scanner's own provider list, so the fixture goes through the same code
// as a live listing. The product name must match exactly; an unmatched one gives an empty result
// rather than a failure.
Environments::ProviderResult listed(const std::string& product, const std::string& fixture, const ProcessTable& table) {
    for (const auto& provider : Environments::listingProviders())
        if (provider.command.product == product) return provider.parse(ListingTools::read(fixture), table);
    return {};
}

// Docker is parsed apart from the others because its parser also takes facts that the listing does
// not hold. The QEMU machine is in none of the listings: it comes in through the process table,
// which the two other parsers and assemble share.
EnvironmentScan recordedScan(Instant now) {
    const ProcessTable table =
        fakeTable({fakeProcess(4'194'601, "/usr/bin/qemu-system-x86_64 -name ci-runner -m 4096", 4'300'000'000, 180)});
    Environments::DockerFacts facts;
    facts.cpus = 8;
    const std::string docker = ListingTools::read("recorded/docker-ps.jsonl");
    // The ids are read from the same text that is parsed below, so the statistics' keys are those
    // of the recorded containers. All of them get the same figures.
    for (const auto& id : Environments::parseDockerIds(docker)) facts.statistics[id] = {3.5, 48'000'000};
    // The callback answers nothing for whatever number it is asked about, so the assembled scan
    // takes no value from the machine running the test.
    EnvironmentScan scan = Environments::assemble(
        {Environments::parseDocker(docker, facts), listed("Podman", "recorded/podman-ps.json", table),
         listed("Lima", "limactl-list.jsonl", table)},
        table, [](int32_t) { return std::nullopt; });
    scan.date = now;
    return scan;
}

// Gives the resources their links by position in the scan, so a changed fixture order moves the
// links to other rows but keeps the mix.
ActivitySnapshot snapshotOf(const EnvironmentScan& scan, Instant now) {
    ActivitySnapshot snapshot;
    snapshot.date = now;
    snapshot.sessions = {
        ActivityFixtures::session("5c1f0a2e-7d1b-4c4e-9a51-000000000001", "Set up the shop’s test database"),
        ActivityFixtures::session("5c1f0a2e-7d1b-4c4e-9a51-000000000002", "Profile the busybox image")};
    int i = 0;
    for (const Resource& resource : scan.resources) {
        TrackedResource row{resource, std::nullopt, false};
        // A start time from the listing is kept. Otherwise one is made up from the position, in
        // seconds: 10 minutes ago for the first resource, 30 for the third, so the ages differ
        // between rows.
        if (!row.resource.started) row.resource.started = now - 600.0 * (1 + i);
        // Positions 0, 4, 8 go to the first session by hook, 1, 5, 9 to the second by history, 2,
        // 6, 10 are left running, and 3, 7, 11 stay unlinked. Two leftovers therefore need a scan
        // of seven to ten resources.
        switch (i % 4) {
        case 0:
            row.link = Attribution{snapshot.sessions[0].live.sessionId, Attribution::How::hook, true,
                                   "docker run -d --name " + resource.name + " local/busy sleep 100000", now - 900};
            break;
        case 1:
            row.link = Attribution{snapshot.sessions[1].live.sessionId, Attribution::How::history, true,
                                   "podman run -d " + resource.name, now - 3000};
            break;
        case 2:
            // This id is in neither of the snapshot's sessions, which is what a leftover looks
            // like: its session is gone. The flag below is set by hand, since nothing here works
            // it out from the link.
            row.link = Attribution{"0b7e9f3a-1111-4c2d-9e8f-aaaaaaaaaaaa", Attribution::How::hook, true,
                                   "limactl start " + resource.name, now - 7200};
            row.isLeftover = true;
            break;
        default: break;
        }
        snapshot.resources.push_back(row);
        ++i;
    }
    return snapshot;
}

// Joins three recordings by volume name: the list gives the volumes, the inspection their dates
// and labels, the containers' mounts their users. A volume missing from the last two keeps what
// the list gave it.
Volumes::Scan recordedVolumes(Instant now) {
    Volumes::Scan volumes;
    volumes.volumes = *Volumes::parseVolumeList(ListingTools::read("recorded/docker-volume-ls.jsonl"));
    const auto inspected = Volumes::parseVolumeInspect(ListingTools::read("recorded/docker-volume-inspect.json"));
    const auto users = Volumes::parseContainerMounts(ListingTools::read("recorded/docker-container-inspect.json"));
    int64_t size = 307'200;
    for (auto& volume : volumes.volumes) {
        if (auto found = inspected.find(volume.name); found != inspected.end()) {
            volume.created = found->second.created;
            volume.labels = found->second.labels;
        }
        if (auto found = users.find(volume.name); found != users.end()) volume.users = found->second;
        // Sizes are made up, each 7/3 of the one before with the fraction dropped: 307,200, then
        // 716,800, then 1,672,533. The multiplication comes first, as 7 / 3 alone would be 2 in
        // whole numbers.
        volume.size = size;
        size = size * 7 / 3;
    }
    // One volume goes without a size, to show how that looks. This line and the next need at least
    // two volumes in the recording.
    volumes.volumes.front().size = std::nullopt;
    volumes.volumes[1].link = Attribution{"5c1f0a2e-7d1b-4c4e-9a51-000000000001", Attribution::How::hook, true,
                                          "docker volume create named1", now - 5000};
    volumes.listed = true;
    volumes.usersKnown = true;
    volumes.date = now;
    return volumes;
}

TEST(EnvironmentsWidgets, ScreenshotsOfRecordedEngines) {
    const QString folder = Screenshots::folder();
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    ModelRig rig;
    rig.clock = *Environments::rfc3339("2026-12-15T04:20:00Z"); // shortly after the recording
    // The browser asks for a scan when it shows: no `docker` is found, and the recorded volumes
    // are put back once that scan is in.
    const CommandRunner::SearchPathOverride noTools({rig.dir / "no-tools"});
    auto model = rig.model();
    const EnvironmentScan scan = recordedScan(rig.clock);
    // Without resources the pictures would show an empty page and still pass, so the test stops
    // here.
    ASSERT_FALSE(scan.resources.empty());
    model->setEnvironments(scan);
    AppModel::ActivityPoll poll;
    poll.snapshot = snapshotOf(scan, rig.clock);
    model->publishActivity(poll);

    Screenshots::inEachAppearance(folder, [&](const Screenshots::Save& save) {
        // The model outlives each appearance while the page is built anew, so the filter is set
        // back from the volumes that the previous round ended on.
        model->setEnvFilter(EnvFilter::everything);
        std::unique_ptr<EnvironmentsView> page(environmentsScreen(*model));
        page->resize(1280, 900);
        page->show();
        QApplication::processEvents();
        // The inner widget is grown to its full height so the picture holds the rows below the
        // window's 900 pixels too. The height depends on what is shown, so this is repeated after
        // each change, once the pending events have run.
        page->widget()->resize(1280, page->widget()->sizeHint().height());
        save(*page->widget(), "environments-everything");

        model->setEnvFilter(EnvFilter::leftovers);
        QApplication::processEvents();
        page->widget()->resize(1280, page->widget()->sizeHint().height());
        save(*page->widget(), "environments-left-running");

        const auto expand = page->leftoversBlock()->toggleButton();
        expand->click();
        QApplication::processEvents();
        page->widget()->resize(1280, page->widget()->sizeHint().height());
        save(*page->widget(), "environments-left-running-all");
        expand->click();

        // Clears the volumes left by the previous appearance. With them still in place the wait
        // below could end at once, and the scan coming in later would replace the recorded ones.
        model->setVolumeScan(std::nullopt);
        model->setEnvFilter(EnvFilter::volumes);
        settle([&] { return model->volumeScan() && !model->volumesLoading(); });
        model->setVolumeScan(recordedVolumes(rig.clock));
        QApplication::processEvents();
        page->widget()->resize(1280, page->widget()->sizeHint().height());
        save(*page->widget(), "environments-volumes");
    });
}

} // namespace
