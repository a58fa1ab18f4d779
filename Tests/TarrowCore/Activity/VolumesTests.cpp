#include "Activity/Volumes.h"

#include "Platform/Files.h"
#include "FakeDocker.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The id doubles as the name, so a removal's messages and its `rm` arguments can be checked with
// the same short word. Image and times stay unset; tests that need times fill them in afterwards.
ContainerVolume::User user(const std::string& id, bool running) {
    ContainerVolume::User made;
    made.id = id;
    made.name = id;
    made.isRunning = running;
    return made;
}

// Provider and driver keep their defaults, which is why id() on such a volume starts with
// "Docker:". A size left out means unknown, and a removal adds nothing for it to the bytes freed.
ContainerVolume volume(const std::string& name, std::vector<ContainerVolume::User> users = {},
                       std::optional<int64_t> size = std::nullopt) {
    ContainerVolume made;
    made.name = name;
    made.users = std::move(users);
    made.size = size;
    return made;
}

} // namespace

TEST(VolumesScan, ReadsAnEngineInFiveCommands) {
    FakeDocker docker;
    auto scan = docker.scan();
    EXPECT_EQ(scan.note, std::nullopt);
    EXPECT_TRUE(scan.listed);
    EXPECT_TRUE(scan.usersKnown);
    EXPECT_EQ(scan.date, scanEnd);
    // The whole list is compared, so an extra, missing or reordered command fails the test. The
    // order matters because steps feed each other: the names in `volume inspect` come from the
    // listing, and the ids in the last `inspect` from the container listing.
    EXPECT_EQ(
        docker.calls(),
        (std::vector<std::string>{
            listCall, "volume inspect shop_db " + anonymous + " scratch backups", usageCall, idsCall,
            "inspect " + dbId + " " + jobId + " c0ffee00112233445566778899aabbccddeeff00112233445566778899aabbcc"}));

    ASSERT_EQ(scan.volumes.size(), 4u); // in the listing's order
    const auto& db = scan.volumes[0];
    EXPECT_EQ(db.name, shopDb);
    EXPECT_EQ(db.id(), "Docker:shop_db");
    EXPECT_EQ(db.displayName(), "db");
    EXPECT_EQ(db.project(), "shop");
    EXPECT_EQ(db.size, 47'200'000);
    EXPECT_EQ(db.created, at("2024-03-05T09:11:12Z"));
    EXPECT_EQ(db.use(), ContainerVolume::Use::running);
    ASSERT_EQ(db.users.size(), 1u);
    // The fields are id, name, image, running, started and finished. A running container has no
    // finish time.
    EXPECT_EQ(db.users[0], (ContainerVolume::User{dbId, "shop-db-1", "library/postgres:16", true,
                                                  at("2024-03-05T09:11:13.123Z"), std::nullopt}));

    // With no given name to show, the display name is the first 12 characters of the 64-digit one.
    const auto& cache = scan.volumes[1];
    EXPECT_TRUE(cache.isAnonymous());
    EXPECT_EQ(cache.displayName(), "5d41402abc4b");
    EXPECT_EQ(cache.size, 1'500'000'000);
    EXPECT_EQ(cache.created, at("2024-03-04T15:20:05Z"));
    EXPECT_EQ(cache.use(), ContainerVolume::Use::stopped);
    // Nothing is running here, so the last use is the moment the stopped container finished, not
    // the time of the scan.
    EXPECT_EQ(cache.lastUsed(scanEnd), at("2024-03-04T15:42:10.5Z"));

    // One container with two volume mounts is a user of both.
    const auto& scratch = scan.volumes[2];
    EXPECT_EQ(scratch.size, 0);
    ASSERT_EQ(scratch.users.size(), 1u);
    // The comparison covers the whole record, so both volumes must carry the same id, name, image
    // and times for the container.
    EXPECT_EQ(scratch.users[0], cache.users[0]);
    EXPECT_EQ(scratch.users[0].image, "team/builder:2");

    const auto& backups = scan.volumes[3];
    EXPECT_EQ(backups.driver, "rclone");
    // No size is known for this volume, which differs from the 0 bytes of the scratch volume
    // above.
    EXPECT_EQ(backups.size, std::nullopt);
    EXPECT_EQ(backups.labels, (Environments::Labels{{"owner", "me"}}));
    EXPECT_EQ(backups.use(), ContainerVolume::Use::unused); // web-1 mounts only a folder and a tmpfs
}

TEST(VolumesScan, EngineMissingOrNotAnswering) {
    {
        // No `docker` is put into this directory, so the scan has nothing to start. It must still
        // carry a date and a note.
        TempDir dir;
        FakeTools none(dir);
        auto scan = Volumes::docker(patient, [] { return scanEnd; });
        EXPECT_EQ(scan.note, "Docker isn’t installed.");
        EXPECT_TRUE(scan.volumes.empty());
        EXPECT_FALSE(scan.listed);
        EXPECT_EQ(scan.date, scanEnd);
    }
    // Each pair is a shell body for the listing and the note it must lead to. The first and last
    // both exit with 1 and both name the daemon's socket, so only the wording on standard error
    // tells a stopped engine from a refused account.
    const std::vector<std::pair<std::string, std::string>> failures = {
        {"echo 'Cannot connect to the Docker daemon at unix:///var/run/docker.sock' >&2; exit 1",
         "Docker isn’t running."},
        {hanging, "Docker didn’t answer in time."},
        {"echo 'permission denied while trying to connect to the Docker daemon socket at "
         "unix:///var/run/docker.sock' >&2; exit 1",
         "Docker is running but this account may not use it: add it to the docker group"}};
    for (const auto& [listing, note] : failures) {
        SCOPED_TRACE(listing);
        FakeDocker docker;
        docker.answer("volume ls", listing);
        // The member pointer picks the time-out of the step under test, here the listing's.
        auto scan = docker.scan(timeoutsFor(listing, &Volumes::Timeouts::listVolumes));
        EXPECT_EQ(scan.note, note);
        EXPECT_TRUE(scan.volumes.empty());
        EXPECT_FALSE(scan.listed);
        // Nothing after the listing. One that hangs may be ended before the stand-in, slow to
        // start on a crowded machine, has noted its call.
        std::vector<std::string> calls = docker.calls();
        if (listing == hanging && calls.empty()) calls = {listCall};
        EXPECT_EQ(calls, std::vector<std::string>{listCall});
    }
}

// A listing that cannot be read is no proof that the volumes are gone: the scan says so.
TEST(VolumesScan, UnreadableListingIsNotAnEmptyOne) {
    // The texts are a notice alone, an error in plain words, and valid JSON that describes no
    // volume. None may pass for a list of zero volumes.
    for (const std::string text :
         {"WARNING: No swap limit support\n", "Error: unknown flag: --format", "{\"Images\":[]}"}) {
        SCOPED_TRACE(text);
        FakeDocker docker;
        docker.print("volume ls", text);
        auto scan = docker.scan();
        EXPECT_TRUE(scan.volumes.empty());
        EXPECT_EQ(scan.note, "Docker’s list of volumes couldn’t be read.");
        EXPECT_FALSE(scan.listed);
        EXPECT_EQ(docker.calls(), std::vector<std::string>{listCall});
    }
    // Here the empty result is a real answer: `listed` is true and there is no note. A caller
    // tells the two kinds of emptiness apart by `listed`, not by the number of volumes.
    for (const std::string text : {"", "[]"}) { // Docker's and Podman's answers when there are none
        FakeDocker docker;
        docker.print("volume ls", text);
        auto scan = docker.scan();
        EXPECT_TRUE(scan.volumes.empty());
        EXPECT_TRUE(scan.listed);
        EXPECT_EQ(scan.note, std::nullopt);
    }
    // A notice before the volumes' lines is passed over.
    FakeDocker docker;
    docker.answer("volume ls", "echo 'WARNING: No swap limit support'; " + cat("docker-volume-ls.jsonl"));
    auto scan = docker.scan();
    EXPECT_EQ(scan.volumes.size(), 4u);
    EXPECT_EQ(scan.note, std::nullopt);
}

TEST(VolumesScan, InspectedLabelsReplaceTheListingsAndCountWhateverTheExitStatus) {
    FakeDocker docker;
    // The listing says a=1 and c=4, the inspection a=2 and b=3. The result is a=2 and b=3: c
    // disappears, so the labels are replaced as a set and not merged key by key.
    docker.print("volume ls", R"({"Name":"v","Labels":"a=1,c=4"})");
    docker.print("volume inspect",
                 R"([{"Name":"v","Labels":{"a":"2","b":"3"},"Driver":"nfs","CreatedAt":"2024-03-01T08:00:00Z"}])");
    auto scan = docker.scan();
    ASSERT_EQ(scan.volumes.size(), 1u);
    EXPECT_EQ(scan.volumes[0].labels, (Environments::Labels{{"a", "2"}, {"b", "3"}}));
    EXPECT_EQ(scan.volumes[0].driver, "nfs");
    EXPECT_EQ(scan.volumes[0].created, at("2024-03-01T08:00:00Z"));

    // A volume removed since the listing fails the command; what it printed of the others
    // counts. A command that ran too long adds nothing.
    for (const auto& [inspection, printed] : std::vector<std::pair<std::string, bool>>{
             {"cat '" + fixture("docker-volume-inspect.json") + "'; echo 'Error: no such volume: x' >&2; exit 1", true},
             {hanging, false}}) {
        SCOPED_TRACE(inspection);
        FakeDocker failing;
        failing.answer("volume inspect", inspection);
        auto scan = failing.scan(timeoutsFor(inspection, &Volumes::Timeouts::inspectVolumes));
        ASSERT_EQ(scan.volumes.size(), 4u);
        // The creation time comes from the inspection, so its presence shows whether the printed
        // part was used. After a time-out it is absent although the volume itself stays in the
        // scan.
        EXPECT_EQ(scan.volumes[0].created, printed ? at("2024-03-05T09:11:12Z") : std::optional<Instant>());
        EXPECT_EQ(scan.volumes[0].users.size(), 1u); // the container steps still ran
    }
}

// A label value holding "," and "=" reads as more labels on the listing's one line: the
// inspection's labels stand alone.
TEST(VolumesScan, ALabelValueForgesNoProject) {
    FakeDocker docker;
    docker.recorded();
    auto scan = docker.scan();
    auto forged = std::find_if(scan.volumes.begin(), scan.volumes.end(),
                               [](const ContainerVolume& v) { return v.name == "forgedvol"; });
    ASSERT_NE(forged, scan.volumes.end());
    // Cut at its comma, this value would give a second label, com.docker.compose.project with the
    // value "forged", and project() would then report a project that does not exist.
    EXPECT_EQ(forged->labels.at("note"), "x,com.docker.compose.project=forged");
    EXPECT_EQ(forged->project(), std::nullopt);
}

// Recorded from Debian's docker.io engine: every volume is listed, also one with driver
// options that `system df` leaves out; sizes come from `system df` where it has them.
TEST(VolumesScan, RealEngineListsEveryVolumeWithItsUsers) {
    FakeDocker docker;
    docker.recorded();
    auto scan = docker.scan();
    EXPECT_EQ(scan.note, std::nullopt);
    EXPECT_TRUE(scan.usersKnown);
    std::map<std::string, const ContainerVolume*> byName;
    // Keyed by name, the checks below do not depend on the listing's order. The pointers refer
    // into scan.volumes, which must stay unchanged while they are used.
    for (const auto& volume : scan.volumes) byName[volume.name] = &volume;
    // Two volumes sharing a name would fall together in the map and lower this count.
    ASSERT_EQ(byName.size(), 8u);

    const auto& bind = *byName.at("bindvol");
    // A volume that disk usage leaves out has an unknown size, while dangling1 below is listed
    // there with a true 0.
    EXPECT_EQ(bind.size, std::nullopt);
    EXPECT_EQ(bind.use(), ContainerVolume::Use::unused);
    EXPECT_TRUE(bind.created);

    const auto& stopped = *byName.at("heldstopped");
    EXPECT_EQ(stopped.size, 307'200);
    EXPECT_EQ(stopped.use(), ContainerVolume::Use::stopped);
    ASSERT_EQ(stopped.users.size(), 1u);
    EXPECT_EQ(stopped.users[0].name, "stopper");
    EXPECT_EQ(stopped.users[0].image, "local/busy");

    EXPECT_EQ(byName.at("heldrunning")->use(), ContainerVolume::Use::running);
    EXPECT_EQ(byName.at("heldrunning")->users.at(0).name, "runner");
    EXPECT_EQ(byName.at("dangling1")->use(), ContainerVolume::Use::unused);
    EXPECT_EQ(byName.at("dangling1")->size, 0);

    const auto& compose = *byName.at("shop_dbdata");
    EXPECT_EQ(compose.project(), "shop");
    EXPECT_EQ(compose.displayName(), "dbdata");

    const auto& anonymousVolume = *byName.at("b21a568b536f696ba6038b37a2d2a814bf1d09327b5c9b70658c9aa07fc717de");
    EXPECT_TRUE(anonymousVolume.isAnonymous());
    EXPECT_EQ(anonymousVolume.users.at(0).name, "anonuser");
}

// `system df` that cannot be read (a `docker` that is really Podman prints tables whatever
// the format) costs the sizes and says so; a notice before its JSON costs nothing.
TEST(VolumesScan, UnreadableDiskUsageCostsOnlyTheSizes) {
    FakeDocker podman;
    podman.answer("system df", cat("recorded/podman-system-df.txt"));
    auto scan = podman.scan();
    ASSERT_EQ(scan.volumes.size(), 4u);
    EXPECT_EQ(scan.note, "Sizes are unknown: Docker’s disk usage couldn’t be read.");
    EXPECT_EQ(scan.volumes[0].size, std::nullopt);
    // The container steps come after disk usage and still run, so the users are known even though
    // the sizes are lost.
    EXPECT_EQ(scan.volumes[0].use(), ContainerVolume::Use::running);

    FakeDocker warned;
    warned.answer("system df", "echo 'WARNING: bridge-nf-call-iptables is disabled'; " + cat("docker-system-df.json"));
    auto sized = warned.scan();
    EXPECT_EQ(sized.note, std::nullopt);
    EXPECT_EQ(sized.volumes[0].size, 47'200'000);

    // Podman's own volume listing is one array.
    auto listed = Volumes::parseVolumeList(Files::read(fixture("recorded/podman-volume-ls.json")).value_or(""));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].name, "pvol");
}

