/*
 * Carries a product from its command-line tool to a status row. `provide` finds and runs the tool
 * and passes its output to a parser; the parsers build their machines with `machine` and `measure`
 * and finish with `answered` or `failed`. `listingProviders` pairs each product's command with its
 * parser.
 */
#include "Environments/ProviderSupport.h"

namespace Environments {

ProviderResult provide(ToolRunner& tools, const ListingCommand& command,
                       const std::function<ProviderResult(std::string_view out)>& parse, bool engineAnswers) {
    auto path = tools.find(command.tool);
    // A tool that is not found gives an empty result with no row, so the product does not appear
    // as installed.
    if (!path) return {};
    // Checked after the search but before the run: an installed tool whose engine does not answer
    // gets its row without costing up to the whole timeout.
    if (!engineAnswers) return ProviderSupport::failed(command.product);
    CommandRunner::Result result = tools.run(*path, command.arguments, command.timeout);
    if (!result.ok()) return ProviderSupport::failed(command.product);
    return parse(result.out);
}

} // namespace Environments

namespace Environments::ProviderSupport {

// The row says installed but not running, which sets a failed tool apart from a missing one.
ProviderResult failed(const std::string& product) { return {{}, Provider{product, true, false, 0, std::nullopt}}; }

ProviderResult answered(const std::string& product, std::vector<Resource> resources, Running rule,
                        std::optional<std::string> note) {
    bool running = rule == Running::whenAnswered || !resources.empty();
    // The count must be taken before the next line moves `resources` away.
    Provider row{product, true, running, static_cast<int>(resources.size()), std::move(note)};
    return {std::move(resources), std::move(row)};
}

std::optional<nlohmann::json> parseJson(std::string_view text) {
    // With exceptions off, bad input, empty text included, comes back as a discarded value.
    auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

bool isArrayOfObjects(const nlohmann::json& value) {
    if (!value.is_array()) return false;
    // An empty array passes, so a tool that lists nothing is not taken for a failure.
    for (const auto& element : value)
        if (!element.is_object()) return false;
    return true;
}

std::optional<std::string> text(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    // A value of another type, such as a number or null, counts as missing; `get` would throw on
    // it.
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

Resource machine(std::string id, std::string name, std::string detail, std::string provider, std::string state,
                 std::vector<std::string> stop, std::vector<std::string> keywords) {
    // Memory, CPU, start time and pid stay unset until `measure` fills them.
    Resource resource;
    resource.id = std::move(id);
    resource.kind = Resource::Kind::vm;
    resource.name = std::move(name);
    resource.detail = std::move(detail);
    resource.provider = std::move(provider);
    resource.state = std::move(state);
    resource.stop = std::move(stop);
    resource.keywords = std::move(keywords);
    return resource;
}

void measure(Resource& resource, const ProcessEntry* process) {
    if (!process) return;
    resource.memory = process->memory;
    resource.cpu = process->cpu;
    resource.started = process->started;
    // The scan collects this pid as claimed, which ties the host process to this machine.
    resource.pid = process->pid;
}

} // namespace Environments::ProviderSupport

namespace Environments {

const std::vector<ListingProvider>& listingProviders() {
    // Built once, on the first call, so the returned reference stays valid for later callers.
    // Docker has no entry here.
    static const std::vector<ListingProvider> providers = {
        // `podman ps` alone leaves out paused containers.
        {{"Podman", "podman", {"ps", "--filter", "status=running", "--filter", "status=paused", "--format", "json"}, 6},
         parsePodman},
        {{"Parallels Desktop", "prlctl", {"list", "-a", "-j"}, 6}, parseParallels, false},
        {{"UTM", "utmctl", {"list"}, 6}, parseUtm, false},
        {{"VMware Workstation", "vmrun", {"list"}, 6}, parseVmware},
        {{"VirtualBox", "VBoxManage", {"list", "runningvms"}, 6}, parseVirtualbox},
        {{"Lima", "limactl", {"list", "--json"}, 6}, parseLima},
        {{"Colima", "colima", {"list", "--json"}, 6}, parseColima},
        {{"Multipass", "multipass", {"list", "--format", "json"}, 8}, parseMultipass},
        {{"Tart", "tart", {"list", "--format", "json"}, 6}, parseTart, false},
        {{"OrbStack", "orbctl", {"list", "--format", "json"}, 6}, parseOrbstack, false},
        {{"Apple container", "container", {"list", "--format", "json"}, 6}, parseAppleContainer, false},
    };
    return providers;
}

} // namespace Environments
