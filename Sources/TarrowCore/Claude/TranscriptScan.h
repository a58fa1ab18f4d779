#pragma once
// The two loops every reader of transcript-like JSON Lines shares: finding the lines that
// hold a word without looking at the others, and walking the members of an object with
// simdjson On-Demand. For the core's readers only (simdjson is private to the core).

#include "Claude/WordSearch.h"

#include <simdjson.h>

#include <cstring>
#include <string_view>

namespace TranscriptScan {

// Calls `visit(line, bytesAfter)` for every line of `text` that contains `needle`, in order,
// with the number of bytes of `text` that follow the line. Searching
// the whole span for the needle first keeps the cost of the many lines without it at a
// plain memory scan (see WordSearch).
template <typename Visit>
void forEachLineContaining(std::string_view text, std::string_view needle, Visit&& visit) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* from = begin;
    while (from < end) {
        const char* at = WordSearch::find(std::string_view(from, static_cast<size_t>(end - from)), needle);
        if (at == nullptr) return;
        const void* previousFeed = ::memrchr(from, '\n', static_cast<size_t>(at - from));
        const char* lineStart = previousFeed ? static_cast<const char*>(previousFeed) + 1 : from;
        const void* feed = std::memchr(at, '\n', static_cast<size_t>(end - at));
        const char* lineEnd = feed ? static_cast<const char*>(feed) : end;
        visit(std::string_view(lineStart, static_cast<size_t>(lineEnd - lineStart)),
              static_cast<size_t>(end - lineEnd));
        from = lineEnd + 1;
    }
}

// Calls `visit(key, value, type)` for every member of `object`, in order; false on a JSON
// error or when `visit` returns false. Members that `visit` leaves alone are skipped unread.
template <typename Visit>
bool forEachMember(simdjson::ondemand::object object, Visit&& visit) {
    for (auto field : object) {
        std::string_view key;
        simdjson::ondemand::value value;
        simdjson::ondemand::json_type type;
        if (field.unescaped_key().get(key) || field.value().get(value) || value.type().get(type)) return false;
        if (!visit(key, value, type)) return false;
    }
    return true;
}

} // namespace TranscriptScan
