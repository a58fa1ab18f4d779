#pragma once
// The records every environment provider exchanges: one virtual machine, container or
// process (`Resource`), what makes a container a dev container, one product's status row,
// and the result of one scan; with the text parsers the providers share.

#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct DevContainer {
    std::string tool; // "Dev container" or "DevPod"
    std::optional<std::string> name;
    std::optional<std::string> folder; // the project folder the container was made for
    // The folder's real path when the app first saw it (none while there was no folder): the
    // dev-container hook goes only there, whatever the folder is swapped for since.
    std::optional<std::string> realFolder;
    bool hookInstalled = false;
    std::optional<int> claudeProcesses; // none: not counted

    DevContainer() = default;
    DevContainer(std::string tool, std::optional<std::string> name, std::optional<std::string> folder)
        : tool(std::move(tool)), name(std::move(name)), folder(std::move(folder)) {}

    bool operator==(const DevContainer&) const = default;
};

// Built field by field, or with designated initialisers.
struct Resource {
    enum class Kind { vm, container, process };

    std::string id; // scheme ":" product key, e.g. "docker:<id>", "lima:<name>", "pid:<pid>"
    Kind kind = Kind::process;
    std::string name;
    std::string detail;
    std::string provider;             // the product, as shown
    std::optional<std::string> group; // compose project
    std::string state;
    std::optional<int64_t> memory; // bytes
    std::optional<double> cpu;     // percent of one core
    std::optional<int> cores;
    std::optional<DevContainer> devContainer;
    std::optional<Instant> started;
    std::vector<std::string> ports; // published host ports, first seen first
    std::optional<int32_t> pid;     // the host process that runs it
    // The command that stops or suspends it, tool name first (not its path); none: signal `pid`.
    std::optional<std::vector<std::string>> stop;
    std::vector<std::string> keywords; // lower-case words a shell command may name it by
    std::optional<std::string> context;

    bool operator==(const Resource&) const = default;
};

template <>
struct StoredJson::EnumNames<Resource::Kind> {
    static constexpr std::array<std::pair<Resource::Kind, std::string_view>, 3> names = {
        {{Resource::Kind::vm, "vm"}, {Resource::Kind::container, "container"}, {Resource::Kind::process, "process"}}};
};

struct Provider {
    std::string name; // identity: "Docker", "Lima", …
    bool isInstalled = false;
    bool isRunning = false;
    int count = 0;
    std::optional<std::string> note;

    const std::string& id() const { return name; }
    bool operator==(const Provider&) const = default;
};

struct EnvironmentScan {
    Instant date;
    std::vector<Resource> resources;
    std::vector<Provider> providers;
};

namespace Environments {

// An RFC 3339 date-time with or without a fraction of any length (cut, not rounded, to
// milliseconds); none when it does not parse.
std::optional<Instant> rfc3339(std::string_view text);

// The creation time of Docker's container listing, "2024-03-05 10:11:12 +0100 CET".
std::optional<Instant> dockerDate(const std::optional<std::string>& text);

// A size as Docker prints it ("1.5GiB", "512MB", "12") in bytes; 0 when unreadable.
int64_t bytes(std::string_view text);

} // namespace Environments
