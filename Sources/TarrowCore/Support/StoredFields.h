#pragma once
// How a stored record describes its fields, once: a static `fields` member that calls
// `field(key, member, presence)` for every field in key order.
//
//   template <typename Field>
//   static void fields(Field&& field) {
//       field("id", &ToolEvent::id, StoredJson::required);
//       field("end", &ToolEvent::end, StoredJson::optional);
//   }
//
// The one encoder and decoder of the stored JSON form (StoredJson.h) are driven by it, and
// so is any hand-written reader of a hot path (withField below). Kept free of any JSON
// library, so a record's header can include it.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <string_view>

namespace StoredJson {

// Always written. A record without it, or with it null or of another type, does not decode.
struct Required {};
// A std::optional: written only when present. Missing or null reads as none; any other
// value of another type makes the record not decode.
struct Optional {};
// A std::optional read leniently: a value of another type reads as none, like a missing one.
struct Lenient {};
// A bool written only when true. Missing or null reads as false.
struct WhenTrue {};

inline constexpr Required required;
inline constexpr Optional optional;
inline constexpr Lenient lenient;
inline constexpr WhenTrue whenTrue;

// The texts an enumeration is stored as. Specialise it beside the enumeration with
//   static constexpr std::array<std::pair<E, std::string_view>, N> names = {...};
template <typename Enum>
struct EnumNames;

template <typename Enum>
concept NamedEnum = requires {
    EnumNames<Enum>::names;
};

template <typename Enum>
requires NamedEnum<Enum>
constexpr std::string_view nameOf(Enum value) {
    for (const auto& [item, name] : EnumNames<Enum>::names)
        if (item == value) return name;
    return {};
}

// The value `name` names, or none: `enumNamed<Assistant>("codex")`.
template <typename Enum>
requires NamedEnum<Enum>
constexpr std::optional<Enum> enumNamed(std::string_view name) {
    for (const auto& [item, itemName] : EnumNames<Enum>::names)
        if (itemName == name) return item;
    return std::nullopt;
}

// Whether `name` names a value; sets `into` when it does.
template <typename Enum>
requires NamedEnum<Enum>
constexpr bool enumNamed(std::string_view name, Enum& into) {
    auto found = enumNamed<Enum>(name);
    if (found) into = *found;
    return found.has_value();
}

namespace Detail {
struct AnyField {
    template <typename Member, typename Presence>
    void operator()(std::string_view, Member, Presence) const {}
};
} // namespace Detail

template <typename T>
concept Record = requires(Detail::AnyField field) {
    T::fields(field);
};

// Calls `visit(member, presence)` for the field stored under `key`. Returns the field's
// position in the table, or -1 for a key the record does not know.
template <Record R, typename Visit>
int withField(std::string_view key, Visit&& visit) {
    int position = 0, found = -1;
    R::fields([&](std::string_view name, auto member, auto presence) {
        if (found < 0 && name == key) {
            found = position;
            visit(member, presence);
        }
        ++position;
    });
    return found;
}

// One bit per required field, at its position in the table.
template <Record R>
uint64_t requiredFields() {
    uint64_t bits = 0;
    int position = 0;
    R::fields([&]<typename Member, typename Presence>(std::string_view, Member, Presence) {
        if constexpr (std::is_same_v<Presence, Required>) bits |= uint64_t(1) << position;
        ++position;
    });
    return bits;
}

} // namespace StoredJson
