/*
 * Adds up the GPU time of a process from the fdinfo text of its open DRM descriptors.
 * engineNanoseconds walks the descriptors under /dev/dri, parseFdinfo turns each text into a
 * client, and a client reached through several descriptors is counted once.
 */
#include "Platform/GpuClients.h"

#include "Platform/ProcessStats.h"
#include "Platform/Linux/ProcText.h"

#include <unistd.h>

#include <charconv>
#include <set>
#include <utility>

namespace GpuClients {

namespace {

// An fdinfo value without the blanks around it. Kept here: this layer sits below the core's
// Text::trimmed and may not include it.
std::string_view trimmed(std::string_view text) {
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

} // namespace

std::optional<Client> parseFdinfo(std::string_view text) {
    Client client;
    bool isClient = false;
    ProcText::forEachLine(text, [&](std::string_view line) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view key = line.substr(0, colon);
        std::string_view value = trimmed(line.substr(colon + 1));
        if (key == "drm-client-id") {
            auto [at, ec] = std::from_chars(value.data(), value.data() + value.size(), client.id);
            // Without a readable id the text is not taken for a DRM client, whatever else it
            // holds.
            isClient = ec == std::errc();
        } else if (key == "drm-pdev") {
            client.device = std::string(value);
        } else if (key.starts_with("drm-engine-") && !key.starts_with("drm-engine-capacity-") &&
                   value.ends_with(" ns")) {
            // Engines are summed, so two busy at once can add more than the time that passed.
            // Capacity lines share the prefix but hold no time. In "1500 ns" the last three
            // characters are cut and 1500 is added.
            uint64_t nanoseconds = 0;
            auto [at, ec] = std::from_chars(value.data(), value.data() + value.size() - 3, nanoseconds);
            if (ec == std::errc()) client.engineNanoseconds += nanoseconds;
        }
    });
    if (!isClient) return std::nullopt;
    return client;
}

std::optional<uint64_t> engineNanoseconds(pid_t pid) {
    // Without a DRM device there is no client to find: spare the descriptor walk.
    if (::access("/dev/dri", F_OK) != 0) return std::nullopt;
    auto open = ProcessStats::descriptors(pid);
    if (!open) return std::nullopt;
    std::set<std::pair<std::string, uint64_t>> seen;
    uint64_t total = 0;
    for (const auto& descriptor : *open) {
        if (!descriptor.target.starts_with("/dev/dri/")) continue;
        auto info = ProcessStats::descriptorInfo(pid, descriptor.fd);
        if (!info) continue;
        auto client = parseFdinfo(*info);
        // Duplicated descriptors show the same client with the same totals. The device is part of
        // the key so that equal ids on two devices stay apart.
        if (client && seen.emplace(client->device, client->id).second) total += client->engineNanoseconds;
    }
    // None means no client was found; a client that has done no work yet gives 0.
    if (seen.empty()) return std::nullopt;
    return total;
}

} // namespace GpuClients
