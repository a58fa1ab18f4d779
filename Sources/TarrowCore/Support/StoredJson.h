#pragma once
// The one writer of the system's own stored JSON form: compact, "/" written as "\/",
// non-ASCII kept as UTF-8, instants as seconds since 2001, whole numbers without a
// fraction, keys in the order the caller writes them, absent optionals left out.
//
//   StoredJson::Writer w;
//   w.beginObject().field("id", id).field("start", start).optionalField("end", end).endObject();
//   std::string line = w.take();

#include "Support/Instant.h"

#include <cstdint>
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
    Writer& value(double number);
    Writer& value(Instant instant);  // seconds since 2001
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
    std::vector<bool> first_;  // per open container: no member written yet
    bool afterKey_ = false;
};

} // namespace StoredJson
