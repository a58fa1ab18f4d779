/*
 * Turns a finished scan and two thresholds into at most one warning. The free space check comes
 * first, so red wins when both conditions hold, and no scan at all gives the default, which is
 * `ok`.
 */
#include "ZovazozErar/Warning.h"

#include "ZovazozErar/Format.h"

#include <limits>

namespace ZovazozErar {

Warning Warning::of(const std::optional<Scan>& scan, int64_t limitGB, int64_t freeGB, std::string_view whose,
                    std::string_view locale) {
    constexpr int64_t gib = int64_t{1} << 30;
    // A threshold too large for bytes in 64 bits: no free space is that large, and no total
    // reaches it.
    constexpr int64_t mostGB = std::numeric_limits<int64_t>::max() / gib;
    if (!scan) return {};
    auto totals = scan->totals();
    int64_t safe = totals.contains(ZovazozErar::Level::safe) ? totals.at(ZovazozErar::Level::safe) : 0;
    std::string who(whose);
    // The `mostGB` test stands before the product so that `freeGB * gib` cannot overflow. Exactly
    // 10737418240 free bytes with `freeGB` 10 do not warn, one byte fewer does.
    if (freeGB > 0 && scan->freeBytes && (freeGB > mostGB || *scan->freeBytes < freeGB * gib))
        return {Level::red, "Only " + Format::bytes(*scan->freeBytes, locale) + " free on this computer",
                who + " files use " + Format::bytes(scan->totalBytes, locale) + "; " + Format::bytes(safe, locale) +
                    " is safe to clear.",
                "free:" + std::to_string(freeGB)};
    // Here reaching the threshold is enough.
    if (limitGB > 0 && limitGB <= mostGB && scan->totalBytes >= limitGB * gib)
        return {Level::amber, who + " files passed " + std::to_string(limitGB) + " GB",
                Format::bytes(safe, locale) + " is safe to clear.", "total:" + std::to_string(limitGB)};
    return {};
}

} // namespace ZovazozErar
