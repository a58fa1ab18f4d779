#pragma once
// Combining the hashes of a value's fields, for the value types compared over all fields.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace Hashing {

inline void combine(size_t& seed, size_t more) { seed ^= more + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// Declared first so that each can take the others' types as elements.
template <typename T>
void add(size_t& seed, const T& value);
template <typename T>
void add(size_t& seed, const std::optional<T>& value);
template <typename T>
void add(size_t& seed, const std::vector<T>& values);

template <typename T>
void add(size_t& seed, const T& value) {
    combine(seed, std::hash<T>()(value));
}

template <typename T>
void add(size_t& seed, const std::optional<T>& value) {
    combine(seed, value.has_value());
    if (value) add(seed, *value);
}

template <typename T>
void add(size_t& seed, const std::vector<T>& values) {
    combine(seed, values.size());
    for (const auto& value : values) add(seed, value);
}

// The hash of all arguments, in order.
template <typename... Fields>
size_t of(const Fields&... fields) {
    size_t seed = 0;
    (add(seed, fields), ...);
    return seed;
}

} // namespace Hashing
