// Podman and Apple's `container`: running containers listed as one JSON array. No live
// statistics, dev-container labels or ports: just what the listing gives.

#include "Environments/EnvironmentProviders.h"

#include "Environments/DevContainers.h"
#include "Environments/ProviderSupport.h"
#include "Support/Text.h"

#include <algorithm>

namespace Environments {

using namespace ProviderSupport;

namespace {

// Turns every container object of the listing's JSON array into a resource by `read`.
template <typename Read>
ProviderResult listContainers(const std::string& product, std::string_view out, Read&& read) {
    // Output that is not an array of objects fails the product as a whole, while an object that
    // `read` gives nothing for is only left out.
    auto document = parseJson(out);
    if (!document || !isArrayOfObjects(*document)) return failed(product);
    std::vector<Resource> resources;
    for (const auto& object : *document)
        if (auto resource = read(object)) resources.push_back(std::move(*resource));
    return answered(product, std::move(resources), Running::whenAnswered);
}

// `id` carries a provider prefix such as "podman:", so equal ids from two tools stay distinct. The
// stop command is set by the caller, which needs the bare id.
Resource container(std::string id, std::string name, std::string image, std::string provider, std::string state) {
    Resource resource;
    resource.id = std::move(id);
    resource.kind = Resource::Kind::container;
    resource.name = std::move(name);
    resource.detail = shortImage(image);
    resource.provider = std::move(provider);
    resource.state = std::move(state);
    return resource;
}

std::optional<Resource> podmanContainer(const nlohmann::json& object) {
    // The id is required because both the resource's own id and its stop command are built from
    // it.
    auto identity = text(object, "Id");
    if (!identity) return std::nullopt;

    std::string name;
    auto names = object.find("Names");
    // One entry that is not text makes the whole list unusable. The name is then the first 12
    // characters of the id, as it is for a missing or empty list.
    bool namesAreTexts = names != object.end() && names->is_array() && !names->empty() &&
                         std::all_of(names->begin(), names->end(), [](const auto& n) { return n.is_string(); });
    if (namesAreTexts) name = names->front().get<std::string>();
    else name = std::string(Text::prefix(*identity, 12));

    Resource resource = container("podman:" + *identity, name, text(object, "Image").value_or(""), "Podman",
                                  text(object, "State").value_or("running"));
    if (auto labels = object.find("Labels"); labels != object.end() && labels->is_object()) {
        // Docker's label is asked first, so a container with both compose labels is grouped by
        // that one. Without either, no group is set.
        if (auto project = text(*labels, "com.docker.compose.project")) resource.group = project;
        else if (auto podmanProject = text(*labels, "io.podman.compose.project")) resource.group = podmanProject;
    }
    // A number is taken as an instant directly; a date given as text leaves the start unset.
    if (auto started = object.find("StartedAt"); started != object.end() && started->is_number())
        resource.started = Instant{started->get<double>()};
    resource.stop = std::vector<std::string>{"podman", "stop", *identity};
    resource.keywords = {"podman", "compose", name};
    return resource;
}

std::optional<Resource> appleContainerOf(const nlohmann::json& object) {
    // Static, so the reference below can bind to it without a copy and stays valid. With this
    // empty object the lookups under "configuration" find nothing and need no separate branch.
    static const nlohmann::json noConfiguration = nlohmann::json::object();
    auto configurationValue = object.find("configuration");
    const nlohmann::json& configuration =
        configurationValue != object.end() && configurationValue->is_object() ? *configurationValue : noConfiguration;

    // The id inside the configuration wins over one at the top level; with neither the container
    // is skipped.
    auto identity = text(configuration, "id");
    if (!identity) identity = text(object, "id");
    if (!identity) return std::nullopt;

    std::string image;
    if (auto imageValue = configuration.find("image"); imageValue != configuration.end())
        image = text(*imageValue, "reference").value_or("");

    // The id serves as the name too, as no separate name is read from the listing.
    Resource resource = container("container:" + *identity, *identity, image, "Apple container",
                                  text(object, "status").value_or("running"));
    resource.stop = std::vector<std::string>{"container", "stop", *identity};
    resource.keywords = {"container", *identity};
    return resource;
}

} // namespace

ProviderResult parsePodman(std::string_view out, const ProcessTable&) {
    return listContainers("Podman", out, podmanContainer);
}

ProviderResult parseAppleContainer(std::string_view out, const ProcessTable&) {
    return listContainers("Apple container", out, appleContainerOf);
}

} // namespace Environments
