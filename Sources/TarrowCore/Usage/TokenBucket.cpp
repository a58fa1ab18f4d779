#include "Usage/TokenBucket.h"

#include "Support/StoredJson.h"
#include "Usage/UsageJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>

int64_t TokenBucket::total() const { return addTokens(addTokens(input, output), addTokens(cacheWrite, cacheRead)); }

TokenBucket TokenBucket::operator+(const TokenBucket& other) const {
    TokenBucket sum = *this;
    sum.add({other.input, other.output, other.cacheWrite, other.cacheRead, other.messages});
    return sum;
}

std::string TokenBucket::json() const {
    StoredJson::Writer w;
    w.beginObject()
        .field("input", static_cast<long long>(input))
        .field("output", static_cast<long long>(output))
        .field("cacheWrite", static_cast<long long>(cacheWrite))
        .field("cacheRead", static_cast<long long>(cacheRead))
        .field("messages", static_cast<long long>(messages))
        .endObject();
    return w.take();
}

std::optional<TokenBucket> TokenBucket::fromJsonText(std::string_view text) {
    auto object = nlohmann::json::parse(text, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    TokenBucket bucket;
    for (auto [key, field] : {std::pair{"input", &bucket.input},
                              {"output", &bucket.output},
                              {"cacheWrite", &bucket.cacheWrite},
                              {"cacheRead", &bucket.cacheRead},
                              {"messages", &bucket.messages}}) {
        auto found = object.find(key);
        if (found == object.end()) return std::nullopt;
        auto number = UsageJson::whole(*found);
        if (!number) return std::nullopt;
        *field = *number;
    }
    return bucket;
}

int64_t UsageKey::slot(Instant instant) {
    return static_cast<int64_t>(std::floor(instant.seconds / slotSeconds)) * slotSeconds;
}

size_t UsageKey::Hash::operator()(const UsageKey& key) const {
    size_t seed = std::hash<int64_t>{}(key.t);
    for (const std::string* part : {&key.sid, &key.cwd, &key.model, &key.entry})
        seed ^= std::hash<std::string>{}(*part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
