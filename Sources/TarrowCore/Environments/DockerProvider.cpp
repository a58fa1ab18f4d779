/*
 * Lists running Docker containers by combining several commands of the docker tool.
 * DockerProvider::list checks that the engine answers, takes the listing, then gathers CPU count,
 * statistics and inspections into a DockerFacts, which parseDocker joins to the listing by
 * container id. Dev containers afterwards get their real folder, hook state and count of Claude
 * processes. The parse functions work on text alone, while the provider keeps the CPU count and
 * the first real paths between scans, both under lock_.
 */
#include "Environments/DockerProvider.h"

#include "Platform/Files.h"
#include "Setup/ContainerHook.h"
#include "Environments/ProviderSupport.h"
#include "Support/Text.h"

namespace Environments {
namespace {

// The first real paths kept in `file`; none when there is no file or it isn't one of ours.
std::map<std::string, std::string> readFirstSeen(const std::string& file) {
    // A missing file, broken JSON and JSON that is not an object all end in an empty map, and
    // single values that are not text are dropped.
    std::map<std::string, std::string> kept;
    auto text = file.empty() ? std::nullopt : Files::read(file, 1 << 20);
    const nlohmann::json stored = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!stored.is_object()) return kept;
    for (const auto& [folder, real] : stored.items())
        if (real.is_string()) kept.emplace(folder, real.get<std::string>());
    return kept;
}

using ProviderSupport::text;

const std::vector<std::string> fixedKeywords = {"docker",   "compose", "supabase", "devcontainer", "kind",
                                                "minikube", "tilt",    "act",      "localstack"};

// Full ids matter: the listing's "ID" is the key under which containerResource looks up statistics
// and inspections, and a shortened one would not match the full "Id" that inspect prints.
const std::vector<std::string> listCommand = {"ps", "--no-trunc", "--format", "{{json .}}"};

// The JSON objects of a one-object-per-line output; other lines are skipped.
std::vector<nlohmann::json> objectLines(std::string_view out) {
    std::vector<nlohmann::json> objects;
    for (std::string_view line : ProviderSupport::lines(out)) {
        auto object = ProviderSupport::parseJson(line);
        if (object && object->is_object()) objects.push_back(std::move(*object));
    }
    return objects;
}

Resource containerResource(const nlohmann::json& line, const std::string& id, const DockerFacts& facts) {
    // Each fact may be missing for a container, as its statistics or inspection can fail on their
    // own. The resource is still made, from what the listing gives.
    auto inspected = facts.inspections.find(id);
    bool wasInspected = inspected != facts.inspections.end();
    // The listing's one-line label text cannot tell a comma inside a value from one between
    // labels; it serves only when the inspection is missing, and then gives no group or dev
    // container once it shows that a value held a comma.
    std::string labelText = text(line, "Labels").value_or("");
    Labels labels = wasInspected ? inspected->second.labels : parseLabels(labelText);
    bool trusted = wasInspected || !labelTextIsAmbiguous(labelText);
    std::optional<std::string> group;
    if (auto project = labels.find("com.docker.compose.project"); trusted && project != labels.end())
        group = project->second;
    std::string name = text(line, "Names").value_or(id.substr(0, 12));
    // The "Status" text is preferred to the plain "State" word, and "running" is used when the
    // listing has neither.
    std::string state = text(line, "Status").value_or(text(line, "State").value_or("running"));

    std::optional<double> cpu;
    std::optional<int64_t> memory;
    if (auto figures = facts.statistics.find(id); figures != facts.statistics.end()) {
        cpu = figures->second.first;
        memory = figures->second.second;
    }
    std::optional<Instant> started = wasInspected ? inspected->second.started : std::nullopt;
    // The creation date stands in when no start is known from the inspection. The inspection goes
    // first because a restart changes the start but not the creation.
    if (!started) started = dockerDate(text(line, "CreatedAt"));

    std::vector<std::string> keywords = fixedKeywords;
    // Added before a dev container's name may replace the resource's name below, so the
    // container's own name stays among the keywords.
    keywords.push_back(name);
    if (group) keywords.push_back(*group);

    Resource resource{.id = "docker:" + id,
                      .kind = Resource::Kind::container,
                      .name = name,
                      .detail = shortImage(text(line, "Image").value_or("")),
                      .provider = "Docker",
                      .group = group,
                      .state = state,
                      .memory = memory,
                      .cpu = cpu,
                      .cores = facts.cpus,
                      .started = started,
                      .ports = publishedPorts(text(line, "Ports").value_or("")),
                      .stop = std::vector<std::string>{"docker", "stop", id},
                      .keywords = std::move(keywords)};

    // The DevPod callback runs only from inside devContainer, so containers without DevPod's label
    // don't cause its tool to be asked.
    if (auto dev = trusted ? devContainer(labels, facts.devPodWorkspaces) : std::nullopt) {
        if (dev->name) resource.name = *dev->name;
        resource.keywords.push_back("devpod");
        if (dev->name) resource.keywords.push_back(*dev->name);
        resource.devContainer = std::move(dev);
    }
    return resource;
}

} // namespace

