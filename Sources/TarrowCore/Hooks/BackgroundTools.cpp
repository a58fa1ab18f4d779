/*
 * Recognises background tools in two ways from two parallel lists: by exact comparison of a parsed
 * tool name, and by searching raw log bytes for the name together with its key.
 */
#include "Hooks/BackgroundTools.h"

namespace BackgroundTools {

const std::array<std::string_view, 4>& names() {
    static constexpr std::array<std::string_view, 4> tools = {
        "mcp__ccd_session_mgmt__get_usage",
        "mcp__ccd_session_mgmt__list_sessions",
        "mcp__ccd_session_mgmt__get_session",
        "mcp__ccd_sidebar__list_groups",
    };
    return tools;
}

const std::array<std::string_view, 4>& marks() {
    // Keep in step with names(), and without a space after the colon: the search is byte for byte,
    // so a differently spaced line would not match.
    static constexpr std::array<std::string_view, 4> keys = {
        R"("tool":"mcp__ccd_session_mgmt__get_usage")",
        R"("tool":"mcp__ccd_session_mgmt__list_sessions")",
        R"("tool":"mcp__ccd_session_mgmt__get_session")",
        R"("tool":"mcp__ccd_sidebar__list_groups")",
    };
    return keys;
}

bool isBackground(std::string_view tool) {
    for (std::string_view name : names())
        if (name == tool) return true;
    return false;
}

bool containsMark(std::string_view bytes) {
    for (std::string_view mark : marks())
        if (bytes.find(mark) != std::string_view::npos) return true;
    return false;
}

} // namespace BackgroundTools
