/*
 * Repairs unpaired surrogate escapes in the raw text, before any parser sees it. `parseLenient`
 * tries the document as it stands first, so the scan costs nothing for one that parses.
 */
#include "Support/JsonRepair.h"

#include <nlohmann/json.hpp>

namespace JsonRepair {

namespace {

// The value of a "\uXXXX" escape starting at `at` (the backslash), or -1.
int escapeValue(std::string_view json, size_t at) {
    // The length check comes first, so a caller may pass a position at or past the end and get -1.
    if (at + 6 > json.size() || json[at] != '\\' || json[at + 1] != 'u') return -1;
    int value = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        char c = json[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

bool isHigh(int v) { return v >= 0xD800 && v <= 0xDBFF; }
bool isLow(int v) { return v >= 0xDC00 && v <= 0xDFFF; }

} // namespace

std::optional<std::string> replaceLoneSurrogates(std::string_view json) {
    if (json.find("\\u") == std::string_view::npos) return std::nullopt;
    std::string out;
    size_t copied = 0; // json[copied, i) is still to be copied
    size_t i = 0;
    while (true) {
        i = json.find('\\', i);
        if (i == std::string_view::npos || i + 1 >= json.size()) break;
        int value = escapeValue(json, i);
        if (value < 0) {
            i += 2; // any other escape, "\\" included, is left as it is
            continue;
        }
        // Only the high half is replaced when no low one follows; whatever comes next is then
        // looked at on its own.
        if (isHigh(value) && isLow(escapeValue(json, i + 6))) {
            i += 12; // a proper pair
            continue;
        }
        if (!isHigh(value) && !isLow(value)) {
            i += 6;
            continue;
        }
        out.append(json.substr(copied, i - copied));
        out += "\\ufffd";
        i += 6;
        copied = i;
    }
    // Still 0 only when nothing was replaced, as each replacement moves it at least six characters
    // on.
    if (copied == 0) return std::nullopt;
    out.append(json.substr(copied));
    return out;
}

nlohmann::json parseLenient(std::string_view json) {
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded()) {
        if (auto repaired = replaceLoneSurrogates(json)) parsed = nlohmann::json::parse(*repaired, nullptr, false);
    }
    return parsed;
}

} // namespace JsonRepair
