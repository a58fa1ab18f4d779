#pragma once
// The transcripts the usage scan reads: every <project>/<session>.jsonl below Claude Code's
// projects folder and the sub-agents' <project>/<session>/subagents/*.jsonl, those changed
// within the scan's window, newest first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TranscriptListing {

struct Transcript {
    std::string path;
    uint64_t size = 0;
    double modified = 0;
    uint64_t unread = 0; // set by the caller's `measure`: all of it when new or cut
};

// Every transcript below `projects` changed after `cutoff`, newest first (equal dates in the
// order of listing). Each folder is held open while its entries are looked at, so one look at a
// transcript costs no walk along its path. Project folders are independent: with many of them,
// up to `threads` threads look at them at once, and their lists are joined in the order of
// listing, as one thread would make them. `measure` sets what is unread of each project's files;
// it may run on several threads at once.
std::vector<Transcript> list(const std::string& projects, double cutoff, size_t threads,
                             const std::function<void(std::vector<Transcript>& files)>& measure);

} // namespace TranscriptListing
