#pragma once
// MCP tools Claude's own desktop app calls all the time: the hook does not record them, the
// hook log reader skips them, the upkeep removes them. Kept apart from the reader so that
// tarrow-hook and the dev-container recorders share the lists without the reader.
#include <array>
#include <string_view>

namespace BackgroundTools {

const std::array<std::string_view, 4>& names();
// For each background tool its log line's tool key, `"tool":"<name>"`, so lines can be
// recognised by a byte search without parsing.
const std::array<std::string_view, 4>& marks();
bool isBackground(std::string_view tool);
// Whether `bytes` contains any background mark.
bool containsMark(std::string_view bytes);

} // namespace BackgroundTools
