// tarrow-probe volumes [--delete NAME…]: one Docker volume scan through the monitor with this
// account's index store (last-seen dates, session links from the shell commands the monitor
// reads); with --delete, the named volumes of that scan are deleted first and the outcome is
// printed beside a fresh scan.

#include "Probe.h"

#include "Activity/Monitor.h"

#include <algorithm>

namespace Probe {

namespace {

nlohmann::json linkJson(const std::optional<Attribution>& link) {
    if (!link) return nullptr;
    return {{"session", link->sessionId},
            {"how", StoredJson::nameOf(link->how)},
            {"started", link->started},
            {"command", orNull(link->command)},
            {"at", isoOrNull(link->at)}};
}

nlohmann::json scanJson(const Volumes::Scan& scan) {
    static constexpr const char* uses[] = {"running", "stopped", "unused"};
    nlohmann::json volumes = nlohmann::json::array();
    for (const auto& volume : scan.volumes) {
        nlohmann::json users = nlohmann::json::array();
        for (const auto& user : volume.users)
            users.push_back({{"id", user.id},
                             {"name", user.name},
                             {"image", user.image},
                             {"isRunning", user.isRunning},
                             {"started", isoOrNull(user.started)},
                             {"finished", isoOrNull(user.finished)}});
        volumes.push_back({{"name", volume.name},
                           {"displayName", volume.displayName()},
                           {"driver", volume.driver},
                           {"isAnonymous", volume.isAnonymous()},
                           {"project", orNull(volume.project())},
                           {"size", orNull(volume.size)},
                           {"created", isoOrNull(volume.created)},
                           {"labels", volume.labels},
                           {"use", uses[static_cast<int>(volume.use())]},
                           {"users", users},
                           {"lastSeenInUse", isoOrNull(volume.lastSeenInUse)},
                           {"link", linkJson(volume.link)}});
    }
    return {{"date", iso(scan.date)},
            {"listed", scan.listed},
            {"usersKnown", scan.usersKnown},
            {"note", orNull(scan.note)},
            {"volumes", volumes}};
}

} // namespace

nlohmann::json volumes(const std::vector<std::string>& arguments) {
    std::vector<std::string> doomed;
    if (!arguments.empty()) {
        if (arguments[0] != "--delete") throw UsageError("unknown option " + arguments[0]);
        doomed.assign(arguments.begin() + 1, arguments.end());
        if (doomed.empty()) throw UsageError("--delete needs one volume name or more");
    }

    Monitor monitor(ClaudePaths::standard(), true);
    // One cycle reads the hook log and the transcripts' shell commands the links come from.
    monitor.refreshCommands(Instant::now());
    monitor.activity(Instant::now());
    monitor.waitForBackgroundReads();
    Volumes::Scan scan = monitor.volumes(Instant::now());
    if (doomed.empty()) return scanJson(scan);

    std::vector<ContainerVolume> picked;
    for (const auto& volume : scan.volumes)
        if (std::find(doomed.begin(), doomed.end(), volume.name) != doomed.end()) picked.push_back(volume);
    Volumes::Outcome outcome = monitor.deleteVolumes(picked);
    return {
        {"deletion",
         {{"asked", doomed}, {"deleted", outcome.deleted}, {"failures", outcome.failures}, {"freed", outcome.freed}}},
        {"before", scanJson(scan)},
        {"after", scanJson(monitor.volumes(Instant::now()))}};
}

} // namespace Probe
