#pragma once
// What the usage records accept as numbers in JSON. A number is a JSON number, never a
// Boolean or a text. A whole number is an integer, or a number without a fraction that fits
// 64 bits: 10, 10.0 and 1e3 are whole, 10.5 is not.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>

namespace UsageJson {

inline std::optional<double> number(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

inline std::optional<int64_t> whole(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > uint64_t(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(value.get<uint64_t>());
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (!value.is_number_float()) return std::nullopt;
    double number = value.get<double>();
    if (number != std::trunc(number) || !(number >= -9.2233720368547758e18 && number < 9.2233720368547758e18))
        return std::nullopt;
    return static_cast<int64_t>(number);
}

inline std::optional<double> number(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return std::nullopt;
    return number(object.at(key));
}

inline std::optional<int64_t> whole(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return std::nullopt;
    return whole(object.at(key));
}

} // namespace UsageJson
