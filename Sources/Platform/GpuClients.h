#pragma once
// GPU time per process from the DRM client statistics the kernel prints in
// /proc/<pid>/fdinfo for open GPU device files ("drm-engine-<name>: <n> ns").

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace GpuClients {

// One DRM client as one fdinfo file describes it.
struct Client {
    uint64_t id = 0;                // drm-client-id: several descriptors may share one client
    std::string device;             // drm-pdev, so clients of two GPUs are told apart
    uint64_t engineNanoseconds = 0; // the sum over every drm-engine-* line
    bool operator==(const Client&) const = default;
};
// None when the text is not a DRM client's.
std::optional<Client> parseFdinfo(std::string_view text);

// GPU time of every DRM client the process holds open, each client counted once; none
// when the process holds no GPU client or cannot be read.
std::optional<uint64_t> engineNanoseconds(pid_t pid);

} // namespace GpuClients
