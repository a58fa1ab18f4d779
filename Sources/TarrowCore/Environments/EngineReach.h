#pragma once
// Whether a container engine can answer its tool, told from its socket without running the
// tool: a `docker ps` with no engine behind it costs a tenth of a second of CPU on every scan
// for nothing.

#include "System/ProcessTable.h"

#include <functional>
#include <optional>
#include <string>

namespace Environments {

enum class EngineReach {
    answers, // run the tool
    down,    // nothing listens: "not running" without running the tool
    denied,  // the engine runs, but its socket refuses this account
};

// Where the engines listen, from the environment.
struct EnginePlaces {
    std::optional<std::string> dockerHost;    // DOCKER_HOST
    std::optional<std::string> dockerContext; // DOCKER_CONTEXT
    std::string dockerConfig;                 // DOCKER_CONFIG, else ~/.docker
    std::optional<std::string> containerHost; // CONTAINER_HOST: a Podman elsewhere
    std::optional<std::string> runtimeFolder; // XDG_RUNTIME_DIR
    std::string systemDocker = "/var/run/docker.sock";
    std::string systemPodman = "/run/podman/podman.sock";

    static EnginePlaces current();
};

// Docker: the endpoint its tool would use: DOCKER_HOST, else the context DOCKER_CONTEXT or
// the config's current one names, else the system socket or the rootless one. An endpoint
// that is no Unix socket (tcp://, ssh://) or a context that cannot be read cannot be checked
// this cheaply: the tool answers for itself.
EngineReach dockerReach(const EnginePlaces& places);

// Podman needs no service: its tool reads the containers itself, and every running container
// has a `conmon` monitor process. It can answer when its API socket (the user's or the
// system's) listens or such a process runs; with CONTAINER_HOST, always.
EngineReach podmanReach(const EnginePlaces& places, const ProcessTable& processes);

// The checks the environment scan makes before running an engine's tool.
struct EngineChecks {
    std::function<EngineReach()> docker;
    std::function<EngineReach(const ProcessTable&)> podman;

    static EngineChecks at(EnginePlaces places);
    // Every engine answers: the tools alone say (for stand-in tools).
    static EngineChecks none();
};

} // namespace Environments