// When the containers cannot be read, which volumes are in use is unknown rather than "none".
TEST(VolumesScan, ContainerStepsThatFailSayUsersAreUnknown) {
    // A case replaces the answer to one command. A note of nullopt means that the scan has nothing
    // to complain about and that the users count as known.
    struct Case {
        std::string command;
        std::string body;
        std::optional<std::string> note;
    };
    // The note joins this opening to the reason, so the reader learns both what is missing and
    // why.
    const std::string unknown = "Which containers use the volumes is unknown: ";
    const std::vector<Case> cases = {
        {"ps -aq", "exit 1", unknown + "Docker isn’t running."},
        {"ps -aq", hanging, unknown + "Docker didn’t answer in time."},
        {"ps -aq", "printf '\\n\\n'", std::nullopt}, // no containers at all
        {"inspect", "echo 'Error: No such object' >&2; exit 1", unknown + "Docker isn’t running."},
        {"inspect", hanging, unknown + "Docker didn’t answer in time."},
        {"inspect", "echo 'not json'", unknown + "Docker’s container details couldn’t be read."}};
    for (const auto& [command, body, note] : cases) {
        SCOPED_TRACE(command + ": " + body);
        FakeDocker docker;
        docker.answer(command, body);
        // The shortened step has to match the command replaced: the `ps -aq` rows concern the
        // time-out for listing containers, the others the one for inspecting them.
        auto scan = docker.scan(timeoutsFor(
            body, command == "ps -aq" ? &Volumes::Timeouts::listContainers : &Volumes::Timeouts::inspectContainers));
        EXPECT_EQ(scan.note, note);
        // Blank lines from `ps -aq` hold no ids. That means no containers, so the users are known
        // to be none and no note appears.
        EXPECT_EQ(scan.usersKnown, !note);
        EXPECT_TRUE(scan.listed);
        ASSERT_EQ(scan.volumes.size(), 4u);
        // Volumes with no users read as unused even when the users could not be determined. A
        // caller must look at `usersKnown` before taking `unused` to mean that nothing needs the
        // volume.
        for (const auto& volume : scan.volumes) EXPECT_EQ(volume.use(), ContainerVolume::Use::unused) << volume.name;
        // Replacing "inspect" affects the containers' inspection alone; the creation times from
        // `volume inspect` are still filled in.
        EXPECT_EQ(scan.volumes[0].created, at("2024-03-05T09:11:12Z"));
    }
}

