/*
 * Turns the arguments of one subcommand into a map from option name to text, which the typed
 * getters then read. Unknown names and missing values throw while the object is built, but a
 * malformed time or number throws only once its getter is called. An absent option gives nullopt,
 * so callers choose their own default.
 */
#include "Probe.h"

#include <algorithm>
#include <charconv>

namespace Probe {

Options::Options(const std::vector<std::string>& arguments, const std::vector<std::string>& valued,
                 const std::vector<std::string>& flags) {
    auto known = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (known(flags, name)) {
            values_[name] = "";
        } else if (known(valued, name)) {
            if (i + 1 == arguments.size()) throw UsageError(name + " needs a value");
            // The next argument is taken as it stands, even if it looks like an option, and the
            // index moves past it. A repeated option keeps its last value.
            values_[name] = arguments[++i];
        } else {
            throw UsageError("unknown option " + name);
        }
    }
}

std::optional<std::string> Options::text(const std::string& name) const {
    auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::optional<Instant> Options::instant(const std::string& name) const {
    auto value = text(name);
    if (!value) return std::nullopt;
    auto instant = Instant::fromIso8601(*value);
    if (!instant) throw UsageError(name + " needs an ISO 8601 time, such as 2026-12-14T08:00:00Z");
    return instant;
}

std::optional<double> Options::number(const std::string& name) const {
    auto value = text(name);
    if (!value) return std::nullopt;
    double number = -1;
    auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
    // The whole text must be used up, so "2s" is refused. Writing !(number >= 0) instead of number
    // < 0 also refuses NaN.
    if (error != std::errc() || end != value->data() + value->size() || !(number >= 0))
        throw UsageError(name + " needs a number of zero or more");
    return number;
}

} // namespace Probe
