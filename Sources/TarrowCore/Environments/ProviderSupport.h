#pragma once
// Helpers every provider shares: reading JSON and lines, finding a machine's host process, and
// building the product's status row. Used by the provider files only.

#include "Environments/EnvironmentProviders.h"
#include "System/ProcessTable.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Environments::ProviderSupport {

// The row of a product whose tool failed, timed out or printed what cannot be read.
ProviderResult failed(const std::string& product);

// When a product whose tool answered counts as running: as soon as it answers (container
// engines, OrbStack), or only when it runs at least one machine.
enum class Running { whenAnswered, withResources };

// The result of a product whose tool answered with `resources`.
ProviderResult answered(const std::string& product, std::vector<Resource> resources,
                        Running rule = Running::withResources, std::optional<std::string> note = std::nullopt);

// The whole text as one JSON document; none when it does not parse.
std::optional<nlohmann::json> parseJson(std::string_view text);
// True for an array whose every element is an object.
bool isArrayOfObjects(const nlohmann::json& value);
// The value under `key` when it is text.
std::optional<std::string> text(const nlohmann::json& object, const char* key);

// A running virtual machine with the fields every VM provider fills the same way.
Resource machine(std::string id, std::string name, std::string detail, std::string provider, std::string state,
                 std::vector<std::string> stop, std::vector<std::string> keywords);

// Takes memory, CPU, start and pid from the machine's host process when one was found.
void measure(Resource& resource, const ProcessEntry* process);

// The first entry of the table that `matches`. Callers test the command line before the
// name, which costs a kernel call per entry.
template <typename Matches>
const ProcessEntry* findProcess(const std::vector<ProcessEntry>& entries, Matches&& matches) {
    for (const auto& entry : entries)
        if (matches(entry)) return &entry;
    return nullptr;
}

// The non-empty lines of `text`.
inline std::vector<std::string_view> lines(std::string_view text) { return Text::split(text, '\n'); }

inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace Environments::ProviderSupport
