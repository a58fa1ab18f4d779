/*
 * Runs the docker command-line tool, turns its JSON output into volume records, and deletes
 * volumes along with their stopped containers. A scan starts from the volume listing and then adds
 * inspection details, sizes and container users, matched by volume name. When one of these later
 * steps fails, what was gathered before it still stands. Removal runs no scan of its own: it
 * decides from the user lists in the records it is given, so those should come from a recent scan
 * whose users are known.
 */
#include "Activity/Volumes.h"

#include "Environments/DockerProvider.h"
#include "Environments/Environments.h"
#include "Support/JsonFields.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <set>

namespace {

const std::string installedNote = "Docker isn’t installed.";
const std::string runningNote = "Docker isn’t running.";
const std::string slowNote = "Docker didn’t answer in time.";
const std::string unreadableNote = "Docker’s list of volumes couldn’t be read.";
const std::string sizesNote = "Sizes are unknown: Docker’s disk usage couldn’t be read.";
// Ends in a colon because the reason follows as a sentence of its own, such as the one for an
// engine that isn't running.
const std::string usersNote = "Which containers use the volumes is unknown: ";
const std::string unreadableContainersNote = "Docker’s container details couldn’t be read.";

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// An empty label value counts as absent, so a blank project or volume label never becomes a group,
// a keyword or a display name.
std::optional<std::string> nonEmptyLabel(const Environments::Labels& labels, const std::string& key) {
    auto found = labels.find(key);
    if (found == labels.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

// The engine prints year-1 dates for a container that never started or stopped.
std::optional<Instant> afterEpoch(const nlohmann::json& state, const char* key) {
    auto text = JsonFields::text(state, key);
    if (!text) return std::nullopt;
    auto date = Environments::rfc3339(*text);
    // Seconds count from 1970, so a year-1 date is negative and dropped; the first second of 1970
    // itself is dropped too.
    if (!date || date->seconds <= 0) return std::nullopt;
    return date;
}

// The JSON document of a command's output, read past notices the engine prints before it
// ("WARNING: …"); discarded when there is none.
nlohmann::json parse(std::string_view text) {
    // The last argument turns exceptions off. Unreadable text gives a discarded value, which is
    // neither an array nor an object, so the callers' shape checks turn it down.
    auto json = nlohmann::json::parse(text, nullptr, false);
    // Tries the rest of the text after each newline until one parses. With a warning line followed
    // by an array, the whole text fails and the part after the first newline succeeds. The rest
    // runs to the end of the text, so anything but white space after the document makes it fail.
    for (size_t line = text.find('\n'); json.is_discarded() && line != std::string_view::npos;
         line = text.find('\n', line + 1)) {
        std::string_view rest = text.substr(line + 1);
        if (rest.starts_with('{') || rest.starts_with('[')) json = nlohmann::json::parse(rest, nullptr, false);
    }
    return json;
}

// Why a listing that was asked of a found engine failed.
std::string failureNote(const CommandRunner::Result& result) {
    // The order goes from the specific to the general: whatever is neither a timeout nor a refused
    // permission is put down to an engine that isn't running.
    if (result.timedOut) return slowNote;
    if (Environments::dockerDeniedPermission(result)) return Environments::dockerPermissionNote;
    return runningNote;
}

// Labels given as an object, or by Docker's listings as one line of "key=value" pairs.
Environments::Labels labelsOf(const nlohmann::json& row) {
    auto labels = JsonFields::member(row, "Labels");
    // A missing Labels member ends up here as well and is parsed as empty text.
    if (!labels || !labels->is_object()) return Environments::parseLabels(JsonFields::text(row, "Labels").value_or(""));
    Environments::Labels read;
    for (const auto& [key, value] : labels->items())
        if (value.is_string()) read[key] = value.get<std::string>();
    return read;
}

std::vector<std::string> withArguments(std::vector<std::string> command, const std::vector<std::string>& more) {
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

} // namespace

// Guards the cast: 0, 1 and 2 are accepted, -1 and 3 give none. The bounds hold only while
// `running` stays the lowest value and `unused` the highest, without gaps.
std::optional<ContainerVolume::Use> ContainerVolume::useFromRaw(int raw) {
    if (raw < static_cast<int>(Use::running) || raw > static_cast<int>(Use::unused)) return std::nullopt;
    return static_cast<Use>(raw);
}

// One running user outweighs the others: two stopped containers and a running one give `running`.
// An empty user list gives `unused`, which is a fact only if the scan could read the containers.
ContainerVolume::Use ContainerVolume::use() const {
    if (std::any_of(users.begin(), users.end(), [](const User& user) { return user.isRunning; })) return Use::running;
    return users.empty() ? Use::unused : Use::stopped;
}

// Either sign is enough: the engine's label, whatever its value, or a name shaped like a generated
// one. A name of exactly 64 hex digits counts even without the label; one of 63 does not.
bool ContainerVolume::isAnonymous() const {
    if (labels.contains("com.docker.volume.anonymous")) return true;
    return name.size() == 64 && std::all_of(name.begin(), name.end(), isHexDigit);
}

std::optional<std::string> ContainerVolume::project() const {
    return nonEmptyLabel(labels, "com.docker.compose.project");
}

// Being anonymous comes first, so such a volume shows 12 characters of its name even if compose
// labelled it. The short compose name needs both labels: project "shop" with volume "db" shows
// "db" for "shop_db", while the volume label alone leaves the full name.
std::string ContainerVolume::displayName() const {
    if (isAnonymous()) return name.substr(0, 12);
    if (auto volume = nonEmptyLabel(labels, "com.docker.compose.volume"); volume && project()) return *volume;
    return name;
}

// Kind and state are fixed values, so the result says nothing about whether a container really
// runs; ask `use` for that. An anonymous volume gets an empty name, and the project serves both as
// group and as keyword.
Resource ContainerVolume::resource() const {
    std::vector<std::string> keywords = {"docker", "compose", "volume", "podman"};
    auto group = project();
    if (group) keywords.push_back(*group);
    if (auto volume = nonEmptyLabel(labels, "com.docker.compose.volume")) keywords.push_back(*volume);
    return Resource{.id = id(),
                    .kind = Resource::Kind::container,
                    .name = isAnonymous() ? std::string() : name,
                    .provider = provider,
                    .group = group,
                    .state = "running",
                    .started = created,
                    .keywords = std::move(keywords)};
}

// Starts from the stored sighting and moves forward only. With a sighting at 100 and a stopped
// user started at 90 and finished at 120, the result is 120.
std::optional<Instant> ContainerVolume::lastUsed(Instant now) const {
    if (use() == Use::running) return now;
    std::optional<Instant> latest = lastSeenInUse;
    for (const auto& user : users) {
        for (const auto& date : {user.finished, user.started}) {
            if (date && (!latest || *date > *latest)) latest = date;
        }
    }
    return latest;
}

namespace Volumes {

std::optional<std::vector<ContainerVolume>> parseVolumeList(std::string_view text) {
    std::vector<nlohmann::json> rows;
    bool read = false; // an array, or at least one volume's line
    // Only an array is taken from the whole text. A single volume's line also parses as a whole,
    // but as an object, and is left to the loop over lines.
    if (auto whole = nlohmann::json::parse(text, nullptr, false); whole.is_array()) {
        rows.assign(whole.begin(), whole.end());
        read = true;
    } else {
        for (std::string_view line : Text::split(text, '\n'))
            if (auto row = nlohmann::json::parse(line, nullptr, false); row.is_object()) rows.push_back(std::move(row));
    }
    std::vector<ContainerVolume> volumes;
    for (const auto& row : rows) {
        auto name = JsonFields::text(row, "Name");
        // The name is the key by which details, sizes and users are matched later, so a row
        // without one is of no use.
        if (!name || name->empty()) continue;
        ContainerVolume volume;
        volume.name = std::move(*name);
        if (auto driver = JsonFields::text(row, "Driver")) volume.driver = std::move(*driver);
        volume.labels = labelsOf(row);
        volumes.push_back(std::move(volume));
    }
    // An empty array and blank text both mean no volumes and give an empty list. Text that is no
    // array and holds no named volume gives none, so the scan reports it as unreadable.
    if (!read && volumes.empty() && !Text::trimmed(text).empty()) return std::nullopt;
    return volumes;
}

std::optional<std::vector<ContainerVolume>> parseDiskUsage(std::string_view text) {
    auto json = parse(text);
    auto rows = JsonFields::member(json, "Volumes");
    // An empty array passes and gives an empty list; only a missing or differently shaped member
    // counts as a failure.
    if (!rows || !rows->is_array()) return std::nullopt;
    std::vector<ContainerVolume> volumes;
    for (const auto& row : *rows) {
        auto name = JsonFields::text(row, "Name");
        if (!name || name->empty()) continue;
        ContainerVolume volume;
        volume.name = std::move(*name);
        // "N/A" leaves the size unset rather than 0, which keeps an unknown size apart from an
        // empty volume.
        if (auto size = JsonFields::text(row, "Size"); size && *size != "N/A") volume.size = Environments::bytes(*size);
        if (auto driver = JsonFields::text(row, "Driver")) volume.driver = std::move(*driver);
        volume.labels = Environments::parseLabels(JsonFields::text(row, "Labels").value_or(""));
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

std::map<std::string, Inspected> parseVolumeInspect(std::string_view text) {
    std::map<std::string, Inspected> inspected;
    auto json = parse(text);
    if (!json.is_array()) return inspected;
    for (const auto& element : json) {
        auto name = JsonFields::text(element, "Name");
        if (!name) continue;
        Inspected volume;
        if (auto created = JsonFields::text(element, "CreatedAt")) volume.created = Environments::rfc3339(*created);
        if (auto labels = JsonFields::member(element, "Labels"); labels && labels->is_object()) {
            // Labels are taken whole or not at all here: one value that isn't text leaves the set
            // empty.
            bool allText =
                std::all_of(labels->begin(), labels->end(), [](const nlohmann::json& v) { return v.is_string(); });
            if (allText) volume.labels = labelsOf(element);
        }
        volume.driver = JsonFields::text(element, "Driver");
        inspected[*name] = std::move(volume);
    }
    return inspected;
}

std::map<std::string, std::vector<ContainerVolume::User>> parseContainerMounts(std::string_view text) {
    std::map<std::string, std::vector<ContainerVolume::User>> users;
    auto json = parse(text);
    if (!json.is_array()) return users;
    // Stands in for a missing State, so that container reads as not running and without dates.
    static const nlohmann::json noState = nlohmann::json::object();
    for (const auto& element : json) {
        auto id = JsonFields::text(element, "Id");
        if (!id) continue;
        auto stateMember = JsonFields::member(element, "State");
        const nlohmann::json& state = stateMember ? *stateMember : noState;

        ContainerVolume::User user;
        user.id = *id;
        std::string name = JsonFields::text(element, "Name").value_or(std::string(Text::prefix(*id, 12)));
        // Takes the span between the first and last characters that aren't slashes. For "/web/"
        // these are at 1 and 3, giving 3 characters, "web"; a name of slashes alone becomes empty.
        size_t first = name.find_first_not_of('/');
        user.name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of('/') - first + 1);
        auto config = JsonFields::member(element, "Config");
        user.image = Environments::shortImage(config ? JsonFields::text(*config, "Image").value_or("") : "");
        user.isRunning = JsonFields::flag(state, "Running").value_or(false);
        user.started = afterEpoch(state, "StartedAt");
        user.finished = afterEpoch(state, "FinishedAt");

        auto mounts = JsonFields::member(element, "Mounts");
        if (!mounts || !mounts->is_array()) continue;
        for (const auto& mount : *mounts) {
            // Bind mounts and other kinds have no volume behind them, so a container with only
            // those becomes nobody's user.
            if (JsonFields::text(mount, "Type") != "volume") continue;
            if (auto volume = JsonFields::text(mount, "Name")) users[*volume].push_back(user);
        }
    }
    return users;
}

// The scan asks this instead of the exit status, which a single vanished container turns into a
// failure.
bool isInspection(std::string_view text) { return parse(text).is_array(); }

// The error output is preferred to the standard output. When the chosen text yields no lines, the
// exit status stands in, as in "exit 1".
std::string firstLine(const CommandRunner::Result& result) {
    if (result.timedOut) return "it took too long";
    std::string_view text = Text::trimmed(result.err.empty() ? result.out : result.err);
    auto lines = Text::split(text, '\n');
    if (lines.empty()) return "exit " + std::to_string(result.status);
    return std::string(lines.front());
}

Scan docker(const Timeouts& timeouts, const Clock& clock) {
    Scan scan;
    // Stamps the end time and moves the scan out, so nothing may use `scan` after it; each path
    // calls it in its return statement.
    auto finish = [&]() {
        scan.date = clock();
        return std::move(scan);
    };
    if (!CommandRunner::find("docker")) {
        scan.note = installedNote;
        return finish();
    }
    auto listing = CommandRunner::tool("docker", {"volume", "ls", "--format", "{{json .}}"}, timeouts.listVolumes);
    if (!listing || !listing->ok()) {
        scan.note = listing ? failureNote(*listing) : runningNote;
        return finish();
    }
    auto listed = parseVolumeList(listing->out);
    if (!listed) {
        scan.note = unreadableNote;
        return finish();
    }
    scan.volumes = std::move(*listed);
    scan.listed = true;
    // Without volumes there are no users to look for, so the users count as known and the
    // remaining commands are skipped.
    if (scan.volumes.empty()) {
        scan.usersKnown = true;
        return finish();
    }

    // One volume removed since the listing fails the command for itself alone: what was
    // printed of the others counts. The inspection's labels come whole, where the listing's
    // line cannot tell a comma inside a value from one between labels.
    std::vector<std::string> names;
    for (const auto& volume : scan.volumes) names.push_back(volume.name);
    // The exit status is therefore not checked. A timed-out run is ignored entirely, and the
    // volumes keep what the listing said.
    if (auto inspection =
            CommandRunner::tool("docker", withArguments({"volume", "inspect"}, names), timeouts.inspectVolumes);
        inspection && !inspection->timedOut) {
        auto inspected = parseVolumeInspect(inspection->out);
        for (auto& volume : scan.volumes) {
            auto found = inspected.find(volume.name);
            if (found == inspected.end()) continue;
            // Date and labels are replaced even by empty ones; the driver only when the inspection
            // names one.
            volume.created = found->second.created;
            volume.labels = found->second.labels;
            if (found->second.driver) volume.driver = *found->second.driver;
        }
    }

    auto usage = CommandRunner::tool("docker", {"system", "df", "-v", "--format", "{{json .}}"}, timeouts.diskUsage);
    auto sized = usage && usage->ok() ? parseDiskUsage(usage->out) : std::nullopt;
    if (sized) {
        std::map<std::string, std::optional<int64_t>> sizes;
        // `emplace` keeps the first row if a name repeats. A volume without a row keeps its
        // unknown size.
        for (const auto& row : *sized) sizes.emplace(row.name, row.size);
        for (auto& volume : scan.volumes)
            if (auto found = sizes.find(volume.name); found != sizes.end()) volume.size = found->second;
    } else {
        // Missing sizes don't end the scan. There is room for one note only, so a later failure to
        // read the containers replaces this one.
        scan.note = sizesNote;
    }

    auto unknownUsers = [&](const CommandRunner::Result& result) {
        // A command that succeeded and still ends up here printed something unreadable; otherwise
        // the note explains the failure. `usersKnown` stays false either way.
        scan.note = usersNote + (result.ok() ? unreadableContainersNote : failureNote(result));
        return finish();
    };
    auto containers = CommandRunner::tool("docker", {"ps", "-aq", "--no-trunc"}, timeouts.listContainers);
    if (!containers) return finish();
    if (!containers->ok()) return unknownUsers(*containers);
    std::vector<std::string> ids;
    for (auto line : Text::split(containers->out, '\n')) ids.emplace_back(line);
    // No containers at all is a definite answer: the volumes really are unused.
    if (ids.empty()) {
        scan.usersKnown = true;
        return finish();
    }

    // Containers that ended since the listing (`--rm` ones, compose one-offs) fail the command
    // for themselves alone.
    auto inspection = CommandRunner::tool("docker", withArguments({"inspect"}, ids), timeouts.inspectContainers);
    if (!inspection) return finish();
    if (inspection->timedOut || !isInspection(inspection->out)) return unknownUsers(*inspection);
    auto users = parseContainerMounts(inspection->out);
    for (auto& volume : scan.volumes) {
        auto found = users.find(volume.name);
        if (found != users.end()) volume.users = found->second;
    }
    scan.usersKnown = true;
    return finish();
}

Outcome remove(const std::vector<ContainerVolume>& volumes, const Timeouts& timeouts) {
    std::vector<const ContainerVolume*> kept;
    std::vector<const ContainerVolume*> busy;
    // A set, because one stopped container can mount several of the picked volumes and should be
    // named only once in the removal.
    std::set<std::string> containers;
    for (const auto& volume : volumes) {
        if (volume.use() == ContainerVolume::Use::running) {
            busy.push_back(&volume);
            continue;
        }
        kept.push_back(&volume);
        for (const auto& user : volume.users) containers.insert(user.id);
    }

    Outcome outcome;
    // A picked volume that stays says why, or "Delete 3" would end as "2 deleted" and nothing more.
    for (const auto* volume : busy) {
        std::string running;
        for (const auto& user : volume->users)
            if (user.isRunning) running += (running.empty() ? "" : ", ") + user.name;
        outcome.failures.push_back(volume->displayName() + ": in use by " + running);
    }
    // If only busy volumes were picked, no command is run.
    if (kept.empty()) return outcome;
    if (!containers.empty()) {
        std::vector<std::string> ids(containers.begin(), containers.end());
        // Containers go first, since the engine refuses to remove a volume that even a stopped
        // container still refers to. Without a force option it also refuses a container that has
        // started since the scan. A failure here is noted but doesn't end the work: volumes whose
        // containers did go can still be deleted, and the others report their own failure.
        auto removal = CommandRunner::tool("docker", withArguments({"rm"}, ids), timeouts.remove);
        if (removal && !removal->ok()) outcome.failures.push_back(firstLine(*removal));
    }
    for (const auto* volume : kept) {
        auto removal = CommandRunner::tool("docker", {"volume", "rm", volume->name}, timeouts.remove);
        // No result at all is taken to mean that the tool is missing. One message then covers this
        // volume and the ones after it, while earlier deletions stay in the outcome.
        if (!removal) {
            outcome.failures.push_back(installedNote);
            break;
        }
        if (removal->ok()) {
            outcome.deleted.push_back(volume->name);
            // Saturates: an unreadable giant size is capped at the largest value already.
            if (__builtin_add_overflow(outcome.freed, volume->size.value_or(0), &outcome.freed))
                outcome.freed = std::numeric_limits<int64_t>::max();
        } else {
            outcome.failures.push_back(volume->displayName() + ": " + firstLine(*removal));
        }
    }
    return outcome;
}

} // namespace Volumes