// A container that ended between `ps -aq` and `inspect` (a `--rm` one) fails the inspection
// for itself alone: the others' mounts count.
TEST(VolumesScan, PartialContainerInspectionCounts) {
    FakeDocker docker;
    // The exit status is 1, as in the failing case of the test above, but here JSON was printed
    // first. What was printed decides, not the status.
    docker.answer("inspect", cat("docker-container-inspect.json") + "; echo 'Error: No such object: gone' >&2; exit 1");
    auto scan = docker.scan();
    EXPECT_EQ(scan.note, std::nullopt);
    EXPECT_TRUE(scan.usersKnown);
    EXPECT_EQ(scan.volumes[0].use(), ContainerVolume::Use::running);
    EXPECT_EQ(scan.volumes[1].use(), ContainerVolume::Use::stopped);
}

TEST(VolumesParsers, DiskUsageRows) {
    // A row counts only if it is an object with a non-empty text as its name. That drops the first
    // three entries and the bare "row", leaving a, b and c.
    auto rows = Volumes::parseDiskUsage(R"({"Volumes":[
        {"Size":"1GB"}, {"Name":"","Size":"1GB"}, {"Name":7},
        {"Name":"a","Size":"N/A","Labels":"x=1,y=2"},
        {"Name":"b","Size":"1.5GB","Driver":"nfs"},
        {"Name":"c","Size":12,"Labels":null}, "row"]})");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].name, "a");
    // "N/A" is no amount, so the size is unknown rather than 0.
    EXPECT_EQ((*rows)[0].size, std::nullopt);
    EXPECT_EQ((*rows)[0].labels, (Environments::Labels{{"x", "1"}, {"y", "2"}}));
    // The row names no driver, and "local" is assumed.
    EXPECT_EQ((*rows)[0].driver, "local");
    EXPECT_EQ((*rows)[0].provider, "Docker");
    // Units are decimal: 1.5GB is 1.5 × 1,000,000,000 bytes, not a multiple of 1024.
    EXPECT_EQ((*rows)[1].size, 1'500'000'000);
    EXPECT_EQ((*rows)[1].driver, "nfs");
    // The size 12 is a JSON number, not text with a unit, and is not taken as bytes.
    EXPECT_EQ((*rows)[2].size, std::nullopt);
    EXPECT_TRUE((*rows)[2].labels.empty());

    // Unreadable usage gives nullopt, not an empty list, so that a scan can say the sizes are
    // unknown. The last text is not valid UTF-8 and must be refused in the same way, without an
    // exception.
    for (const char* unreadable : {"", "not json", "[]", R"({"Volumes":{}})", R"({"Volumes":null})", "\xff\xfe"})
        EXPECT_EQ(Volumes::parseDiskUsage(unreadable), std::nullopt) << unreadable;
}

