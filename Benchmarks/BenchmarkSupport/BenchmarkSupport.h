#pragma once
// Helpers shared by the benchmark programs.

#include "Support/Instant.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

// This process's resident memory in bytes.
double residentBytes();
// The CPU time this process has used so far, all its threads, in seconds.
double processCpuSeconds();
// The CPU time the calling thread has used so far, in seconds.
double threadCpuSeconds();
// The bytes the calling thread has read and written so far through read and write calls, files
// and pipes alike, and the number of those calls (/proc/thread-self/io); each look adds the few
// hundred bytes and the calls of its own read.
struct ThreadIo {
    double readBytes = 0;
    double writtenBytes = 0;
    double calls = 0;
};
ThreadIo threadIo();

// A fresh folder under TMPDIR (or /tmp) for a benchmark's generated corpus.
std::string makeBenchmarkFolder(const std::string& name);

// Writes a generated file whole and dates it `modified`, as the tool that wrote it would
// have. Throws std::runtime_error when it cannot be written.
void writeDatedFile(const std::string& path, const std::string& content, Instant modified);

// One session of a generated corpus, as CorpusDraw::next draws it.
struct CorpusSession {
    std::string id;     // shaped like a UUID
    size_t targetBytes; // about the mean, within the spread's bounds
    Instant start;      // leaves a few hours before the corpus's end for the session to run
    uint64_t seed;      // for the session's own generator
};

// How session sizes spread around their mean: log-normal with this sigma, kept between
// `smallest` and `largest` times the mean. The default gives sizes of similar weight; a wider
// spread gives many small sessions beside a few very large ones, as real trees hold.
struct SizeSpread {
    double sigma = 1.0;
    double smallest = 0.1;
    double largest = 4.0;
};

// The seeded draws the corpus generators make for their sessions, so that the same seed gives
// the same tree.
class CorpusDraw {
public:
    CorpusDraw(uint64_t seed, size_t meanBytes, Instant end, double spanSeconds, SizeSpread spread = {});

    // The next session; `uuidVersion` is the id's version digit ('4' random, '7' time-ordered).
    CorpusSession next(char uuidVersion);
    // A number in [0, 1), for shares.
    double unit();
    // A seed for one more generated file.
    uint64_t seed();

private:
    std::mt19937_64 random_;
    SizeSpread spread_;
    std::lognormal_distribution<double> size_; // mean 1 before the bounds
    std::uniform_real_distribution<double> unit_{0, 1};
    double mean_;
    Instant end_;
    double spanSeconds_;
};

// Writes one generated file (its folder made when missing), dates it `modified` and counts
// it: one more in `files`, its size in `bytes`. Throws std::runtime_error when it cannot be
// written.
void writeCorpusFile(const std::string& path, const std::string& content, Instant modified, size_t& files,
                     uint64_t& bytes);
