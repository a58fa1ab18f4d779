#include "Activity/Monitor.h"

#include "Activity/ActivityTables.h"
#include "FakeDocker.h"
#include "Hooks/HookLog.h"
#include "Platform/Files.h"
#include "TestSupport/FileEdits.h"

#include <gtest/gtest.h>

namespace {

struct VolumeMonitor {
    TempDir dir;
    FakeDocker docker;
    ClaudePaths paths{dir.path(), dir / "claude", dir / "desktop", dir / "support"};

    // `keep` decides whether the monitor has a store to remember dates in.
    Monitor make(bool keep) const {
        Monitor::Sources sources;
        sources.toolFolders = {};
        sources.volumeTimeouts = patient;
        return Monitor(paths, keep, scanEnd, sources);
    }

    // A call the hook recorded, in the log of its own day.
    void hook(const std::string& tool, const std::string& command, Instant at) const {
        // The log is chosen by the call's day, so calls from 4 and 5 March go to different files.
        // The command is put into the JSON as it is, so it must hold no quotes or backslashes. The
        // id comes from the whole second, so two calls within one second would share it. No end is
        // written.
        std::string path = HookLog::file(paths, at);
        Files::makeDirectories(Files::parent(path));
        append(path, R"({"t":)" + std::to_string(static_cast<long long>(at.milliseconds())) +
                         R"(,"e":"PreToolUse","s":"s1","tool":")" + tool + R"(","id":"toolu_)" +
                         std::to_string(static_cast<long long>(at.seconds)) + R"(","sum":")" + command +
                         R"(","cwd":"/work/shop","pid":1})" + "\n");
    }
};

// Gives a reference into `scan`, which therefore has to be kept in a variable while the result is
// in use. A missing name throws, which fails the test at once.
const ContainerVolume& named(const Volumes::Scan& scan, const std::string& name) {
    for (const auto& volume : scan.volumes)
        if (volume.name == name) return volume;
    throw std::runtime_error("no volume " + name);
}

} // namespace

TEST(MonitorVolumes, LastSeenInUseOutlivesRestartsAndFailedListings) {
    VolumeMonitor home;
    Instant t0 = scanEnd;
    {
        // The block ends this monitor before the next one opens the same store.
        Monitor monitor = home.make(true);
        IndexStore& store = *monitor.store();
        // Two older sightings: `gone` is not in the listing, while `scratch` is listed but not in
        // use.
        ActivityTables::saveVolumesSeen(store, {"Docker:gone", "Docker:scratch"}, t0 - 100, {});

        auto scan = monitor.volumes(t0);
        EXPECT_EQ(named(scan, shopDb).lastSeenInUse, t0); // in use now
        EXPECT_EQ(named(scan, "scratch").lastSeenInUse, t0 - 100);
        EXPECT_EQ(named(scan, anonymous).lastSeenInUse, std::nullopt);
        EXPECT_FALSE(ActivityTables::volumesSeen(store).contains("Docker:gone")) << "deleted outside: forgotten";
    }

    Monitor monitor = home.make(true); // a restart
    IndexStore& store = *monitor.store();
    home.docker.print("volume ls", "Cannot connect to the Docker daemon", 1);
    auto stopped = monitor.volumes(t0 + 60);
    EXPECT_EQ(stopped.note, "Docker isn’t running.");
    EXPECT_TRUE(stopped.volumes.empty());

    // A listing that cannot be read says nothing about which volumes are gone.
    home.docker.print("volume ls", "WARNING: something changed\n");
    auto unreadable = monitor.volumes(t0 + 120);
    EXPECT_FALSE(unreadable.listed);
    EXPECT_EQ(unreadable.note, "Docker’s list of volumes couldn’t be read.");
    // The two rows are shop_db and scratch. Neither the failed nor the unreadable listing removed
    // them, and the date is still that of the first scan.
    auto seen = ActivityTables::volumesSeen(store);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen["Docker:shop_db"], t0);

    // Containers that cannot be read leave the date as it was.
    home.docker.answer("volume ls", cat("docker-volume-ls.jsonl"));
    home.docker.answer("ps -aq", "exit 1");
    auto unknown = monitor.volumes(t0 + 150);
    EXPECT_FALSE(unknown.usersKnown);
    EXPECT_EQ(named(unknown, shopDb).lastSeenInUse, t0);

    // The container stopped: the date of the last scan that saw it running stays.
    home.docker.print("ps -aq", "");
    // This time the containers were read and there are none, unlike the failure above, but the
    // date must not be cleared either.
    auto later = monitor.volumes(t0 + 180);
    EXPECT_EQ(named(later, shopDb).lastSeenInUse, t0);

    // A listing that was read and holds no volumes clears the table.
    home.docker.print("volume ls", "");
    // `listed` tells an empty listing from an unreadable one; only the former may clear the table.
    EXPECT_TRUE(monitor.volumes(t0 + 240).listed);
    EXPECT_TRUE(ActivityTables::volumesSeen(store).empty());
}