TEST(VolumesParsers, VolumeInspection) {
    auto inspected = Volumes::parseVolumeInspect(R"([
        {"Name":"a","CreatedAt":"yesterday","Labels":null},
        {"Name":"b","CreatedAt":"2024-03-01T08:00:00Z","Labels":{"k":"v","n":1},"Driver":"local"},
        {"Name":"c","Labels":{"k":"v"}},
        {"Name":"c","Labels":{"k":"w"}},
        {"CreatedAt":"2024-03-01T08:00:00Z"}, 5])");
    // A bad field costs that field, not the entry: "yesterday" leaves a without a date. In b the
    // number under "n" makes the whole label set unusable, so "k" is lost too. The later of the
    // two entries for c wins, and entries without a name are skipped.
    EXPECT_EQ(inspected,
              (std::map<std::string, Volumes::Inspected>{{"a", {}},
                                                         {"b", {at("2024-03-01T08:00:00Z"), {}, "local"}},
                                                         {"c", {std::nullopt, {{"k", "w"}}, std::nullopt}}}));
    // The answer has to be an array. Anything else adds no details, and the map is simply empty.
    EXPECT_TRUE(Volumes::parseVolumeInspect(R"({"Name":"a"})").empty());
    EXPECT_TRUE(Volumes::parseVolumeInspect("Error: no such volume").empty());
}

