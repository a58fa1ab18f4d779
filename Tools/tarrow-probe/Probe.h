#pragma once
// The pieces every tarrow-probe subcommand shares: its arguments, the usage error that ends
// the program with status 2, and the JSON output.

#include "Activity/Samples.h"
#include "Support/Instant.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Probe {

// A wrong command line; the program prints the text and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "--name value" options and "--flag" switches of one subcommand.
class Options {
public:
    // `valued` names the options that take a value; `flags` those that take none. Anything
    // else is a usage error.
    Options(const std::vector<std::string>& arguments, const std::vector<std::string>& valued,
            const std::vector<std::string>& flags);

    bool has(const std::string& name) const { return values_.contains(name); }
    std::optional<std::string> text(const std::string& name) const;
    std::optional<Instant> instant(const std::string& name) const; // ISO 8601
    std::optional<double> number(const std::string& name) const;   // not negative

private:
    std::map<std::string, std::string> values_;
};

// An instant as the probe prints it: ISO 8601 UTC text.
inline std::string iso(Instant instant) { return instant.iso8601(); }

// A value that may be missing: the value, or JSON null.
template <typename T>
nlohmann::json orNull(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}
inline nlohmann::json isoOrNull(const std::optional<Instant>& instant) {
    return instant ? nlohmann::json(iso(*instant)) : nlohmann::json();
}

// One machine sample with its per-core loads.
nlohmann::json machineJson(const SystemSample& sample, const std::vector<double>& perCore);

// Subcommands: each returns the document to print.
nlohmann::json usage(const std::vector<std::string>& arguments);
nlohmann::json codex(const std::vector<std::string>& arguments);
nlohmann::json storage(const std::vector<std::string>& arguments);
nlohmann::json system(const std::vector<std::string>& arguments);
nlohmann::json activity(const std::vector<std::string>& arguments);
nlohmann::json environments(const std::vector<std::string>& arguments);
nlohmann::json volumes(const std::vector<std::string>& arguments);

} // namespace Probe
