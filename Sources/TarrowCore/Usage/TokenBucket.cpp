/*
 * Implements the sums, JSON form, slot start and hash of the usage types; additions go through
 * `addTokens` and so stop at the 64-bit limits.
 */
#include "Usage/TokenBucket.h"

#include "Support/StoredJson.h"

#include <cmath>
#include <functional>

int64_t TokenBucket::total() const { return addTokens(addTokens(input, output), addTokens(cacheWrite, cacheRead)); }

TokenBucket TokenBucket::operator+(const TokenBucket& other) const {
    TokenBucket sum = *this;
    sum.add({other.input, other.output, other.cacheWrite, other.cacheRead, other.messages});
    return sum;
}

std::string TokenBucket::json() const { return StoredJson::encode(*this); }

std::optional<TokenBucket> TokenBucket::fromJsonText(std::string_view text) {
    return StoredJson::decodeText<TokenBucket>(text);
}

int64_t UsageKey::slot(Instant instant) {
    // 1234.5 s falls in the slot at 1200. Rounding down rather than towards zero puts -1 s in the
    // slot at -600, not at 0.
    return static_cast<int64_t>(std::floor(instant.seconds / slotSeconds)) * slotSeconds;
}

size_t UsageKey::Hash::operator()(const UsageKey& key) const {
    size_t seed = std::hash<int64_t>{}(key.t);
    for (const std::string* part : {&key.sid, &key.cwd, &key.model, &key.entry})
        seed ^= std::hash<std::string>{}(*part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