TEST(VolumesParsers, ContainerMounts) {
    auto users = Volumes::parseContainerMounts(R"([
        {"Id":"0123456789abcdef0123","Mounts":[{"Type":"volume","Name":"v"},{"Type":"volume","Name":"w"}]},
        {"Id":"ffff","Name":"//web-1/","State":{"Running":"yes","StartedAt":"1969-12-31T23:59:59Z","FinishedAt":"1970-01-01T00:00:00Z"},
         "Config":{"Image":"ghcr.io/team/app:1"},"Mounts":[{"Type":"volume","Name":"v"},{"Type":"bind","Name":"x","Source":"/src"}]},
        {"Id":"eeee","Name":"/on","State":{"Running":true,"StartedAt":"1970-01-01T00:00:01Z"},"Mounts":[{"Type":"volume"}]},
        {"Name":"no id","Mounts":[{"Type":"volume","Name":"v"}]}])");
    // Without a name the first 12 characters of the id stand in for it, and without a state the
    // container counts as not running.
    const ContainerVolume::User unnamed{"0123456789abcdef0123", "0123456789ab", "", false, std::nullopt, std::nullopt};
    // Slashes around the name are trimmed and the registry host is cut from the image. "yes" is
    // not a JSON true, so the container is not running. Times up to and including the start of
    // 1970 count as no time at all.
    const ContainerVolume::User web{"ffff", "web-1", "team/app:1", false, std::nullopt, std::nullopt};
    // The container without an id is skipped, and so are the bind mount, although it has a name,
    // and the volume mount that has none. Users of a volume keep the order of the containers.
    EXPECT_EQ(users,
              (std::map<std::string, std::vector<ContainerVolume::User>>{{"v", {unnamed, web}}, {"w", {unnamed}}}));
    EXPECT_TRUE(Volumes::parseContainerMounts("{}").empty());
    EXPECT_TRUE(Volumes::parseContainerMounts("[oops").empty());
}

