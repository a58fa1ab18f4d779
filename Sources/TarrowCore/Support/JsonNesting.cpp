/*
 * Tracks the bracket depth in one pass over the text, without parsing it, and stops at the first
 * bracket beyond the limit.
 */
#include "Support/JsonNesting.h"

namespace JsonNesting {

bool deeperThan(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) return true;
        } else if ((c == '}' || c == ']') && depth > 0) {
            // A stray closing bracket is ignored at depth 0, where the unsigned count would wrap
            // around.
            --depth;
        }
    }
    return false;
}

} // namespace JsonNesting
