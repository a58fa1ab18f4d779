#pragma once
// Reading the hook logs back, and the calls the whole hook path ignores.

#include <array>
#include <string_view>

class HookLogReader {
public:
    // MCP tools Claude's own desktop app calls all the time: the hook does not record
    // them, the reader skips them, the upkeep removes them.
    static const std::array<std::string_view, 4>& backgroundTools();
    // For each background tool its log line's tool key, `"tool":"<name>"`, so lines can be
    // recognised by a byte search without parsing.
    static const std::array<std::string_view, 4>& backgroundMarks();
    static bool isBackgroundTool(std::string_view tool);
    // Whether `bytes` contains any background mark.
    static bool containsBackgroundMark(std::string_view bytes);
};