TEST(ContainerVolume, NamesAndProject) {
    ContainerVolume compose = volume("shop_db");
    compose.labels = {{"com.docker.compose.project", "shop"}, {"com.docker.compose.volume", "db"}};
    EXPECT_EQ(compose.displayName(), "db");
    EXPECT_EQ(compose.project(), "shop");
    EXPECT_EQ(compose.id(), "Docker:shop_db");
    EXPECT_FALSE(compose.isAnonymous());

    // With a blank project the compose volume label is ignored as well, and the full name is shown
    // instead of "db".
    compose.labels["com.docker.compose.project"] = "";
    EXPECT_EQ(compose.displayName(), "shop_db");
    EXPECT_EQ(compose.project(), std::nullopt);

    ContainerVolume labelled = volume("cache");
    // This label is enough to make a volume anonymous whatever its name looks like. The name is
    // shortened only when it is a long hexadecimal one, so "cache" is shown whole.
    labelled.labels = {{"com.docker.volume.anonymous", ""}};
    EXPECT_TRUE(labelled.isAnonymous());
    EXPECT_EQ(labelled.displayName(), "cache");

    // Without the label, exactly 64 hexadecimal digits are required, in either case. Below, 63
    // digits are too few, and 63 digits plus a "g" have the right length but a wrong character.
    EXPECT_TRUE(volume(std::string(32, 'A') + std::string(32, '9')).isAnonymous());
    EXPECT_EQ(volume(anonymous).displayName(), "5d41402abc4b");
    EXPECT_FALSE(volume(anonymous.substr(1)).isAnonymous());
    EXPECT_FALSE(volume(anonymous.substr(1) + "g").isAnonymous());
}

