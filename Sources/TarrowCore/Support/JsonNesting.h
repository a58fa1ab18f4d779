#pragma once
// A guard for JSON documents from outside. Copying, writing and freeing a parsed document
// recurse once per level, and pretty-printing indents every line by its depth, so a small
// but absurdly nested file could exhaust the stack or grow a thousandfold when written.

#include <cstddef>
#include <string_view>

namespace JsonNesting {

// Deeper than any settings file or feed needs.
inline constexpr size_t sensibleLimit = 64;

// Whether arrays and objects in `text` nest deeper than `limit` (brackets inside strings
// do not count). Works on any text, valid JSON or not.
bool deeperThan(std::string_view text, size_t limit = sensibleLimit);

} // namespace JsonNesting
