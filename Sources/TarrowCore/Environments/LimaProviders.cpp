// Lima, Colima and OrbStack: Linux machines listed as JSON by their own tools.

#include "Environments/EnvironmentProviders.h"
#include "Environments/ProviderSupport.h"
#include "Support/Text.h"

namespace Environments {

using namespace ProviderSupport;

namespace {

// limactl and colima print one JSON object per line; a line that is not one (a warning) is
// skipped alone.
std::vector<nlohmann::json> objectLines(std::string_view out) {
    std::vector<nlohmann::json> objects;
    // Parsing line by line keeps the objects around an unreadable line; output without any object
    // gives an empty list, not a failure.
    for (auto line : Text::split(out, '\n')) {
        auto value = parseJson(line);
        if (value && value->is_object()) objects.push_back(std::move(*value));
    }
    return objects;
}

// Lima's QEMU process carries "lima-<name>"; its host agent is `limactl hostagent … <name>`.
// There is no word boundary: "dev" also matches "lima-dev2".
const ProcessEntry* limaHostProcess(const std::vector<ProcessEntry>& entries, const std::string& name) {
    const std::string qemuName = "lima-" + name;
    // The leading space makes the agent's last argument match whole: for "dev", a command ending
    // in " dev" matches but one ending in " web-dev" does not.
    const std::string agentEnd = " " + name;
    return findProcess(entries, [&](const ProcessEntry& entry) {
        if (contains(entry.command, qemuName)) return true;
        return contains(entry.command, "hostagent") && entry.command.ends_with(agentEnd) && entry.name() == "limactl";
    });
}

} // namespace

// Keeps only machines whose status is exactly "Running". Unreadable output ends as an answered
// product with no machines, because `objectLines` reports no errors.
ProviderResult parseLima(std::string_view out, const ProcessTable& processes) {
    const std::string product = "Lima";
    std::vector<ProcessEntry> entries;
    std::vector<Resource> resources;
    for (const auto& object : objectLines(out)) {
        auto name = text(object, "name");
        auto status = text(object, "status");
        if (!name || !status || *status != "Running") continue;
        // The process table is read only once a running machine turns up, then reused for the
        // machines after it.
        if (entries.empty()) entries = processes.all();
        Resource resource = machine("lima:" + *name, *name, "Lima", product, "running", {"limactl", "stop", *name},
                                    {"limactl", "lima", *name});
        // When no host process is found, the machine is still listed, without memory, CPU, start
        // time or pid.
        measure(resource, limaHostProcess(entries, *name));
        resources.push_back(std::move(resource));
    }
    return answered(product, std::move(resources));
}

// Does not look for a host process, so these machines carry no pid or measurements. The profile
// name goes into the id, the shown name and the stop command: "default" gives "colima:default" and
// "Colima (default)".
ProviderResult parseColima(std::string_view out, const ProcessTable&) {
    const std::string product = "Colima";
    std::vector<Resource> resources;
    for (const auto& object : objectLines(out)) {
        auto name = text(object, "name");
        auto status = text(object, "status");
        if (!name || !status || *status != "Running") continue;
        resources.push_back(machine("colima:" + *name, "Colima (" + *name + ")",
                                    text(object, "runtime").value_or("Colima"), product, "running",
                                    {"colima", "stop", "-p", *name}, {"colima"}));
    }
    return answered(product, std::move(resources));
}

ProviderResult parseOrbstack(std::string_view out, const ProcessTable&) {
    const std::string product = "OrbStack";
    auto document = parseJson(out);
    // The output is one document here, not one object per line, so a single unreadable part fails
    // the whole listing.
    if (!document || !isArrayOfObjects(*document)) return failed(product);
    std::vector<Resource> resources;
    for (const auto& object : *document) {
        auto name = text(object, "name");
        auto state = text(object, "state");
        if (!name || !state || Text::asciiLower(*state) != "running") continue;
        resources.push_back(machine("orb:" + *name, *name, "OrbStack machine", product, "running",
                                    {"orbctl", "stop", *name}, {"orb", "orbctl", *name}));
    }
    // An empty array still counts as running, with a count of 0, unlike Lima and Colima, which
    // need at least one machine.
    return answered(product, std::move(resources), Running::whenAnswered);
}

} // namespace Environments