TEST(MonitorVolumes, WithoutAStoreOnlyVolumesInUseHaveADate) {
    VolumeMonitor home;
    Monitor monitor = home.make(false);
    auto scan = monitor.volumes(scanEnd);
    EXPECT_EQ(named(scan, shopDb).lastSeenInUse, scanEnd);
    EXPECT_EQ(named(scan, "scratch").lastSeenInUse, std::nullopt);
}

TEST(MonitorVolumes, LinkedToTheSessionWhoseShellCommandMadeThem) {
    VolumeMonitor home;
    // Seven seconds before the volume's own time of 09:11:12. The call has no recorded end, so it
    // counts as still running then, and `-p shop` names the volume's project.
    home.hook("Bash", "docker compose -p shop up -d", at("2024-03-05T09:11:05Z"));
    // Another tool's call naming the anonymous volume's engine never links it.
    home.hook("Write", "docker run -d -v /data busybox", at("2024-03-04T15:20:00Z"));
    Monitor monitor = home.make(false);
    monitor.activity(scanEnd); // reads the hook log

    auto scan = monitor.volumes(scanEnd);
    const auto& db = named(scan, shopDb);
    ASSERT_TRUE(db.link);
    EXPECT_EQ(db.link->sessionId, "s1");
    EXPECT_EQ(db.link->how, Attribution::How::hook);
    EXPECT_TRUE(db.link->started);
    EXPECT_EQ(named(scan, anonymous).link, std::nullopt);
    EXPECT_EQ(named(scan, "backups").link, std::nullopt);
}

TEST(MonitorVolumes, VolumeResource) {
    VolumeMonitor home;
    auto scan = home.docker.scan();
    // The id has the same form as the keys of the stored dates. The name is cut at the underscore,
    // so `shop_db` adds `shop` and `db` to the engines' words.
    Resource db = named(scan, shopDb).resource();
    EXPECT_EQ(db.id, "Docker:shop_db");
    EXPECT_EQ(db.kind, Resource::Kind::container);
    EXPECT_EQ(db.name, shopDb);
    EXPECT_EQ(db.group, "shop");
    EXPECT_EQ(db.state, "running");
    EXPECT_EQ(db.started, at("2024-03-05T09:11:12Z"));
    EXPECT_EQ(db.keywords, (std::vector<std::string>{"docker", "compose", "volume", "podman", "shop", "db"}));

    // An anonymous volume has no name a person would type, so the name is left empty and only the
    // engines' words remain, which link nothing by themselves.
    Resource unnamed = named(scan, anonymous).resource();
    EXPECT_EQ(unnamed.name, "");
    EXPECT_EQ(unnamed.keywords, (std::vector<std::string>{"docker", "compose", "volume", "podman"}));
}

TEST(MonitorVolumes, DeleteRemovesWithoutScanning) {
    VolumeMonitor home;
    Monitor monitor = home.make(false);
    auto scan = home.docker.scan();
    // The scan above has already called docker, so those calls are counted here and cut off below.
    size_t before = home.docker.calls().size();
    auto outcome = monitor.deleteVolumes({named(scan, "scratch")});
    EXPECT_EQ(outcome.deleted, (std::vector<std::string>{"scratch"}));
    auto calls = home.docker.calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
    // The container goes first because Docker refuses to remove a volume that a container, even a
    // stopped one, still refers to.
    EXPECT_EQ(calls, (std::vector<std::string>{"rm " + jobId, "volume rm scratch"}));
}