bool dockerDeniedPermission(const CommandRunner::Result& result) {
    // The message is compared in lower case, so its capitals don't matter. A run that timed out is
    // not counted as denied, whatever it printed.
    return !result.timedOut && ProviderSupport::contains(Text::asciiLower(result.err), "permission denied");
}

std::vector<std::string> parseDockerIds(std::string_view listing) {
    std::vector<std::string> ids;
    for (const auto& object : objectLines(listing))
        if (auto id = text(object, "ID")) ids.push_back(std::move(*id));
    return ids;
}

DockerStatistics parseDockerStats(std::string_view out) {
    DockerStatistics statistics;
    for (const auto& object : objectLines(out)) {
        // Older rows may be keyed by "Container" only, so that field is the second choice for the
        // id.
        std::string key = text(object, "ID").value_or(text(object, "Container").value_or(""));
        std::string cpu = text(object, "CPUPerc").value_or("");
        std::erase(cpu, '%');
        std::string usage = text(object, "MemUsage").value_or("");
        // "CPUPerc" of "12.5%" becomes 12.5, and a figure that can't be read becomes 0. Of
        // "21.5MiB / 7.6GiB" only the part before the slash, the use and not the limit, is
        // converted to bytes.
        statistics[key] = {Text::parseWhole<double>(cpu).value_or(0),
                           bytes(std::string_view(usage).substr(0, usage.find('/')))};
    }
    return statistics;
}

DockerStatistics carriedStatistics(const std::optional<EnvironmentScan>& previous) {
    DockerStatistics statistics;
    if (!previous) return statistics;
    for (const auto& resource : previous->resources) {
        // 7 is the length of the "docker:" prefix that containerResource puts before the id. The
        // size check also keeps substr from throwing on a shorter id.
        if (resource.provider != "Docker" || resource.id.size() < 7) continue;
        statistics[resource.id.substr(7)] = {resource.cpu.value_or(0), resource.memory.value_or(0)};
    }
    return statistics;
}

DockerInspections parseDockerInspect(std::string_view out) {
    DockerInspections inspections;
    for (const auto& object : objectLines(out)) {
        auto id = text(object, "Id");
        if (!id) continue;
        DockerInspection inspection;
        if (auto state = object.find("State"); state != object.end())
            if (auto started = text(*state, "StartedAt")) inspection.started = rfc3339(*started);
        if (auto config = object.find("Config"); config != object.end() && config->is_object()) {
            // Labels may be null instead of an object; the container then counts as inspected with
            // no labels.
            if (auto labels = config->find("Labels"); labels != config->end() && labels->is_object()) {
                for (const auto& [key, value] : labels->items())
                    if (value.is_string()) inspection.labels[key] = value.get<std::string>();
            }
        }
        // Stored even when neither start nor labels were found. containerResource then relies on
        // this entry's labels and no longer reads the listing's label text.
        inspections[*id] = std::move(inspection);
    }
    return inspections;
}

