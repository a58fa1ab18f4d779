/*
 * Walks UTF-8 text through utf8proc for counting, cutting, repairing, comparing and lower-casing
 * it. Counting and cutting share one grapheme walk, so the two agree on what a character is. Where
 * a byte does not decode, each decoding loop moves on by a single byte, so malformed input cannot
 * stall it or hide the valid text behind it. The functions keep no state between calls; those that
 * return views point into the caller's text, which must outlive them.
 */
#include "Support/Text.h"

#include <utf8proc.h>

#include <algorithm>

namespace Text {

namespace {

// Walks `text` grapheme by grapheme; `visit(byteOffset)` is called at the start of each
// character after the first and may return false to stop. Returns the number visited + 1
// (the character count when walked to the end).
template <typename Visit>
size_t walkCharacters(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    // utf8proc takes signed lengths and reports a decoding failure as a negative length, so size
    // and offset are signed here.
    const utf8proc_ssize_t size = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_ssize_t offset = 0;
    utf8proc_int32_t previous = -1;
    // The break state carries context across calls, which rules such as pairing regional
    // indicators into flags need; comparing two neighbouring code points alone would not be
    // enough.
    utf8proc_int32_t state = 0;
    size_t characters = 0;
    while (offset < size) {
        utf8proc_int32_t codepoint;
        utf8proc_ssize_t length = utf8proc_iterate(bytes + offset, size - offset, &codepoint);
        bool invalid = length < 1;
        if (invalid) length = 1;
        // The first code point has no predecessor (previous is -1) and so opens a character. An
        // undecodable byte does too: "a", FF, "b" gives three characters.
        bool boundary = previous < 0 || invalid || utf8proc_grapheme_break_stateful(previous, codepoint, &state);
        if (boundary) {
            // The visit comes before the increment, so a walk that is stopped returns the number
            // of characters that lie wholly before this offset.
            if (characters > 0 && !visit(static_cast<size_t>(offset))) return characters;
            ++characters;
        }
        // Going back to -1 makes whatever follows an invalid byte start a new character, so a
        // combining mark cannot attach itself to that byte.
        previous = invalid ? -1 : codepoint;
        if (invalid) state = 0;
        offset += length;
    }
    return characters;
}

} // namespace

std::string_view prefix(std::string_view text, size_t count) {
    // The walk reports no offset for the first character, so a count of zero could never match
    // below and would return the whole text.
    if (count == 0) return text.substr(0, 0);
    size_t seen = 0;
    // This stays the cut when the text has no more than `count` characters. With "abc" and a count
    // of 2, the visits come at offsets 1 and 2, the second sets the cut to 2 and the result is
    // "ab".
    size_t cut = text.size();
    walkCharacters(text, [&](size_t offset) {
        if (++seen == count) {
            cut = offset;
            return false;
        }
        return true;
    });
    return text.substr(0, cut);
}

size_t characterCount(std::string_view text) {
    return walkCharacters(text, [](size_t) { return true; });
}

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t codepoint;
        utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &codepoint);
        // One U+FFFD stands for one rejected byte, not for a whole broken sequence, so the result
        // can grow to three times the input and outgrow the reservation.
        if (length < 1) {
            out += "\xEF\xBF\xBD";
            length = 1;
        } else {
            out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        }
        bytes += length;
        remaining -= length;
    }
    return out;
}

// Two indexes are needed because digit runs of different length, such as "02" and "2", move the
// two sides on by different amounts. A digit against a non-digit is compared as plain bytes.
int numericCompare(std::string_view a, std::string_view b) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Without leading zeros the longer run is larger; runs of one length compare digit
            // by digit. No run is too long to compare.
            size_t startA = i, startB = j;
            while (i < a.size() && isDigit(a[i])) ++i;
            while (j < b.size() && isDigit(b[j])) ++j;
            std::string_view runA = a.substr(startA, i - startA), runB = b.substr(startB, j - startB);
            // A run of zeros alone gives npos, which min turns into the run's length; the run
            // becomes empty, so "0" and "000" are equal. In "1.10" against "1.9" the stripped runs
            // are "10" and "9", and the longer one wins.
            runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
            runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
            if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
            if (int order = runA.compare(runB); order != 0) return order < 0 ? -1 : 1;
        } else {
            // Compared unsigned, so that bytes of non-ASCII characters sort after ASCII even where
            // char is signed.
            auto charA = static_cast<unsigned char>(a[i]), charB = static_cast<unsigned char>(b[j]);
            if (charA != charB) return charA < charB ? -1 : 1;
            ++i;
            ++j;
        }
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        // In "a,,b" the second round finds start and end both at 2 and adds nothing. After the
        // last piece start is one past the size, which ends the loop.
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    size_t start = text.find_first_not_of(blanks);
    // An empty view at the end of `text` rather than a default one, so its pointer still lies
    // within the caller's buffer.
    if (start == std::string_view::npos) return text.substr(text.size());
    return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

std::string_view trimmedSpaces(std::string_view text) {
    // Whether the character at the start (or the end) of `rest` is a space; `width` is its length in bytes.
    auto isSpace = [](std::string_view rest, bool fromEnd, size_t& width) {
        // Both callers make sure that `rest` is not empty; the subtraction below would wrap
        // otherwise.
        size_t start = 0;
        if (fromEnd) {
            // Steps back over continuation bytes (10xxxxxx) to a lead byte, so that a space of
            // several bytes, such as U+3000 as E3 80 80, is decoded from its start.
            start = rest.size() - 1;
            while (start > 0 && (static_cast<unsigned char>(rest[start]) & 0xC0) == 0x80) --start;
        }
        utf8proc_int32_t point;
        utf8proc_ssize_t used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(rest.data() + start),
                                                 static_cast<utf8proc_ssize_t>(rest.size() - start), &point);
        width = used > 0 ? static_cast<size_t>(used) : 1;
        // The tab is named on its own because Unicode files it under control characters, not Zs.
        // Line feeds are controls as well, which is why they stop the trimming.
        return used > 0 && (point == '\t' || utf8proc_category(point) == UTF8PROC_CATEGORY_ZS);
    };
    size_t width = 0;
    while (!text.empty() && isSpace(text, false, width)) text.remove_prefix(width);
    while (!text.empty() && isSpace(text, true, width)) text.remove_suffix(width);
    return text;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        // ASCII needs no decoding, and this range test does not depend on the locale as the C
        // library's tolower does.
        if (byte < 0x80) {
            out += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
            ++at;
            continue;
        }
        utf8proc_int32_t point = -1;
        utf8proc_ssize_t used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                                 static_cast<utf8proc_ssize_t>(text.size() - at), &point);
        if (used <= 0) {
            // The byte is copied unchanged and only one is passed over, so decoding resumes at the
            // very next byte.
            out += text[at++];
            continue;
        }
        utf8proc_uint8_t encoded[4];
        // The lower-case form can have another length: the Kelvin sign U+212A takes three bytes
        // and becomes a one-byte "k". So input advances by `used` and output by `size`.
        utf8proc_ssize_t size = utf8proc_encode_char(utf8proc_tolower(point), encoded);
        out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(size));
        at += static_cast<size_t>(used);
    }
    return out;
}

} // namespace Text