TEST(ContainerVolume, UseAndLastUse) {
    const Instant now = at("2024-03-05T12:00:00Z");
    ContainerVolume unused = volume("v");
    EXPECT_EQ(unused.use(), ContainerVolume::Use::unused);
    // With no container and no earlier sighting there is nothing to go by, and the answer is
    // nullopt instead of a guess.
    EXPECT_EQ(unused.lastUsed(now), std::nullopt);
    unused.lastSeenInUse = at("2024-03-05T11:00:00Z");
    unused.created = at("2024-03-05T11:30:00Z"); // never counts
    EXPECT_EQ(unused.lastUsed(now), at("2024-03-05T11:00:00Z"));

    ContainerVolume stopped = volume("v", {user("a", false)});
    stopped.users[0].started = at("2024-03-05T09:00:00Z");
    stopped.users[0].finished = at("2024-03-05T10:00:00Z");
    EXPECT_EQ(stopped.use(), ContainerVolume::Use::stopped);
    EXPECT_EQ(stopped.lastUsed(now), at("2024-03-05T10:00:00Z"));
    stopped.lastSeenInUse = at("2024-03-05T11:00:00Z");
    // The later of the two times wins: the container finished at 10:00, but the volume was seen in
    // use at 11:00.
    EXPECT_EQ(stopped.lastUsed(now), at("2024-03-05T11:00:00Z"));

    stopped.users.push_back(user("b", true));
    EXPECT_EQ(stopped.use(), ContainerVolume::Use::running);
    // One running container among the users is enough: the last use is the `now` passed in,
    // whatever the recorded times say.
    EXPECT_EQ(stopped.lastUsed(now), now);

    EXPECT_EQ(ContainerVolume::useFromRaw(1), ContainerVolume::Use::stopped);
    // Raw values outside the enumeration, above or below, give nullopt, so a stored number is
    // never cast unchecked.
    EXPECT_EQ(ContainerVolume::useFromRaw(3), std::nullopt);
    EXPECT_EQ(ContainerVolume::useFromRaw(-1), std::nullopt);
    // The order of the enumerators is relied on, with running before unused, so they must not be
    // rearranged.
    EXPECT_LT(ContainerVolume::Use::running, ContainerVolume::Use::unused);
}

TEST(VolumesFirstLine, MessageOfAFailedCommand) {
    struct Case {
        // The values are exit status, standard output, standard error and whether the time ran
        // out. The message is the first line with text, trimmed, and the exit status serves when
        // there is none. A time-out outranks whatever was printed, as the last case shows with
        // "partial".
        CommandRunner::Result result;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{1, "", "\n  Error response from daemon: volume is in use\nmore detail\n", false},
         "Error response from daemon: volume is in use"},
        {{1, "printed on stdout\n", "", false}, "printed on stdout"},
        {{1, "out", " \n\t", false}, "exit 1"}, // standard error wins once it is not empty at all
        {{1, "", "", false}, "exit 1"},
        {{125, "", "", false}, "exit 125"},
        {{-1, "", "cannot execute: Permission denied", false}, "cannot execute: Permission denied"},
        {{15, "", "partial", true}, "it took too long"},
    };
    for (const auto& [result, message] : cases) EXPECT_EQ(Volumes::firstLine(result), message) << result.err;
}

