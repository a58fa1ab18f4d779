#pragma once
// The shell commands ("Bash" calls) every Claude Code session ran in the last three days,
// read incrementally from all transcripts (sub-agent transcripts included) and kept in the
// index store, so a restart reads only what was appended since. The activity monitor
// matches them against containers, virtual machines and volumes to find who started what.

#include "Support/ClaudePaths.h"
#include "Store/IndexStore.h"
#include "Support/Instant.h"
#include "Hooks/ToolEvent.h"
#include "Claude/Transcript.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CommandIndex {
public:
    static constexpr double keepDays = 3;
    static constexpr double keepSeconds = keepDays * 86400;
    // A transcript without a stored offset is read only over its last this many bytes.
    static constexpr int64_t firstReadBytes = 8'000'000;
    // What was appended is read in pieces of at most this many bytes.
    static constexpr size_t chunkBytes = 8 * 1024 * 1024;

    // Keeps the index in `store`; none keeps it in memory only. The offsets and the commands of
    // the three days before `now` are loaded from the store on first use (`refresh` or `all`),
    // on the thread of that call, so that making an index costs nothing.
    CommandIndex(std::shared_ptr<IndexStore> store, Instant now);

    // What one refresh did.
    struct Report {
        size_t filesListed = 0;
        size_t filesRead = 0; // transcripts that had new complete lines
        uint64_t bytesRead = 0;
        bool saved = false;
    };
    // Reads whatever the transcripts gained since the last call and drops commands older
    // than three days. Saves what changed to the store when some file had new complete lines.
    //
    // A command belongs to the session that ran it first: `claude --resume --fork-session`
    // copies earlier lines, tool-use ids and times included, into the new session's
    // transcript, and such a copy never takes a command over. Transcripts are read oldest
    // first, so that also holds when both are new to the index.
    Report refresh(const ClaudePaths& paths, Instant now);

    // The commands, in no particular order: the same list until they change, so a refresh
    // that found nothing new neither copies nor compares them.
    std::shared_ptr<const std::vector<ToolEvent>> all();

private:
    // Takes in the stored offsets and commands; runs once, before anything else reads or
    // changes them.
    void loadStored();
    // Takes in the commands of one piece of a transcript.
    void merge(std::vector<ToolEvent>& events);
    // Completes stored commands that are still open with the results read from a piece, so
    // a result read now ends a command read in an earlier piece or another file.
    void attachResults(const std::vector<Transcript::ToolResult>& results);
    // Writes what changed since the last save; what a failed save held is kept for the next.
    bool save(Instant cutoff);

    // Held only for short sections: files are listed, read and parsed outside it, and the
    // store is written after it is released.
    mutable std::mutex lock_;
    std::unordered_map<std::string, uint64_t> offsets_;    // path to bytes read, always after a line feed
    std::unordered_map<std::string, ToolEvent> commands_;  // by tool-use id
    std::shared_ptr<const std::vector<ToolEvent>> listed_; // `all()`'s, until the commands change
    // Changed since the last save: so a refresh that finds one new command writes one row,
    // not every command remembered.
    std::unordered_set<std::string> changedCommands_;
    std::unordered_set<std::string> changedOffsets_;
    std::unordered_set<std::string> forgottenOffsets_;
    std::shared_ptr<IndexStore> store_;
    Instant loadFrom_;
    std::once_flag loaded_;
};