// `facts.devPodWorkspaces` has to hold a callable when a container may carry DevPod's label, as
// calling an empty std::function throws. Listed objects without a text "ID" are left out.
ProviderResult parseDocker(std::string_view listing, const DockerFacts& facts) {
    std::vector<Resource> resources;
    for (const auto& object : objectLines(listing)) {
        auto id = text(object, "ID");
        if (id) resources.push_back(containerResource(object, *id, facts));
    }
    return ProviderSupport::answered("Docker", std::move(resources), ProviderSupport::Running::whenAnswered);
}

// `tools` must outlive the provider: the workspace cache built from it keeps a reference, not a
// copy.
DockerProvider::DockerProvider(ToolRunner& tools, std::string desktopFolder, std::function<EngineReach()> engine,
                               std::string firstSeenFile)
    : tools_(tools),
      desktopFolder_(std::move(desktopFolder)),
      engine_(std::move(engine)),
      devPod_(tools),
      firstSeenFile_(std::move(firstSeenFile)) {}

std::optional<int> DockerProvider::engineCPUs(Instant now) {
    {
        std::lock_guard guard(lock_);
        if (cpus_) {
            double age = now - cpus_->second;
            // Kept for ten minutes. A negative age, after the clock was set back, counts as stale,
            // as otherwise the old count could stay for far longer.
            if (age >= 0 && age < 600) return cpus_->first;
        }
    }
    std::optional<int> cpus;
    // The count is the last line: the engine may print warnings on standard output before it.
    if (auto result = tools_.tool("docker", {"info", "--format", "{{.NCPU}}"}, 6); result && result->ok()) {
        auto lines = ProviderSupport::lines(result->out);
        // Reads from the end and stops at the first line that is a whole number: a warning line
        // followed by "8" gives 8. If no line is one, the count stays empty.
        for (auto line = lines.rbegin(); line != lines.rend() && !cpus; ++line)
            cpus = Text::parseWhole<int>(Text::trimmed(*line, " \t\r"));
    }
    std::lock_guard guard(lock_);
    // An empty count is stored as well, so a failed query is not repeated on each scan. The lock
    // was free while the tool ran, so another caller may have stored its own answer meanwhile.
    cpus_ = {cpus, now};
    return cpus;
}

std::optional<int> DockerProvider::claudeProcesses(const std::string& tool, const std::string& id) {
    auto result = tools_.run(tool, {"top", id, "-eo", "pid,args"}, 5);
    // Empty means the count is unknown, which is different from 0, a container that was asked and
    // runs no Claude process. The requested columns put the id first, as isClaudeCommand expects.
    if (!result.ok()) return std::nullopt;
    auto lines = ProviderSupport::lines(result.out);
    int count = 0;
    for (size_t i = 1; i < lines.size(); ++i) { // the first line is the column header
        if (isClaudeCommand(lines[i])) ++count;
    }
    return count;
}

