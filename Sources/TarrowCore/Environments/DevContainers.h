#pragma once
// Text rules the container providers share (labels, ports, image names, Claude Code in a
// container's process list) and the recognition of dev containers, with DevPod's workspace
// list kept for a minute by its cache.

#include "Environments/Environments.h"
#include "Support/Instant.h"
#include "System/ToolRunner.h"

#include <functional>
#include <mutex>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Environments {

using Labels = std::map<std::string, std::string>;

struct DevPodWorkspace {
    std::string name;                  // the workspace id
    std::optional<std::string> folder; // the local folder it was created from
    bool operator==(const DevPodWorkspace&) const = default;
};
using DevPodWorkspaces = std::map<std::string, DevPodWorkspace>; // by workspace id and by uid

// Docker's one-line label text "k=v,k2=v2" to a map; malformed pieces are dropped.
Labels parseLabels(std::string_view text);
// Whether that text shows a value that held a comma: a piece without "=", or a key given
// twice. Any pair read from such a text may have come from inside another label's value.
bool labelTextIsAmbiguous(std::string_view text);

// The dev container a container's labels describe: "devcontainer.local_folder" (the dev
// container CLI and editors) before "dev.containers.id" (DevPod), whose name and folder come
// from `workspaces` (asked only then); none for other containers.
std::optional<DevContainer> devContainer(const Labels& labels, const std::function<DevPodWorkspaces()>& workspaces);

// The output of `devpod list --output json` to workspaces by id and by uid; empty when it is
// not a JSON array of objects.
DevPodWorkspaces parseDevPodWorkspaces(std::string_view out);

// DevPod's workspaces, asked of the `devpod` tool at most once a minute (a failure too).
class DevPodWorkspaceCache {
public:
    explicit DevPodWorkspaceCache(ToolRunner& tools) : tools_(tools) {}
    DevPodWorkspaces get(Instant now);

private:
    ToolRunner& tools_;
    std::mutex lock_;
    std::optional<DevPodWorkspaces> list_;
    Instant at_;
};

// An image name without its registry host: "ghcr.io/team/app:1" → "team/app:1".
std::string shortImage(std::string_view image);

// The published host ports in Docker's ports text, first seen first, each once.
std::vector<std::string> publishedPorts(std::string_view text);

// One line of a container's "pid args" process list is Claude Code.
bool isClaudeCommand(std::string_view line);

} // namespace Environments
