#pragma once
// Finds a word in a long text at the speed of a memory scan. The transcript readers search
// whole files for words such as "usage" to pass over the lines without them; memmem looks at
// the text a few bytes at a time, this looks at 16 or 32 positions at once: it takes the
// positions whose second and last-but-one bytes match the word's (JSON words start and end with
// a quote, the commonest byte of a transcript) and compares only those.

#include <cstddef>
#include <string_view>

namespace WordSearch {

// The first occurrence of `word` in `text`, as memmem gives it; null when there is none (and for
// an empty word, the start of `text`).
const char* find(std::string_view text, std::string_view word);

} // namespace WordSearch
