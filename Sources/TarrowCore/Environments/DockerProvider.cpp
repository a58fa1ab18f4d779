#include "Environments/DockerProvider.h"

#include "Platform/Files.h"
#include "Setup/ContainerHook.h"
#include "Environments/DevContainers.h"
#include "Environments/ProviderSupport.h"
#include "System/Shell.h"
#include "Support/Text.h"

#include <charconv>
#include <map>
#include <mutex>
#include <unordered_set>
#include <utility>

namespace Environments {
namespace {

using ProviderSupport::text;

const std::vector<std::string> fixedKeywords = {"docker", "compose", "supabase", "devcontainer", "kind",
                                                "minikube", "tilt", "act", "localstack"};

// A start learnt earlier is out of date when the container says it has been up for less
// time than that start implies, by more than this margin for clocks and rounding.
constexpr double restartMargin = 30;

struct CpuCache {
    std::mutex lock;
    bool filled = false;
    std::optional<int> cpus;
    Instant at;
};

CpuCache& cpuCache() {
    static CpuCache cache;
    return cache;
}

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

// An optional sign, then digits only.
std::optional<int> wholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

double decimalOrZero(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

using Statistics = std::map<std::string, std::pair<double, int64_t>>;  // container ID → (CPU %, memory bytes)

void readStatistics(std::string_view output, Statistics& statistics) {
    for (std::string_view line : Text::split(output, '\n')) {
        auto object = ProviderSupport::parseJson(line);
        if (!object || !object->is_object()) continue;
        std::string key = text(*object, "ID").value_or(text(*object, "Container").value_or(""));
        std::string cpu = text(*object, "CPUPerc").value_or("");
        std::erase(cpu, '%');
        std::string usage = text(*object, "MemUsage").value_or("");
        statistics[key] = {decimalOrZero(cpu), bytes(std::string_view(usage).substr(0, usage.find('/')))};
    }
}

void carryOver(const std::optional<EnvironmentScan>& previous, Statistics& statistics) {
    if (!previous) return;
    for (const auto& resource : previous->resources) {
        if (resource.provider != "Docker" || resource.id.size() < 7) continue;
        statistics[resource.id.substr(7)] = {resource.cpu.value_or(0), resource.memory.value_or(0)};
    }
}

struct Listed {
    nlohmann::json line;
    std::string id;
};

// Asks Docker for the start of every listed container it has not told yet, and again for a
// container restarted since (its status then says it has been up for less time than the
// start learnt implies). Returns the IDs whose learnt start is known to be out of date.
std::unordered_set<std::string> learnStarts(const std::string& tool, const std::vector<Listed>& listed, Instant now) {
    std::vector<std::string> arguments = {"inspect", "--format", "{{.Id}} {{.State.StartedAt}}"};
    std::unordered_set<std::string> outdated;
    for (const auto& container : listed) {
        auto learnt = startedCache().get(container.id);
        if (learnt) {
            auto longest = longestUpTime(text(container.line, "Status").value_or(""));
            if (!longest || now - *learnt <= *longest + restartMargin) continue;
            outdated.insert(container.id);
        }
        arguments.push_back(container.id);
    }
    if (arguments.size() == 3) return outdated;
    auto result = Shell::run(tool, arguments, 8);
    if (!result.ok()) return outdated;
    for (std::string_view line : Text::split(result.out, '\n')) {
        auto pieces = Text::split(line, ' ');
        if (pieces.size() != 2) continue;
        if (auto started = rfc3339(pieces[1])) {
            std::string id(pieces[0]);
            startedCache().set(id, *started);
            outdated.erase(id);
        }
    }
    return outdated;
}

// How many lines of the container's process list are Claude Code; none when `docker top` fails.
std::optional<int> claudeProcesses(const std::string& tool, const std::string& id) {
    auto result = Shell::run(tool, {"top", id, "-eo", "pid,args"}, 5);
    if (!result.ok()) return std::nullopt;
    auto lines = Text::split(result.out, '\n');
    int count = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (isClaudeCommand(lines[i])) ++count;
    }
    return count;
}

Resource containerResource(const std::string& tool, const Listed& container, const Statistics& statistics,
                           std::optional<int> cpus, bool startOutdated, Instant now) {
    const auto& line = container.line;
    const std::string& id = container.id;
    auto labels = parseLabels(text(line, "Labels").value_or(""));
    std::optional<std::string> group;
    if (auto project = labels.find("com.docker.compose.project"); project != labels.end()) group = project->second;
    std::string name = text(line, "Names").value_or(id.substr(0, 12));
    std::string state = text(line, "Status").value_or(text(line, "State").value_or("running"));

    std::optional<double> cpu;
    std::optional<int64_t> memory;
    if (auto figures = statistics.find(id); figures != statistics.end()) {
        cpu = figures->second.first;
        memory = figures->second.second;
    }
    std::optional<Instant> started = startOutdated ? std::nullopt : startedCache().get(id);
    if (!started) started = dockerDate(text(line, "CreatedAt"));

    std::vector<std::string> keywords = fixedKeywords;
    keywords.push_back(name);
    if (group) keywords.push_back(*group);

    Resource resource("docker:" + id, Resource::Kind::container, name, shortImage(text(line, "Image").value_or("")),
                      "Docker", group, state, memory, cpu, started, publishedPorts(text(line, "Ports").value_or("")),
                      std::nullopt, std::vector<std::string>{"docker", "stop", id}, std::move(keywords));
    resource.cores = cpus;

    if (auto dev = devContainer(labels, now)) {
        dev->hookInstalled = dev->folder && ContainerHook::isInstalled(*dev->folder);
        if (dev->hookInstalled) dev->claudeProcesses = claudeProcesses(tool, id);
        if (dev->name) resource.name = *dev->name;
        resource.keywords.push_back("devpod");
        if (dev->name) resource.keywords.push_back(*dev->name);
        resource.devContainer = std::move(dev);
    }
    return resource;
}

} // namespace

DateCache& startedCache() {
    static DateCache cache;
    return cache;
}

void forgetDockerCaches() {
    startedCache().clear();
    CpuCache& cache = cpuCache();
    std::lock_guard guard(cache.lock);
    cache.filled = false;
}

std::optional<double> longestUpTime(std::string_view status) {
    // Docker writes durations in words, rounded down (hours to the nearest): each form
    // stands for a range, and this is its upper end.
    constexpr std::string_view up = "Up ";
    if (status.substr(0, up.size()) != up) return std::nullopt;
    auto words = Text::split(status.substr(up.size()), ' ');
    if (words.size() >= 4 && words[0] == "Less" && words[1] == "than" && words[2] == "a" && words[3] == "second")
        return 1.0;
    if (words.size() >= 3 && words[0] == "About") {
        if (words[1] == "a" && words[2] == "minute") return 120.0;
        if (words[1] == "an" && words[2] == "hour") return 5400.0;
        return std::nullopt;
    }
    if (words.size() < 2) return std::nullopt;
    auto count = wholeNumber(words[0]);
    if (!count || *count < 0) return std::nullopt;
    double n = *count;
    std::string_view unit = words[1];
    if (unit.back() == 's') unit.remove_suffix(1);
    constexpr double day = 86400;
    if (unit == "second") return n + 1;
    if (unit == "minute") return (n + 1) * 60;
    if (unit == "hour") return (n + 0.5) * 3600;
    if (unit == "day") return (n + 1) * day;
    if (unit == "week") return (n + 1) * 7 * day;
    if (unit == "month") return (n + 1) * 30 * day;
    if (unit == "year") return (n + 1) * 365 * day;
    return std::nullopt;
}

std::optional<int> dockerCPUs(Instant now) {
    // Held across the tool run, so a second caller waits and then finds the fresh count.
    CpuCache& cache = cpuCache();
    std::lock_guard guard(cache.lock);
    double age = now - cache.at;
    if (cache.filled && age >= 0 && age < 600) return cache.cpus;
    std::optional<int> cpus;
    if (auto tool = Shell::find("docker")) {
        auto result = Shell::run(*tool, {"info", "--format", "{{.NCPU}}"}, 6);
        if (result.ok()) cpus = wholeNumber(trimmed(result.out, " \t\r\n"));
    }
    cache.filled = true;
    cache.cpus = cpus;
    cache.at = now;
    return cpus;
}

ProviderResult docker(const ProcessTable&, bool withStats, const std::optional<EnvironmentScan>& previous, Instant now,
                      const std::string& desktopFolder) {
    bool desktopInstalled = Files::exists(desktopFolder);
    auto tool = Shell::find("docker");
    if (!tool) {
        if (!desktopInstalled) return {};
        return {{}, Provider{"Docker", true, false, 0, "Command-line tool not found"}};
    }
    auto listing = Shell::run(*tool, {"ps", "--no-trunc", "--format", "{{json .}}"}, 6);
    if (!listing.ok()) return ProviderSupport::failed("Docker");

    std::optional<int> cpus = dockerCPUs(now);

    Statistics statistics;
    bool measured = false;
    if (withStats) {
        auto stats = Shell::run(*tool, {"stats", "--no-stream", "--no-trunc", "--format", "{{json .}}"}, 10);
        if (stats.ok()) {
            readStatistics(stats.out, statistics);
            measured = true;
        }
    }
    if (!measured) carryOver(previous, statistics);

    std::vector<Listed> listed;
    for (std::string_view line : Text::split(listing.out, '\n')) {
        auto object = ProviderSupport::parseJson(line);
        if (!object || !object->is_object()) continue;
        auto id = text(*object, "ID");
        if (!id) continue;
        listed.push_back({std::move(*object), std::move(*id)});
    }

    auto outdated = learnStarts(*tool, listed, now);

    std::vector<Resource> resources;
    resources.reserve(listed.size());
    for (const auto& container : listed) {
        resources.push_back(
            containerResource(*tool, container, statistics, cpus, outdated.count(container.id) != 0, now));
    }
    return ProviderSupport::answered("Docker", std::move(resources), ProviderSupport::Running::whenAnswered);
}

} // namespace Environments