ProviderResult DockerProvider::list(bool withStats, const std::optional<EnvironmentScan>& previous, Instant now) {
    bool desktopInstalled = Files::exists(desktopFolder_);
    auto tool = tools_.find("docker");
    if (!tool) {
        // Without the tool and without the desktop app Docker is not mentioned at all; with only
        // the app, a provider row says what is missing.
        if (!desktopInstalled) return {};
        return {{}, Provider{"Docker", true, false, 0, "Command-line tool not found"}};
    }
    EngineReach reach = engine_();
    auto notListed = [](bool denied) {
        auto row = ProviderSupport::failed("Docker");
        if (denied) row.second->note = dockerPermissionNote;
        return row;
    };
    // The engine's reach is tested before any docker command is run, so an engine that doesn't
    // answer costs no waiting for their time limits. Only a denial adds the permission note.
    if (reach != EngineReach::answers) return notListed(reach == EngineReach::denied);
    auto listing = tools_.run(*tool, listCommand, 6);
    if (!listing.ok()) return notListed(dockerDeniedPermission(listing));

    DockerFacts facts;
    facts.cpus = engineCPUs(now);
    std::vector<std::string> ids = parseDockerIds(listing.out);
    std::optional<DockerStatistics> measured;
    // With no container running there is nothing to measure: the engine is not asked.
    if (withStats && !ids.empty()) {
        auto stats = tools_.run(*tool, {"stats", "--no-stream", "--no-trunc", "--format", "{{json .}}"}, 10);
        // `measured` stays empty when statistics were not wanted, had no container to cover or
        // failed, and the previous scan's figures are used instead. An answer without rows still
        // counts as measured.
        if (stats.ok()) measured = parseDockerStats(stats.out);
    }
    facts.statistics = measured ? std::move(*measured) : carriedStatistics(previous);

    // Every listed container is inspected on every scan, all in one command: a start learnt
    // once would miss a restart. A container gone since the listing makes the command fail
    // for it alone; the others' lines still count.
    if (!ids.empty()) {
        std::vector<std::string> arguments = {"inspect", "--format", "{{json .}}"};
        arguments.insert(arguments.end(), ids.begin(), ids.end());
        auto inspect = tools_.run(*tool, arguments, 8);
        if (!inspect.timedOut) facts.inspections = parseDockerInspect(inspect.out);
    }
    // Captures by reference, which is sound because `facts` is local and the callback is used only
    // by parseDocker below. The cache behind it keeps several DevPod containers from each starting
    // the tool.
    facts.devPodWorkspaces = [&] { return devPod_.get(now); };

    auto result = parseDocker(listing.out, facts);
    for (auto& resource : result.first) {
        if (!resource.devContainer) continue;
        DevContainer& dev = *resource.devContainer;
        // Must come before the hook check, which compares against this path. It stays empty when
        // the folder can't be resolved.
        if (dev.folder) dev.realFolder = firstRealPath(*dev.folder);
        dev.hookInstalled = dev.folder && ContainerHook::isInstalled(*dev.folder, dev.realFolder);
        // Counting takes one more command per container, so it is done only where the hook is
        // installed. substr(7) removes "docker:" to get back the id the tool knows.
        if (dev.hookInstalled) dev.claudeProcesses = claudeProcesses(*tool, resource.id.substr(7));
    }
    return result;
}

std::optional<std::string> DockerProvider::firstRealPath(const std::string& folder) {
    // A container that can write the project's parent could swap the folder for a link later
    // on, while the app runs or while it is closed; what it was when first seen is what the
    // hook may change.
    std::lock_guard guard(lock_);
    // The file is read once, on first use; from then on the map in memory decides. lock_ is held
    // to the end, so two callers can't record different paths for one folder.
    if (!realFolders_) realFolders_ = readFirstSeen(firstSeenFile_);
    if (auto found = realFolders_->find(folder); found != realFolders_->end()) return found->second;
    std::optional<std::string> real = Files::realPath(folder);
    // A folder that can't be resolved is not recorded, so a later scan tries again.
    if (!real) return std::nullopt;
    realFolders_->emplace(folder, *real);
    if (!firstSeenFile_.empty()) {
        Files::makeDirectories(Files::parent(firstSeenFile_));
        // The whole map is written each time a folder is added, replacing the file in one step and
        // readable only by its owner (0600). With no file name given, the paths last only as long
        // as the provider.
        Files::writeAtomically(firstSeenFile_, nlohmann::json(*realFolders_).dump(), 0600);
    }
    return real;
}

} // namespace Environments
