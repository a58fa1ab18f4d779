#pragma once
// The random draws the corpus generators share: a seeded engine, so the same seed writes the
// same corpus on every machine and run.

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>

class CorpusDice {
protected:
    CorpusDice(uint64_t seed, std::span<const char* const> words) : random_(seed), words_(words) {}

    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }
    bool chance(double p) { return uniform(0, 1) < p; }

    std::string hex(size_t length) {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        for (size_t i = 0; i < length; ++i) text += digits[pick(16)];
        return text;
    }

    // Words with line breaks, about `bytes` long.
    std::string prose(size_t bytes) {
        std::string text;
        text.reserve(bytes + 16);
        size_t column = 0;
        while (text.size() < bytes) {
            const char* word = words_[pick(words_.size())];
            text += word;
            column += std::char_traits<char>::length(word) + 1;
            text += column > 72 ? '\n' : ' ';
            if (column > 72) column = 0;
        }
        return text;
    }

    // Output sizes: mostly short, sometimes tens of kilobytes, now and then far more.
    size_t outputBytes() {
        double p = uniform(0, 1);
        if (p < 0.70) return static_cast<size_t>(uniform(40, 2000));
        if (p < 0.95) return static_cast<size_t>(uniform(2000, 30000));
        return static_cast<size_t>(uniform(30000, 200000));
    }

private:
    std::mt19937_64 random_;
    std::span<const char* const> words_;
};
