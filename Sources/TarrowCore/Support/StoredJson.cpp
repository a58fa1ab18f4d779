/*
 * Appends JSON text piece by piece to a string. The writer keeps one flag for each open object or
 * array, telling whether it is still empty, and one for a key that awaits its value; `beforeValue`
 * places the commas from these. Nesting is not checked, so the caller must match each begin with
 * its end and follow each key with one value.
 */
#include "Support/StoredJson.h"

#include <utf8proc.h>

#include <charconv>
#include <cmath>

namespace StoredJson {

void appendString(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        unsigned char c = *bytes;
        if (c < 0x80) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            // JSON allows a slash to be escaped but does not require it: "a/b" is written as
            // "a\/b".
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++bytes;
            --remaining;
            continue;
        }
        utf8proc_int32_t codepoint;
        utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &codepoint);
        // Only one byte is skipped, so reading resumes at the next valid sequence; a three-byte
        // character cut after two bytes gives two replacement characters.
        if (length < 1) {
            out += "\xEF\xBF\xBD"; // U+FFFD for a byte that starts no valid sequence
            ++bytes;
            --remaining;
            continue;
        }
        out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        bytes += length;
        remaining -= length;
    }
    out += '"';
}

void appendNumber(std::string& out, double value) {
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    std::to_chars_result result;
    // Whole numbers are written without fraction or exponent, 3.0 as "3". The bound keeps the cast
    // within the range of `long long`.
    if (value == std::trunc(value) && std::fabs(value) < 1e17) {
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    } else {
        // Without a precision, `to_chars` gives the shortest text that reads back as the same
        // double.
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    }
    out.append(buffer, result.ptr);
}

void Writer::beforeValue() {
    // The comma, if one was needed, went before the key, so its value gets none.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // At the top level nothing is open and no comma is written. Inside an array the first value
    // only clears the flag, and the second finds it cleared and puts a comma before itself.
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

Writer& Writer::beginObject() {
    beforeValue();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

Writer& Writer::endObject() {
    out_ += '}';
    first_.pop_back();
    return *this;
}

Writer& Writer::beginArray() {
    beforeValue();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

Writer& Writer::endArray() {
    out_ += ']';
    first_.pop_back();
    return *this;
}

Writer& Writer::key(std::string_view name) {
    beforeValue();
    appendString(out_, name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

Writer& Writer::value(std::string_view text) {
    beforeValue();
    appendString(out_, text);
    return *this;
}

Writer& Writer::value(bool flag) {
    beforeValue();
    out_ += flag ? "true" : "false";
    return *this;
}

Writer& Writer::value64(int64_t number) {
    beforeValue();
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out_.append(buffer, result.ptr);
    return *this;
}

Writer& Writer::value(unsigned long number) {
    beforeValue();
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out_.append(buffer, result.ptr);
    return *this;
}

Writer& Writer::value(double number) {
    beforeValue();
    appendNumber(out_, number);
    return *this;
}

Writer& Writer::value(Instant instant) { return value(instant.referenceSeconds()); }

Writer& Writer::null() {
    beforeValue();
    out_ += "null";
    return *this;
}

// The text goes in unchecked, so it must be one complete JSON value.
Writer& Writer::raw(std::string_view json) {
    beforeValue();
    out_ += json;
    return *this;
}

} // namespace StoredJson
