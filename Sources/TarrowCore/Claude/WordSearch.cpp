/*
 * Finds a word by testing 32 or 16 start positions at once on two of its bytes, then comparing the
 * whole word where both match. Blocks run forward and the bits of a block from the lowest, so the
 * first hit is the first occurrence. Words under three bytes and other processors go straight to
 * memmem.
 */
#include "Claude/WordSearch.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)

// The same loop over 32 and over 16 start positions at a time: a bit for each start whose bytes
// at `second` and `lastButOne` match the word's, the word compared whole at those. The last
// starts, too few for a block, go to memmem.
__attribute__((target("avx2"))) const char* findWide(const char* text, size_t size, std::string_view word) {
    // A word shorter than 2 bytes would make the subtraction wrap round; find sends only 3 or
    // more. A 7-byte word is tested at offsets 1 and 5.
    const size_t second = 1, lastButOne = word.size() - 2;
    const __m256i a = _mm256_set1_epi8(word[second]), b = _mm256_set1_epi8(word[lastButOne]);
    size_t at = 0;
    // Keeps the loads and the compare inside the text: a 7-byte word needs 38 bytes left, since
    // the block's last start, at + 31, reaches to at + 37.
    for (; at + 32 + word.size() - 1 <= size; at += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + second));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + lastButOne));
        auto candidates = static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(y, b))));
        // Clears the lowest set bit each turn: binary 10100 tries start 2, then 4.
        for (; candidates != 0; candidates &= candidates - 1) {
            const char* start = text + at + __builtin_ctz(candidates);
            if (std::memcmp(start, word.data(), word.size()) == 0) return start;
        }
    }
    return static_cast<const char*>(::memmem(text + at, size - at, word.data(), word.size()));
}

// Needs no target attribute, because SSE2 is part of every x86-64 processor.
const char* findNarrow(const char* text, size_t size, std::string_view word) {
    const size_t second = 1, lastButOne = word.size() - 2;
    const __m128i a = _mm_set1_epi8(word[second]), b = _mm_set1_epi8(word[lastButOne]);
    size_t at = 0;
    for (; at + 16 + word.size() - 1 <= size; at += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + second));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + lastButOne));
        auto candidates =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b))));
        for (; candidates != 0; candidates &= candidates - 1) {
            const char* start = text + at + __builtin_ctz(candidates);
            if (std::memcmp(start, word.data(), word.size()) == 0) return start;
        }
    }
    return static_cast<const char*>(::memmem(text + at, size - at, word.data(), word.size()));
}

#endif

} // namespace

namespace WordSearch {

const char* find(std::string_view text, std::string_view word) {
#if defined(__x86_64__)
    if (word.size() >= 3) {
        // Asked once, on the first call that gets here. Running findWide on a processor without
        // AVX2 would stop the program with an illegal instruction.
        static const bool wide = __builtin_cpu_supports("avx2");
        return wide ? findWide(text.data(), text.size(), word) : findNarrow(text.data(), text.size(), word);
    }
#endif
    return static_cast<const char*>(::memmem(text.data(), text.size(), word.data(), word.size()));
}

} // namespace WordSearch
