#pragma once
// Text rules the container providers share (labels, ports, image names, Claude Code in a
// container's process list) and the recognition of dev containers, with DevPod's workspace
// list cached for a minute.

#include "Environments/Environments.h"
#include "Support/Instant.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Environments {

using Labels = std::map<std::string, std::string>;

struct DevPodWorkspace {
    std::string name;  // the workspace id
    std::optional<std::string> folder;  // the local folder it was created from
    bool operator==(const DevPodWorkspace&) const = default;
};
using DevPodWorkspaces = std::map<std::string, DevPodWorkspace>;  // by workspace id and by uid

// Docker's one-line label text "k=v,k2=v2" to a map; malformed pieces are dropped.
Labels parseLabels(std::string_view text);

// The dev container a container's labels describe: "devcontainer.local_folder" (the dev
// container CLI and editors) before "dev.containers.id" (DevPod); none for other containers.
std::optional<DevContainer> devContainer(const Labels& labels, Instant now = Instant::now());

// DevPod's workspaces from `devpod list --output json`, kept for 60 seconds (failures too).
DevPodWorkspaces devPodWorkspaces(Instant now = Instant::now());

// An image name without its registry host: "ghcr.io/team/app:1" → "team/app:1".
std::string shortImage(std::string_view image);

// The published host ports in Docker's ports text, first seen first, each once.
std::vector<std::string> publishedPorts(std::string_view text);

// One line of a container's "pid args" process list is Claude Code.
bool isClaudeCommand(std::string_view line);

} // namespace Environments
