/*
 * Decides whether running the Docker or Podman command-line tool is worthwhile by connecting to
 * the engines' Unix sockets instead. EnginePlaces::current() reads the environment, and
 * dockerReach() and podmanReach() turn those places into socket paths, which reachOf() tries.
 * Whatever cannot be judged from a socket, such as a remote endpoint, counts as answering, so that
 * the tool itself decides. EngineChecks packs both checks as functions for the scan to call.
 */
#include "Environments/EngineReach.h"

#include "Environments/ProviderSupport.h"
#include "Platform/Files.h"
#include "Platform/UnixSockets.h"

#include <sodium.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace Environments {

namespace {

// A variable set to nothing counts as unset, so the fallbacks of the callers still apply.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// The first answer that lets the tool in: one listening socket is enough; a refusal of this
// account tells more than a missing socket.
EngineReach reachOf(const std::vector<std::string>& sockets) {
    // An empty list gives down. With one denied socket and one missing socket the result is
    // denied, in either order.
    EngineReach reach = EngineReach::down;
    for (const auto& socket : sockets) {
        switch (UnixSockets::connect(socket)) {
        case UnixSockets::Answer::accepts: return EngineReach::answers;
        // This break leaves only the switch: a later socket that accepts must still be able to win
        // over the refusal.
        case UnixSockets::Answer::denied: reach = EngineReach::denied; break;
        default: break;
        }
    }
    return reach;
}

// An endpoint address: its socket for unix://, none for what cannot be checked.
std::optional<std::string> unixSocket(std::string_view endpoint) {
    constexpr std::string_view scheme = "unix://";
    if (!endpoint.starts_with(scheme)) return std::nullopt;
    return std::string(endpoint.substr(scheme.size()));
}

std::string sha256Hex(const std::string& text) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // 32 digest bytes become 64 hex digits; the one extra char holds the terminating NUL that
    // sodium_bin2hex writes and the string constructor below relies on.
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return std::string(hex.data());
}

// The context the docker tool would use: DOCKER_CONTEXT, else the config's "currentContext".
std::optional<std::string> dockerContext(const EnginePlaces& places) {
    if (places.dockerContext) return places.dockerContext;
    auto config = ProviderSupport::parseJson(Files::read(Files::join(places.dockerConfig, "config.json")).value_or(""));
    if (!config) return std::nullopt;
    return ProviderSupport::text(*config, "currentContext");
}

// A named context's Docker endpoint, from the metadata the docker tool keeps under the
// SHA-256 of the name.
std::optional<std::string> contextEndpoint(const EnginePlaces& places, const std::string& context) {
    // The path is contexts/meta/<64 hex digits>/meta.json below the config folder.
    std::string file =
        Files::join(Files::join(Files::join(places.dockerConfig, "contexts/meta"), sha256Hex(context)), "meta.json");
    auto meta = ProviderSupport::parseJson(Files::read(file).value_or(""));
    if (!meta || !meta->is_object()) return std::nullopt;
    // The address sits at Endpoints, docker, Host. A missing level gives none, which dockerReach()
    // takes as a reason to run the tool.
    auto endpoints = meta->find("Endpoints");
    if (endpoints == meta->end() || !endpoints->is_object()) return std::nullopt;
    auto docker = endpoints->find("docker");
    if (docker == endpoints->end()) return std::nullopt;
    return ProviderSupport::text(*docker, "Host");
}

} // namespace

EnginePlaces EnginePlaces::current() {
    EnginePlaces places;
    places.dockerHost = variable("DOCKER_HOST");
    places.dockerContext = variable("DOCKER_CONTEXT");
    places.dockerConfig = variable("DOCKER_CONFIG").value_or(Files::join(variable("HOME").value_or(""), ".docker"));
    places.containerHost = variable("CONTAINER_HOST");
    places.runtimeFolder = variable("XDG_RUNTIME_DIR");
    return places;
}

EngineReach dockerReach(const EnginePlaces& places) {
    std::optional<std::string> endpoint = places.dockerHost;
    if (!endpoint) {
        auto context = dockerContext(places);
        // The name "default" stands for no context of its own, so it goes on to the well-known
        // sockets below.
        if (context && *context != "default") {
            endpoint = contextEndpoint(places, *context);
            if (!endpoint) return EngineReach::answers;
        }
    }
    if (endpoint) {
        auto socket = unixSocket(*endpoint);
        return socket ? reachOf({*socket}) : EngineReach::answers;
    }
    // Both sockets are tried, so a rootless engine is found even when the system socket is missing
    // or refuses this account.
    std::vector<std::string> sockets = {places.systemDocker};
    if (places.runtimeFolder) sockets.push_back(Files::join(*places.runtimeFolder, "docker.sock"));
    return reachOf(sockets);
}

EngineReach podmanReach(const EnginePlaces& places, const ProcessTable& processes) {
    if (places.containerHost) return EngineReach::answers;
    // One conmon process settles it without touching a socket.
    for (const auto& [pid, entry] : processes.byPID)
        if (ProcessEntry::nameFrom(std::nullopt, entry.command) == "conmon") return EngineReach::answers;
    std::vector<std::string> sockets;
    if (places.runtimeFolder) sockets.push_back(Files::join(*places.runtimeFolder, "podman/podman.sock"));
    sockets.push_back(places.systemPodman);
    // A system socket this account may not use is the root engine's, not this user's.
    return reachOf(sockets) == EngineReach::answers ? EngineReach::answers : EngineReach::down;
}

EngineChecks EngineChecks::at(EnginePlaces places) {
    // Each function keeps its own copy of the places, so it may outlive the argument, and later
    // changes to the environment do not reach it.
    return {[places] { return dockerReach(places); },
            [places](const ProcessTable& processes) { return podmanReach(places, processes); }};
}

EngineChecks EngineChecks::none() {
    return {[] { return EngineReach::answers; }, [](const ProcessTable&) { return EngineReach::answers; }};
}

} // namespace Environments
