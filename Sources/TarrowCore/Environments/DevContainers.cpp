/*
 * Reads the texts that container tools print (labels, ports, image names, process lines) and
 * recognises dev containers from labels. parseLabels feeds devContainer, which asks for DevPod's
 * workspaces through a callback only when a label needs them. DevPodWorkspaceCache can answer that
 * callback: it runs the tool, reads its output with parseDevPodWorkspaces and keeps the result
 * under a lock. The other functions hold no state.
 */
#include "Environments/DevContainers.h"

#include "Support/PathNames.h"
#include "Support/ClaudePaths.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <span>

namespace Environments {

Labels parseLabels(std::string_view text) {
    Labels labels;
    for (std::string_view piece : Text::split(text, ',')) {
        // Leading equals signs are dropped and the next one splits: "=a=b" gives a → "b", and
        // "a=b=c" gives a → "b=c". A key without a value, "a=", is left out, and a repeated key
        // keeps its last value.
        size_t keyStart = piece.find_first_not_of('=');
        if (keyStart == std::string_view::npos) continue;
        size_t equals = piece.find('=', keyStart);
        if (equals == std::string_view::npos || equals + 1 == piece.size()) continue;
        labels[std::string(piece.substr(keyStart, equals - keyStart))] = std::string(piece.substr(equals + 1));
    }
    return labels;
}

bool labelTextIsAmbiguous(std::string_view text) {
    std::set<std::string_view> keys;
    for (std::string_view piece : Text::split(text, ',')) {
        // "a=1,2" is ambiguous through the piece "2", and "a=1,a=2" through its second "a". The
        // set holds views into `text`, which outlives it.
        size_t equals = piece.find('=');
        if (equals == std::string_view::npos || !keys.insert(piece.substr(0, equals)).second) return true;
    }
    return false;
}

DevPodWorkspaces parseDevPodWorkspaces(std::string_view out) {
    DevPodWorkspaces workspaces;
    auto json = nlohmann::json::parse(out, nullptr, false);
    if (!json.is_array()) return workspaces;
    for (const auto& item : json) {
        // One entry that is not an object rejects the whole list, so this check runs before any
        // workspace is stored.
        if (!item.is_object()) return {};
    }
    for (const auto& item : json) {
        auto id = item.find("id");
        if (id == item.end() || !id->is_string()) continue;
        DevPodWorkspace workspace{id->get<std::string>(), std::nullopt};
        auto source = item.find("source");
        if (source != item.end() && source->is_object()) {
            auto folder = source->find("localFolder");
            if (folder != source->end() && folder->is_string()) workspace.folder = folder->get<std::string>();
        }
        auto uid = item.find("uid");
        // The uid is stored before the id, so an id equal to a uid already in the map takes over
        // that key. Entries without a text id are skipped.
        if (uid != item.end() && uid->is_string()) workspaces[uid->get<std::string>()] = workspace;
        workspaces[workspace.name] = workspace;
    }
    return workspaces;
}

std::optional<DevContainer> devContainer(const Labels& labels, const std::function<DevPodWorkspaces()>& workspaces) {
    if (labels.empty()) return std::nullopt;
    if (auto folder = labels.find("devcontainer.local_folder"); folder != labels.end()) {
        return DevContainer("Dev container", std::string(PathNames::baseName(folder->second)), folder->second);
    }
    if (auto id = labels.find("dev.containers.id"); id != labels.end()) {
        auto known = workspaces();
        auto found = known.find(id->second);
        // An id the list doesn't know still marks a DevPod container, just without name or folder.
        if (found == known.end()) return DevContainer("DevPod", std::nullopt, std::nullopt);
        return DevContainer("DevPod", found->second.name, found->second.folder);
    }
    return std::nullopt;
}

DevPodWorkspaces DevPodWorkspaceCache::get(Instant now) {
    {
        // The lock covers only the look at the cache, not the tool run below, so callers are not
        // held up by a slow tool. Two that arrive with a stale list may both run it, and the later
        // one's answer stays.
        std::lock_guard guard(lock_);
        double age = now - at_;
        if (list_ && age >= 0 && age < 60) return *list_; // a clock set back refreshes
    }
    DevPodWorkspaces workspaces;
    if (auto result = tools_.tool("devpod", {"list", "--output", "json"}, 8); result && result->ok())
        workspaces = parseDevPodWorkspaces(result->out);
    std::lock_guard guard(lock_);
    // Stored after a failed run too, as an empty list, so a missing or failing tool is not started
    // again for each container.
    list_ = workspaces;
    at_ = now;
    return workspaces;
}

std::string shortImage(std::string_view image) {
    auto parts = Text::split(image, '/');
    // The first part counts as a host only with a dot in it and at least two parts after it:
    // "ghcr.io/app" and "team/app" stay as they are.
    if (parts.size() < 3 || parts[0].find('.') == std::string_view::npos) return std::string(image);
    return Text::join(std::span(parts).subspan(1), '/');
}

std::vector<std::string> publishedPorts(std::string_view text) {
    std::vector<std::string> ports;
    for (std::string_view piece : Text::split(text, ',')) {
        size_t arrow = piece.find("->");
        if (arrow == std::string_view::npos) continue;
        std::string_view host = piece.substr(0, arrow);
        size_t colon = host.rfind(':');
        if (colon == std::string_view::npos) continue;
        std::string port(host.substr(colon + 1));
        if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(std::move(port));
    }
    return ports;
}

bool isClaudeCommand(std::string_view line) {
    auto words = Text::split(line, ' ');
    if (words.size() < 2) return false;
    // The first word is the process id, so the program is the second, compared without its folder.
    // For node the script decides: "17 node /opt/claude-code/cli.js" counts, "17 node server.js"
    // does not.
    std::string program(PathNames::baseName(words[1]));
    // The native Linux build may run as claude.exe (npm's platform package).
    if (program == "claude" || program == "claude.exe") return true;
    return program == "node" && words.size() >= 3 && words[2].find("claude-code") != std::string_view::npos;
}

} // namespace Environments
