/*
 * Deletes and scans volumes through the app model, with a scripted `docker` in place of the real
 * one. The fake monitor hands both jobs to the library's own Docker code, so each deletion runs
 * the script, and its output becomes the model's message and scan. The model works in the
 * background: a test starts a job, waits for the loading or deleting flag to drop, then reads the
 * result. Deletions and scans exclude each other, and a deletion ends with a scan of its own,
 * which is why the script answers the listing commands too.
 */
#include "FakeMonitor.h"

#include "TestSupport/FakeTools.h"
#include "ZovazozErar/Format.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A stand-in `docker`: volumes named bad… cannot be removed, removal waits while the file
// `hold` exists, and the scan lists one volume.
struct DockerRig {
    // Must stay the first member: `tools` and `hold` are both initialised from its directory, and
    // members are built in the order they are declared.
    ModelRig rig;
    FakeTools tools{rig.dir};
    std::string hold = rig.dir / "hold";

    DockerRig() {
        // Picks the answer by the first two arguments. A `bad…` name writes its error to stderr
        // and exits 1, `ps -aq` prints nothing and so reports no containers, and a command not
        // listed here exits with 64 instead of passing unnoticed.
        std::string body = R"(case "$1 $2" in
"volume rm")
  while [ -e "$HOLD" ]; do sleep 0.01; done
  case "$3" in bad*) echo "Error response from daemon: remove $3: volume is in use" >&2; exit 1;; esac ;;
"volume ls") echo '{"Driver":"local","Labels":"","Name":"left"}' ;;
"system df") echo '{"Volumes":[{"Name":"left","Size":"1kB"}],"Images":[]}' ;;
"volume inspect") echo '[]' ;;
"ps -aq") ;;
*) exit 64 ;;
esac)";
        // The path goes in as a shell variable ahead of the body, because the raw string can't
        // take it in. The single quotes keep a path with spaces in one piece.
        tools.add("docker", "HOLD='" + hold + "'\n" + body);
    }
};

ContainerVolume volume(std::string name, int64_t size = 0) {
    ContainerVolume v;
    v.name = std::move(name);
    v.size = size;
    return v;
}

// A volume with a running user is refused for that reason: the script would remove `db` without
// complaint, yet the expected message says "in use by web-1".
ContainerVolume running(std::string name, std::string container) {
    ContainerVolume v = volume(std::move(name));
    v.users = {{.id = container, .name = container, .isRunning = true}};
    return v;
}

std::string inUse(const std::string& name) {
    return name + ": Error response from daemon: remove " + name + ": volume is in use";
}

} // namespace

TEST(AppModelVolumes, DeletionMessages) {
    // Each case that frees space adds up to 3,000,000 bytes, either from one volume or as
    // 1,000,000 + 2,000,000, so one text serves them all.
    const std::string freed = ZovazozErar::Format::bytes(3'000'000);
    struct Case {
        const char* name;
        std::vector<ContainerVolume> volumes;
        std::string message;
        MessageKind kind = MessageKind::result; // any volume that couldn't be deleted: a failure
    };
    constexpr MessageKind failure = MessageKind::failure;
    // The count covers all the failures but only the first two are spelled out: five failures read
    // "5 couldn’t be deleted" followed by bad1 and bad2. With nothing deleted, the "Deleted …"
    // sentence is left out.
    for (const auto& c : std::vector<Case>{
             {"one", {volume("cache", 3'000'000)}, "Deleted 1 volume, freeing " + freed + "."},
             {"two", {volume("a", 1'000'000), volume("b", 2'000'000)}, "Deleted 2 volumes, freeing " + freed + "."},
             {"one of three",
              {volume("bad1"), volume("cache", 3'000'000), volume("bad2")},
              "Deleted 1 volume, freeing " + freed + ". 2 couldn’t be deleted: " + inUse("bad1") + "; " + inUse("bad2"),
              failure},
             {"a running one of three",
              {volume("a", 1'000'000), running("db", "web-1"), volume("b", 2'000'000)},
              "Deleted 2 volumes, freeing " + freed + ". 1 couldn’t be deleted: db: in use by web-1",
              failure},
             {"five failures",
              {volume("bad1"), volume("bad2"), volume("bad3"), volume("bad4"), volume("bad5")},
              "5 couldn’t be deleted: " + inUse("bad1") + "; " + inUse("bad2"),
              failure},
             {"nothing picked", {}, ""},
         }) {
        SCOPED_TRACE(c.name);
        DockerRig d;
        auto model = d.rig.model();
        model->deleteVolumes(c.volumes);
        // The flag is up as soon as the call returns, before any event has run, and even for an
        // empty list.
        EXPECT_TRUE(model->volumesDeleting());
        settle([&] { return !model->volumesDeleting(); });
        EXPECT_EQ(model->lastMessage(), c.message);
        EXPECT_EQ(model->lastMessageKind(), c.kind);
        ASSERT_TRUE(model->volumeScan());
        ASSERT_EQ(model->volumeScan()->volumes.size(), 1u) << "scanned again after deleting";
        EXPECT_EQ(model->volumeScan()->volumes[0].name, "left");
    }
}

