// tarrow-probe environments: one environment scan with live statistics over this machine's
// processes; every provider's row and every resource with all its fields.

#include "Probe.h"

#include "Activity/Monitor.h"

namespace Probe {

namespace {

// A resource that is no dev container gives null instead of an object. Inside the object, a null
// process count means that the count is missing, which is not the same as 0.
nlohmann::json devContainerJson(const std::optional<DevContainer>& dev) {
    if (!dev) return nullptr;
    return {{"tool", dev->tool},
            {"name", orNull(dev->name)},
            {"folder", orNull(dev->folder)},
            {"hookInstalled", dev->hookInstalled},
            {"claudeProcesses", orNull(dev->claudeProcesses)}};
}

// The activity subcommand has a function of the same name with fewer fields. Both sit in unnamed
// namespaces, so they do not clash when the program is linked.
nlohmann::json resourceJson(const Resource& resource) {
    // Optional figures such as memory and cpu go through orNull, so a missing reading prints null
    // and cannot be mistaken for a measured 0.
    return {{"id", resource.id},
            {"kind", StoredJson::nameOf(resource.kind)},
            {"name", resource.name},
            {"detail", resource.detail},
            {"provider", resource.provider},
            {"group", orNull(resource.group)},
            {"state", resource.state},
            {"memory", orNull(resource.memory)},
            {"cpu", orNull(resource.cpu)},
            {"cores", orNull(resource.cores)},
            {"devContainer", devContainerJson(resource.devContainer)},
            {"started", resource.started ? nlohmann::json(iso(*resource.started)) : nlohmann::json()},
            {"ports", resource.ports},
            {"pid", orNull(resource.pid)},
            {"stop", orNull(resource.stop)},
            {"keywords", resource.keywords},
            {"context", orNull(resource.context)}};
}

} // namespace

nlohmann::json environments(const std::vector<std::string>& arguments) {
    // This object is not read again; constructing it is the check. With both name lists empty, any
    // argument at all throws a usage error.
    Options options(arguments, {}, {});
    Monitor monitor(ClaudePaths::standard(), false);
    // The rows below come straight from the returned scan, so no monitor cycle has to run first.
    EnvironmentScan scan = monitor.scanEnvironments(0, Instant::now());

    // Begun as an array so that a scan without providers prints [] and not null.
    nlohmann::json providers = nlohmann::json::array();
    for (const auto& provider : scan.providers)
        providers.push_back({{"name", provider.name},
                             {"isInstalled", provider.isInstalled},
                             {"isRunning", provider.isRunning},
                             {"count", provider.count},
                             {"note", orNull(provider.note)}});
    nlohmann::json resources = nlohmann::json::array();
    for (const auto& resource : scan.resources) resources.push_back(resourceJson(resource));
    return {{"date", iso(scan.date)}, {"providers", providers}, {"resources", resources}};
}

} // namespace Probe
