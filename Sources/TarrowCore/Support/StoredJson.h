#pragma once
// The one writer of the system's own stored JSON form: compact, "/" written as "\/",
// non-ASCII kept as UTF-8, instants as seconds since 2001, whole numbers without a
// fraction, keys in the order the caller writes them, absent optionals left out.
//
//   StoredJson::Writer w;
//   w.beginObject().field("id", id).field("start", start).optionalField("end", end).endObject();
//   std::string line = w.take();
//
// A stored record lists its fields once (StoredFields.h); `encode` and `decode` below write
// and read every record from that list.

#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace StoredJson {

// Appends `text` as a quoted JSON string. Invalid UTF-8 bytes become U+FFFD.
void appendString(std::string& out, std::string_view text);
// Appends a number: a whole value without fraction or exponent, otherwise the shortest
// text that reads back to the same double. Infinite or NaN values are written as null.
void appendNumber(std::string& out, double value);

class Writer {
public:
    Writer& beginObject();
    Writer& endObject();
    Writer& beginArray();
    Writer& endArray();
    Writer& key(std::string_view name);

    Writer& value(std::string_view text);
    Writer& value(const char* text) { return value(std::string_view(text)); }
    Writer& value(const std::string& text) { return value(std::string_view(text)); }
    Writer& value(bool flag);
    Writer& value(int value) { return value64(value); }
    Writer& value(long value) { return value64(value); }
    Writer& value(long long value) { return value64(value); }
    Writer& value(unsigned long number);
    Writer& value(double number);
    Writer& value(Instant instant); // seconds since 2001
    Writer& null();
    // Appends already-encoded JSON as one value.
    Writer& raw(std::string_view json);

    template <typename T>
    Writer& field(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }
    template <typename T>
    Writer& optionalField(std::string_view name, const std::optional<T>& v) {
        if (v) field(name, *v);
        return *this;
    }

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    Writer& value64(int64_t number);
    void beforeValue();

    std::string out_;
    std::vector<bool> first_; // per open container: no member written yet
    bool afterKey_ = false;
};

namespace Detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

template <typename T>
void writeValue(Writer& w, const T& value);

} // namespace Detail

// Writes `record` as one object: its fields in table order, absent optionals left out.
template <Record R>
void write(Writer& w, const R& record) {
    w.beginObject();
    R::fields([&]<typename Member, typename Presence>(std::string_view key, Member member, Presence) {
        const auto& value = record.*member;
        if constexpr (std::is_same_v<Presence, Required>) {
            w.key(key);
            Detail::writeValue(w, value);
        } else if constexpr (std::is_same_v<Presence, WhenTrue>) {
            static_assert(std::is_same_v<std::remove_cvref_t<decltype(value)>, bool>);
            if (value) w.field(key, true);
        } else {
            static_assert(Detail::IsOptional<std::remove_cvref_t<decltype(value)>>::value);
            if (value) {
                w.key(key);
                Detail::writeValue(w, *value);
            }
        }
    });
    w.endObject();
}

// The stored form of `record`.
template <Record R>
std::string encode(const R& record) {
    Writer w;
    write(w, record);
    return w.take();
}

namespace Detail {

template <typename T>
void writeValue(Writer& w, const T& value) {
    if constexpr (Record<T>) {
        write(w, value);
    } else if constexpr (IsVector<T>::value) {
        w.beginArray();
        for (const auto& item : value) writeValue(w, item);
        w.endArray();
    } else if constexpr (NamedEnum<T>) {
        w.value(nameOf(value));
    } else {
        w.value(value);
    }
}

// A number that is a whole value within the range of `T`.
template <typename T>
bool readWhole(const nlohmann::json& json, T& into) {
    if (json.is_number_unsigned()) {
        auto value = json.get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
        into = static_cast<T>(value);
        return true;
    }
    if (json.is_number_integer()) {
        auto value = json.get<int64_t>();
        if (value < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            (value > 0 && static_cast<uint64_t>(value) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
            return false;
        into = static_cast<T>(value);
        return true;
    }
    if (json.is_number_float()) {
        double value = json.get<double>();
        if (value != std::trunc(value) || value < static_cast<double>(std::numeric_limits<T>::min()) ||
            value >= std::ldexp(1.0, std::numeric_limits<T>::digits))
            return false;
        into = static_cast<T>(value);
        return true;
    }
    return false;
}

template <typename T>
bool readValue(const nlohmann::json& json, T& into);

} // namespace Detail

// Reads the stored form; none when `object` is no object, a required field is missing,
// or a field holds a value of another type.
template <Record R>
std::optional<R> decode(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    R record{};
    bool valid = true;
    R::fields([&]<typename Member, typename Presence>(std::string_view key, Member member, Presence) {
        if (!valid) return;
        auto& into = record.*member;
        auto found = object.find(key);
        const nlohmann::json* value = found == object.end() || found->is_null() ? nullptr : &*found;
        if constexpr (std::is_same_v<Presence, Required>) {
            valid = value && Detail::readValue(*value, into);
        } else if constexpr (std::is_same_v<Presence, WhenTrue>) {
            if (value) valid = Detail::readValue(*value, into);
        } else if (value) {
            typename std::remove_cvref_t<decltype(into)>::value_type read{};
            if (Detail::readValue(*value, read)) into = std::move(read);
            else if constexpr (std::is_same_v<Presence, Optional>) valid = false;
        }
    });
    if (!valid) return std::nullopt;
    return record;
}

// Parses `text` and decodes it; none when either fails.
template <Record R>
std::optional<R> decodeText(std::string_view text) {
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return decode<R>(parsed);
}

namespace Detail {

template <typename T>
bool readValue(const nlohmann::json& json, T& into) {
    if constexpr (Record<T>) {
        auto record = decode<T>(json);
        if (record) into = std::move(*record);
        return record.has_value();
    } else if constexpr (IsVector<T>::value) {
        if (!json.is_array()) return false;
        T items;
        items.reserve(json.size());
        for (const auto& element : json) {
            if (!readValue(element, items.emplace_back())) return false;
        }
        into = std::move(items);
        return true;
    } else if constexpr (NamedEnum<T>) {
        return json.is_string() && enumNamed(json.get_ref<const std::string&>(), into);
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!json.is_string()) return false;
        into = json.get<std::string>();
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) return false;
        into = json.get<bool>();
        return true;
    } else if constexpr (std::is_same_v<T, double>) {
        if (!json.is_number()) return false;
        into = json.get<double>();
        return true;
    } else if constexpr (std::is_same_v<T, Instant>) {
        if (!json.is_number()) return false;
        into = Instant::fromReferenceSeconds(json.get<double>());
        return true;
    } else {
        static_assert(std::is_integral_v<T>, "a stored field of a type the stored form does not know");
        return readWhole(json, into);
    }
}

} // namespace Detail

} // namespace StoredJson
