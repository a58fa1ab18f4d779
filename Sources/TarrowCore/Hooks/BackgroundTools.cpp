// The background tools of the hook path. Kept apart from the reader so tarrow-hook links
// only these lists, not the reader.
#include "Claude/HookLogReader.h"

const std::array<std::string_view, 4>& HookLogReader::backgroundTools() {
    static constexpr std::array<std::string_view, 4> tools = {
        "mcp__ccd_session_mgmt__get_usage",
        "mcp__ccd_session_mgmt__list_sessions",
        "mcp__ccd_session_mgmt__get_session",
        "mcp__ccd_sidebar__list_groups",
    };
    return tools;
}

const std::array<std::string_view, 4>& HookLogReader::backgroundMarks() {
    static constexpr std::array<std::string_view, 4> marks = {
        R"("tool":"mcp__ccd_session_mgmt__get_usage")",
        R"("tool":"mcp__ccd_session_mgmt__list_sessions")",
        R"("tool":"mcp__ccd_session_mgmt__get_session")",
        R"("tool":"mcp__ccd_sidebar__list_groups")",
    };
    return marks;
}

bool HookLogReader::isBackgroundTool(std::string_view tool) {
    for (std::string_view name : backgroundTools())
        if (name == tool) return true;
    return false;
}

bool HookLogReader::containsBackgroundMark(std::string_view bytes) {
    for (std::string_view mark : backgroundMarks())
        if (bytes.find(mark) != std::string_view::npos) return true;
    return false;
}
