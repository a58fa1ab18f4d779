#pragma once
// The Docker volumes on this machine, with the containers (running or stopped) that mount
// them, read afresh from the `docker` command-line tool on every call; and the removal of
// volumes the user picked. Both calls block on the engine: run them off the main thread.

#include "Activity/ActivityModel.h"
#include "Environments/DevContainers.h"
#include "Support/Instant.h"
#include "System/CommandRunner.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ContainerVolume {
    // A container that mounts the volume.
    struct User {
        std::string id;    // the full container id, what the engine removes it by
        std::string name;  // without slashes at either end; the short id when unnamed
        std::string image; // shortened; empty when none
        bool isRunning = false;
        std::optional<Instant> started;  // none unless after 1970-01-01
        std::optional<Instant> finished; // likewise

        bool operator==(const User&) const = default;
    };

    // Ordered by raw value.
    enum class Use { running = 0, stopped = 1, unused = 2 };
    static std::optional<Use> useFromRaw(int raw);

    std::string name;
    std::string provider = "Docker";
    std::string driver = "local";
    std::optional<Instant> created;
    std::optional<int64_t> size; // bytes; none when the engine does not know
    Environments::Labels labels;
    std::vector<User> users;
    std::optional<Instant> lastSeenInUse; // filled by the monitor, never by the scan
    std::optional<Attribution> link;      // the session that created or used it; likewise

    Use use() const;
    std::string id() const { return provider + ":" + name; }
    bool isAnonymous() const;
    std::optional<std::string> project() const; // the compose project, when labelled
    std::string displayName() const;
    // The container resource that stands for the volume when its commands are matched.
    Resource resource() const;
    // `now` while in use; else the latest start or stop of a user or sighting; none if never.
    std::optional<Instant> lastUsed(Instant now) const;

    bool operator==(const ContainerVolume&) const = default;
};

namespace Volumes {

struct Scan {
    std::vector<ContainerVolume> volumes; // in the engine's listing order
    // Why the list is missing or incomplete, in a sentence: Docker is not installed, not
    // running, refuses this account or did not answer in time; its listing could not be read;
    // sizes or the volumes' containers are unknown. None when everything was read.
    std::optional<std::string> note;
    Instant date; // when the scan ended
    // The engine's volume listing ran and was read. Only then does an empty `volumes` mean
    // that there are no volumes, rather than that the listing changed shape or failed.
    bool listed = false;
    // The containers were read, so `users` (and with them `use`) are facts. Otherwise every
    // volume is without users and none may be taken for unused.
    bool usersKnown = false;
};

struct Outcome {
    std::vector<std::string> deleted;  // volume names, in request order
    int64_t freed = 0;                 // bytes; an unknown size counts 0
    std::vector<std::string> failures; // one message each, in the order they happened
};

// How long each engine command may run, in seconds. Tests shorten them.
struct Timeouts {
    double listVolumes = 60;
    double inspectVolumes = 20;
    double listContainers = 10;
    double inspectContainers = 30;
    double remove = 60;
    double diskUsage = 60;
};

using Clock = std::function<Instant()>;

// At most five engine commands: the volume listing, one inspection of all volumes, the disk
// usage (for sizes only: it leaves out volumes with driver options and plugin drivers), the
// container ids, one inspection of all containers.
Scan docker(const Timeouts& timeouts = {}, const Clock& clock = Instant::now);

// Removes the picked volumes none of whose users runs, after removing their stopped
// containers in one command. A volume with a running user is left alone, and its failure
// says so ("<name>: in use by <containers>"), ahead of the failures of the commands.
Outcome remove(const std::vector<ContainerVolume>& volumes, const Timeouts& timeouts = {});

// `docker volume ls --format '{{json .}}'`: an object per line (lines of other text skipped)
// or, from Podman, one array. None when no volume object could be read from a text that is
// not blank, which a caller must not take for "no volumes".
std::optional<std::vector<ContainerVolume>> parseVolumeList(std::string_view text);

// The rows of `docker system df -v --format '{{json .}}'`; none when the text is not that
// shape.
std::optional<std::vector<ContainerVolume>> parseDiskUsage(std::string_view text);

struct Inspected {
    std::optional<Instant> created;
    Environments::Labels labels;
    std::optional<std::string> driver;
    bool operator==(const Inspected&) const = default;
};
// `docker volume inspect` by volume name; empty when unreadable.
std::map<std::string, Inspected> parseVolumeInspect(std::string_view text);

// `docker inspect` of containers: the users of each volume name, in the output's order.
std::map<std::string, std::vector<ContainerVolume::User>> parseContainerMounts(std::string_view text);
// Whether `docker inspect` printed its array, whatever became of single containers.
bool isInspection(std::string_view text);

// The one-line message shown for a failed command.
std::string firstLine(const CommandRunner::Result& result);

} // namespace Volumes
