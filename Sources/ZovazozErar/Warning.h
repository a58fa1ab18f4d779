#pragma once
// The one storage warning shown after a scan: red when free space is below the user's
// threshold, else amber when the assistants' files reached the size threshold, else none.

#include "ZovazozErar/ScanModel.h"

#include <optional>
#include <string>
#include <string_view>

namespace ZovazozErar {

struct Warning {
    enum class Level { ok, amber, red };

    Level level = Level::ok;
    std::string title;
    std::string detail;
    // "free:" or "total:" followed by the threshold: the same from scan to scan while the
    // condition holds, so the user is told once. Empty for `ok`.
    std::string signature;

    // Thresholds are whole GiB; 0 or below switches a check off. `whose` names whose files
    // these are ("Claude", "Your AI agents’").
    static Warning of(const std::optional<Scan>& scan, int64_t limitGB, int64_t freeGB, std::string_view whose,
                      std::string_view locale = {});

    bool operator==(const Warning&) const = default;
};

} // namespace ZovazozErar