TEST(VolumesRemove, LeavesRunningVolumesSayingWhyAndRemovesStoppedContainersOnce) {
    FakeDocker docker;
    docker.answer("rm", "echo 'Error response from daemon: cannot remove container c2' >&2; exit 1");
    // Stopped containers are removed before the volumes, as they would hold them. c2 uses both a
    // and b but is named once in the single `rm`. "busy" is left whole: its stopped c4 is not
    // removed either, and only the running c3 and c5 are named as the reason.
    auto outcome = Volumes::remove({volume("a", {user("c1", false), user("c2", false)}, 100),
                                    volume("busy", {user("c3", true), user("c4", false), user("c5", true)}, 1000),
                                    volume("b", {user("c2", false)}), volume("c", {}, 7)},
                                   patient);
    EXPECT_EQ(outcome.deleted, (std::vector<std::string>{"a", "b", "c"}));
    // 100 for a plus 7 for c. The size of b is unknown and adds nothing, and the 1000 of "busy" is
    // not counted because it was left.
    EXPECT_EQ(outcome.freed, 107);
    // Picked and left: it is neither deleted nor silent.
    EXPECT_EQ(outcome.failures, (std::vector<std::string>{"busy: in use by c3, c5",
                                                          "Error response from daemon: cannot remove container c2"}));
    // The failed `rm` does not stop the run: each remaining volume is still tried, with a command
    // of its own so that one refusal cannot affect the others.
    EXPECT_EQ(docker.calls(), (std::vector<std::string>{"rm c1 c2", "volume rm a", "volume rm b", "volume rm c"}));
}

TEST(VolumesRemove, FailuresAreReportedInOrder) {
    FakeDocker docker;
    docker.answer("rm", "echo 'Error response from daemon: cannot remove container' >&2; exit 1");
    // In `volume rm NAME` the third argument is the name. "fine" matches no branch, so the script
    // ends with success. `exec` lets the sleep take the shell's place, so ending the command ends
    // the sleep too.
    docker.answer("volume rm",
                  "case \"$3\" in\n"
                  "refused) echo 'Error response from daemon: remove refused: volume is in use' >&2; exit 1 ;;\n"
                  "slow) exec /bin/sleep 86400 ;;\n"
                  "silent) exit 1 ;;\n"
                  "esac");
    ContainerVolume compose = volume("refused", {user("c1", false)}, 50);
    compose.labels = {{"com.docker.compose.project", "shop"}, {"com.docker.compose.volume", "db"}};
    // One time-out for every removal: the patient one, as the answers that do come must not
    // miss it on a crowded machine; the one that hangs waits it out.
    auto outcome = Volumes::remove({compose, volume("slow", {}, 10), volume("silent"), volume("fine", {}, 3)}, patient);
    EXPECT_EQ(outcome.deleted, std::vector<std::string>{"fine"});
    EXPECT_EQ(outcome.freed, 3);
    // The container's failure comes first, then the volumes in the order given. A volume's message
    // starts with its display name, so "refused" appears as "db".
    EXPECT_EQ(outcome.failures,
              (std::vector<std::string>{"Error response from daemon: cannot remove container",
                                        "db: Error response from daemon: remove refused: volume is in use",
                                        "slow: it took too long", "silent: exit 1"}));
}

TEST(VolumesRemove, OnlyVolumesInUseSayWhyNoneWasDeleted) {
    FakeDocker docker;
    ContainerVolume compose = volume("shop_db", {user("shop-db-1", true), user("job", false)});
    compose.labels = {{"com.docker.compose.project", "shop"}, {"com.docker.compose.volume", "db"}};
    auto outcome = Volumes::remove({compose, volume("cache", {user("a", true), user("b", true)})}, patient);
    EXPECT_TRUE(outcome.deleted.empty());
    EXPECT_EQ(outcome.failures, (std::vector<std::string>{"db: in use by shop-db-1", "cache: in use by a, b"}));
    // No command at all may be sent, not even to remove the stopped container "job", because its
    // volume stays.
    EXPECT_TRUE(docker.calls().empty());
}

TEST(VolumesRemove, MissingToolStopsAtTheFirstVolume) {
    TempDir dir;
    FakeTools none(dir);
    auto outcome = Volumes::remove({volume("a", {user("c1", false)}), volume("b")}, patient);
    EXPECT_TRUE(outcome.deleted.empty());
    // Removing c1, a and b would each fail for the same reason. The message appears once, without
    // a volume's name, as it concerns the tool and not the volume.
    EXPECT_EQ(outcome.failures, std::vector<std::string>{"Docker isn’t installed."});
}
