#pragma once
// Each live Claude session's latest tool call and model, for the activity cycle. A session's
// transcript is read from its end (its last `tailBytes`), and read on from there while it grows
// by whole lines; the hook sees a call before the transcript holds it, so a later hook event
// wins. Touched by the monitor's `activity` alone, which never runs twice at once: no lock.

#include "Claude/HookLogReader.h"
#include "Claude/LiveSession.h"
#include "Claude/TranscriptLocator.h"
#include "Hooks/ToolEvent.h"
#include "Support/ClaudePaths.h"
#include "Support/Instant.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class TranscriptTails {
public:
    // The end of a transcript read for a live session's latest tool call and model.
    static constexpr size_t tailBytes = 400'000;

    // The locator and paths are the monitor's and outlive this.
    TranscriptTails(TranscriptLocator& locator, const ClaudePaths& paths) : locator_(locator), paths_(paths) {}

    // Each live session's last tool call and model, from its transcript's tail or the hook.
    // Sessions no longer live are forgotten.
    void read(const std::vector<LiveSession>& live, const std::shared_ptr<const HookLogReader::Read>& hook, Instant now,
              std::unordered_map<std::string, ToolEvent>& lastEvents,
              std::unordered_map<std::string, std::string>& models);

private:
    struct Tail {
        uint64_t size = 0;
        uint64_t read = 0; // the transcript's bytes taken when they end a line, else 0
        std::optional<ToolEvent> last;
        std::optional<std::string> model;
    };

    // Reads on from where the last reading of a grown transcript ended; false when it cannot.
    static bool readOn(const std::string& path, uint64_t size, const std::string& sessionId, Tail& tail);

    TranscriptLocator& locator_;
    const ClaudePaths& paths_;
    std::unordered_map<std::string, Tail> tails_;
    // Each session's latest call in the hook reading `latestFrom_`.
    std::shared_ptr<const HookLogReader::Read> latestFrom_;
    std::unordered_map<std::string, ToolEvent> latestHook_;
};
