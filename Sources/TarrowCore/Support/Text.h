#pragma once
// Unicode text helpers on utf8proc. Counts are of user-perceived characters (grapheme
// clusters), never bytes; nothing here cuts inside a UTF-8 sequence.

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Text {

// The first `count` characters of `text`. A byte that starts no valid UTF-8 sequence
// counts as one character of its own.
std::string_view prefix(std::string_view text, size_t count);

// The number of characters of `text`, counted as `prefix` counts them.
size_t characterCount(std::string_view text);

// `text` with every invalid UTF-8 byte replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// Orders two texts byte by byte, except that runs of digits compare by value, so "1.10"
// comes after "1.9" and "1.02" equals "1.2"; a text comes after its own prefix. Negative,
// zero or positive, like compare(). The order version texts are compared in; no locale.
int numericCompare(std::string_view a, std::string_view b);

// The pieces of `text` between `separator`s, empty pieces dropped (runs of separators act
// as one, leading and trailing ones are ignored). The views point into `text`.
std::vector<std::string_view> split(std::string_view text, char separator);

// ASCII white space: space, tab, line feed, carriage return, vertical tab, form feed.
inline constexpr std::string_view asciiBlanks = " \t\n\r\v\f";

// `text` without the bytes of `blanks` at either end (empty when it holds nothing else).
// The view points into `text`.
std::string_view trimmed(std::string_view text, std::string_view blanks = asciiBlanks);

// `text` without tabs and Unicode space separators (category Zs: the space, the no-break
// space, U+2000 to U+200A, the ideographic space and the like) at either end. Line ends stay.
std::string_view trimmedSpaces(std::string_view text);

// The number that makes up all of `text`: digits with an optional sign ("+" too), or for
// a floating-point `T` also a fraction and exponent. None for anything else, blanks
// included, or a value out of `T`'s range.
template <typename T>
std::optional<T> parseWhole(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// `text` with the letters A to Z lower-cased and every other byte kept.
std::string asciiLower(std::string_view text);
// `text` with every letter lower-cased (Unicode simple case mapping); bytes that are not
// UTF-8 are kept as they are.
std::string lower(std::string_view text);

// The pieces (texts or views) one after another with `separator` between them.
template <typename Pieces>
std::string join(const Pieces& pieces, char separator) {
    std::string out;
    bool first = true;
    for (const auto& piece : pieces) {
        if (!first) out += separator;
        out += piece;
        first = false;
    }
    return out;
}

} // namespace Text
