#pragma once
// JSON Lines helpers shared by the incremental readers (hook log, transcripts, rollouts).

#include <cstddef>
#include <string_view>

namespace JsonLines {

// Calls `visit(line)` for every line of `chunk` that is ended by a line feed (the feed not
// included; empty lines skipped) and returns the number of bytes those lines took, so a
// reader can store `offset + consumed` and read an unfinished last line again next time.
template <typename Visit>
size_t forEachCompleteLine(std::string_view chunk, Visit&& visit) {
    size_t start = 0;
    while (start < chunk.size()) {
        size_t end = chunk.find('\n', start);
        if (end == std::string_view::npos) break;
        if (end > start) visit(chunk.substr(start, end - start));
        start = end + 1;
    }
    return start;
}

} // namespace JsonLines
