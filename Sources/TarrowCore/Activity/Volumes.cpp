#include "Activity/Volumes.h"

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

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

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
    if (!date || date->seconds <= 0) return std::nullopt;
    return date;
}

nlohmann::json parse(std::string_view text) { return nlohmann::json::parse(text, nullptr, false); }

bool succeeded(const std::optional<Shell::Result>& result) { return result && result->ok(); }

std::vector<std::string> withArguments(std::vector<std::string> command, const std::vector<std::string>& more) {
    command.insert(command.end(), more.begin(), more.end());
    return command;
}

} // namespace

std::optional<ContainerVolume::Use> ContainerVolume::useFromRaw(int raw) {
    if (raw < static_cast<int>(Use::running) || raw > static_cast<int>(Use::unused)) return std::nullopt;
    return static_cast<Use>(raw);
}

ContainerVolume::Use ContainerVolume::use() const {
    if (std::any_of(users.begin(), users.end(), [](const User& user) { return user.isRunning; })) return Use::running;
    return users.empty() ? Use::unused : Use::stopped;
}

bool ContainerVolume::isAnonymous() const {
    if (labels.contains("com.docker.volume.anonymous")) return true;
    return name.size() == 64 && std::all_of(name.begin(), name.end(), isHexDigit);
}

std::optional<std::string> ContainerVolume::project() const {
    return nonEmptyLabel(labels, "com.docker.compose.project");
}

std::string ContainerVolume::displayName() const {
    if (isAnonymous()) return name.substr(0, 12);
    if (auto volume = nonEmptyLabel(labels, "com.docker.compose.volume"); volume && project()) return *volume;
    return name;
}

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

std::optional<std::vector<ContainerVolume>> parseDiskUsage(std::string_view text) {
    auto json = parse(text);
    auto rows = JsonFields::member(json, "Volumes");
    if (!rows || !rows->is_array()) return std::nullopt;
    std::vector<ContainerVolume> volumes;
    for (const auto& row : *rows) {
        auto name = JsonFields::text(row, "Name");
        if (!name || name->empty()) continue;
        ContainerVolume volume;
        volume.name = std::move(*name);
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
            bool allText =
                std::all_of(labels->begin(), labels->end(), [](const nlohmann::json& v) { return v.is_string(); });
            if (allText) {
                for (const auto& [key, value] : labels->items()) volume.labels[key] = value.get<std::string>();
            }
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
    static const nlohmann::json noState = nlohmann::json::object();
    for (const auto& element : json) {
        auto id = JsonFields::text(element, "Id");
        if (!id) continue;
        auto stateMember = JsonFields::member(element, "State");
        const nlohmann::json& state = stateMember ? *stateMember : noState;

        ContainerVolume::User user;
        user.id = *id;
        std::string name = JsonFields::text(element, "Name").value_or(std::string(Text::prefix(*id, 12)));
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
            if (JsonFields::text(mount, "Type") != "volume") continue;
            if (auto volume = JsonFields::text(mount, "Name")) users[*volume].push_back(user);
        }
    }
    return users;
}

std::string firstLine(const Shell::Result& result) {
    if (result.timedOut) return "it took too long";
    std::string_view text = Text::trimmed(result.err.empty() ? result.out : result.err);
    auto lines = Text::split(text, '\n');
    if (lines.empty()) return "exit " + std::to_string(result.status);
    return std::string(lines.front());
}

Scan docker(const Timeouts& timeouts, const Clock& clock) {
    Scan scan;
    auto finish = [&]() {
        scan.date = clock();
        return std::move(scan);
    };
    if (!Shell::find("docker")) {
        scan.note = installedNote;
        return finish();
    }
    auto listing = Shell::tool("docker", {"system", "df", "-v", "--format", "{{json .}}"}, timeouts.listVolumes);
    if (!succeeded(listing)) {
        scan.note = runningNote;
        return finish();
    }
    if (auto parsed = parseDiskUsage(listing->out)) {
        scan.volumes = std::move(*parsed);
        scan.listed = true;
    }

    if (!scan.volumes.empty()) {
        std::vector<std::string> names;
        for (const auto& volume : scan.volumes) names.push_back(volume.name);
        auto inspection = Shell::tool("docker", withArguments({"volume", "inspect"}, names), timeouts.inspectVolumes);
        if (succeeded(inspection)) {
            auto inspected = parseVolumeInspect(inspection->out);
            for (auto& volume : scan.volumes) {
                auto found = inspected.find(volume.name);
                if (found == inspected.end()) continue;
                volume.created = found->second.created;
                for (const auto& [key, value] : found->second.labels) volume.labels[key] = value;
                if (found->second.driver) volume.driver = *found->second.driver;
            }
        }
    }

    auto containers = Shell::tool("docker", {"ps", "-aq", "--no-trunc"}, timeouts.listContainers);
    if (!succeeded(containers)) return finish();
    std::vector<std::string> ids;
    for (auto line : Text::split(containers->out, '\n')) ids.emplace_back(line);
    if (ids.empty()) return finish();

    auto inspection = Shell::tool("docker", withArguments({"inspect"}, ids), timeouts.inspectContainers);
    if (!succeeded(inspection)) return finish();
    auto users = parseContainerMounts(inspection->out);
    for (auto& volume : scan.volumes) {
        auto found = users.find(volume.name);
        if (found != users.end()) volume.users = found->second;
    }
    return finish();
}

Outcome remove(const std::vector<ContainerVolume>& volumes, const Timeouts& timeouts) {
    std::vector<const ContainerVolume*> kept;
    std::set<std::string> containers;
    for (const auto& volume : volumes) {
        if (volume.use() == ContainerVolume::Use::running) continue;
        kept.push_back(&volume);
        for (const auto& user : volume.users) containers.insert(user.id);
    }

    Outcome outcome;
    if (!containers.empty()) {
        std::vector<std::string> ids(containers.begin(), containers.end());
        auto removal = Shell::tool("docker", withArguments({"rm"}, ids), timeouts.remove);
        if (removal && !removal->ok()) outcome.failures.push_back(firstLine(*removal));
    }
    for (const auto* volume : kept) {
        auto removal = Shell::tool("docker", {"volume", "rm", volume->name}, timeouts.remove);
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
