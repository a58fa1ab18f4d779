// Multipass and Tart: command-line VM managers that print their machine list as JSON.

#include "Environments/EnvironmentProviders.h"
#include "Environments/ProviderSupport.h"

namespace Environments {

using namespace ProviderSupport;

namespace {

// Tart has spelt its keys both capitalised and not.
std::optional<std::string> eitherText(const nlohmann::json& object, const char* key, const char* otherKey) {
    // The second key is also tried when the first exists but does not hold text.
    if (auto value = text(object, key)) return value;
    return text(object, otherKey);
}

bool tartRunning(const nlohmann::json& object) {
    // A state other than "running" does not settle it; a boolean "Running" that is true still
    // counts.
    if (auto state = eitherText(object, "State", "state"); state && Text::asciiLower(*state) == "running") return true;
    auto running = object.find("Running");
    return running != object.end() && running->is_boolean() && running->get<bool>();
}

} // namespace

// Expects an object whose "list" is an array of objects; any other shape is a failure, while an
// empty list is an answer with no machines. No host process is looked up, so pid and measurements
// stay unset.
ProviderResult parseMultipass(std::string_view out, const ProcessTable&) {
    const std::string product = "Multipass";
    auto document = parseJson(out);
    if (!document || !document->is_object()) return failed(product);
    auto list = document->find("list");
    if (list == document->end() || !isArrayOfObjects(*list)) return failed(product);
    std::vector<Resource> resources;
    for (const auto& object : *list) {
        auto name = text(object, "name");
        auto state = text(object, "state");
        // A missing state compares unequal to "Running", so that entry is skipped too.
        if (!name || state != "Running") continue;
        resources.push_back(machine("multipass:" + *name, *name, text(object, "release").value_or("Multipass"), product,
                                    "running", {"multipass", "suspend", *name}, {"multipass", *name}));
    }
    return answered(product, std::move(resources));
}

ProviderResult parseTart(std::string_view out, const ProcessTable& processes) {
    const std::string product = "Tart";
    auto document = parseJson(out);
    if (!document || !isArrayOfObjects(*document)) return failed(product);
    std::vector<ProcessEntry> entries;
    std::vector<Resource> resources;
    for (const auto& object : *document) {
        std::string name = eitherText(object, "Name", "name").value_or("");
        // An empty name must not get further: `contains` finds an empty string in every command
        // line.
        if (name.empty() || !tartRunning(object)) continue;
        if (entries.empty()) entries = processes.all();
        Resource resource =
            machine("tart:" + name, name, "Tart", product, "running", {"tart", "stop", name}, {"tart", name});
        // The spaces around "run" make it match as a separate word, as in "tart run base". The
        // process name is tested last because it is the costly check.
        measure(resource, findProcess(entries, [&](const ProcessEntry& entry) {
                    return contains(entry.command, " run ") && contains(entry.command, name) && entry.name() == "tart";
                }));
        resources.push_back(std::move(resource));
    }
    // Stopped machines were skipped above, so the row counts running ones only and shows Tart as
    // not running when there are none.
    return answered(product, std::move(resources));
}

} // namespace Environments
