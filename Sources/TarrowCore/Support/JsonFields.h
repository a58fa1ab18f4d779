#pragma once
// Typed look-ups of one member of a parsed JSON object, for the decoders of stored
// records: a missing member and a member of another type both read as none.

#include "Support/Instant.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace JsonFields {

inline const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

inline std::optional<std::string> text(const nlohmann::json& object, const char* key) {
    auto value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

inline std::optional<double> number(const nlohmann::json& object, const char* key) {
    auto value = member(object, key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

// A whole number that is not negative.
inline std::optional<uint64_t> count(const nlohmann::json& object, const char* key) {
    auto value = member(object, key);
    if (!value || !(value->is_number_unsigned() || (value->is_number_integer() && value->get<int64_t>() >= 0)))
        return std::nullopt;
    return value->get<uint64_t>();
}

inline std::optional<bool> flag(const nlohmann::json& object, const char* key) {
    auto value = member(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

// An instant in the stored form: seconds since 2001.
inline std::optional<Instant> instant(const nlohmann::json& object, const char* key) {
    auto seconds = number(object, key);
    if (!seconds) return std::nullopt;
    return Instant::fromReferenceSeconds(*seconds);
}

// Optional members of a record: missing or null read as none; a value of another type
// sets `wrongType`, so the decoder can reject the record as a whole.
inline std::optional<std::string> optionalText(const nlohmann::json& object, const char* key, bool& wrongType) {
    auto value = text(object, key);
    auto raw = member(object, key);
    if (!value && raw && !raw->is_null()) wrongType = true;
    return value;
}

inline std::optional<Instant> optionalInstant(const nlohmann::json& object, const char* key, bool& wrongType) {
    auto value = instant(object, key);
    auto raw = member(object, key);
    if (!value && raw && !raw->is_null()) wrongType = true;
    return value;
}

// Parses `text` and decodes it with `Record::fromJson`; none when either fails.
template <typename Record>
std::optional<Record> decodeText(std::string_view text) {
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return Record::fromJson(parsed);
}

} // namespace JsonFields