TEST(AppModelVolumes, WithoutDockerTheScanAndTheDeletionSaySo) {
    ModelRig rig;
    // No tool is added, so there is no `docker` to be found.
    FakeTools noDocker(rig.dir);
    auto model = rig.model();
    model->refreshVolumes();
    EXPECT_TRUE(model->volumesLoading());
    settle([&] { return !model->volumesLoading(); });
    ASSERT_TRUE(model->volumeScan());
    EXPECT_EQ(model->volumeScan()->note, "Docker isn’t installed.");

    model->deleteVolumes({volume("cache", 5)});
    settle([&] { return !model->volumesDeleting(); });
    EXPECT_EQ(model->lastMessage(), "1 couldn’t be deleted: Docker isn’t installed.");
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
    EXPECT_EQ(model->volumeScan()->note, "Docker isn’t installed.");
}

TEST(AppModelVolumes, NoStaleScanAfterADeletionAndNoSecondDeletion) {
    DockerRig d;
    // The file has to exist before the deletion starts. It keeps `volume rm first` waiting, so the
    // two calls below surely arrive while the deletion is under way.
    Files::writeAtomically(d.hold, "");
    auto model = d.rig.model();
    QSignalSpy scans(model.get(), &AppModel::volumeScanChanged);
    model->deleteVolumes({volume("first", 1)});
    model->refreshVolumes();
    EXPECT_FALSE(model->volumesLoading()) << "a scan during a deletion is dropped";
    model->deleteVolumes({volume("second", 1)});
    Files::removeAll(d.hold);
    settle([&] { return !model->volumesDeleting(); });
    // Lets a wrongly queued scan or second deletion finish, so that the counts below would show
    // it.
    drain(*model);
    EXPECT_EQ(scans.count(), 1);
    EXPECT_EQ(d.tools.calls("docker").front(), "volume rm first");
    for (const auto& call : d.tools.calls("docker")) EXPECT_NE(call, "volume rm second");

    // A deletion asked for during a scan waits for it, and its own scan comes last.
    model->refreshVolumes();
    model->deleteVolumes({volume("third", 1)});
    settle([&] { return !model->volumesDeleting(); });
    EXPECT_FALSE(model->volumesLoading());
    // One scan from the first deletion, one from the refresh and one from the third deletion.
    EXPECT_EQ(scans.count(), 3);
    EXPECT_EQ(model->lastMessage(), "Deleted 1 volume, freeing " + ZovazozErar::Format::bytes(1) + ".");
}

TEST(AppModelVolumes, DemoDoesNothing) {
    DockerRig d;
    auto model = d.rig.model(true);
    model->refreshVolumes();
    model->deleteVolumes({volume("cache", 1)});
    EXPECT_FALSE(model->volumesLoading());
    EXPECT_FALSE(model->volumesDeleting());
    // Without this, the empty call list could just mean that a job had not run yet.
    drain(*model);
    EXPECT_TRUE(d.tools.calls("docker").empty());
    EXPECT_FALSE(model->volumeScan());
}
