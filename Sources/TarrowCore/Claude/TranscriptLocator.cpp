/*
 * Answers a session id from remembered paths and, when that fails, refills them from one listing
 * of the project folders.
 */
#include "Claude/TranscriptLocator.h"

#include "Claude/Transcript.h"
#include "Platform/Files.h"

std::optional<std::string> TranscriptLocator::path(const std::string& sessionId, const ClaudePaths& paths,
                                                   Instant now) {
    std::lock_guard guard(lock_);
    auto found = known_.find(sessionId);
    if (found != known_.end() && Files::exists(found->second)) return found->second;
    // lastScan_ starts at -1e300, so the first miss lists at once; a miss exactly 3.0 seconds
    // after a listing still gives none.
    if (now - lastScan_ <= rescanSeconds) return std::nullopt;

    lastScan_ = now;
    constexpr std::string_view suffix = ".jsonl";
    for (const std::string& folder : Transcript::projectFolders(paths.projectsDir())) {
        for (const std::string& name : Files::list(folder)) {
            if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            // "abc.jsonl" is filed under "abc"; an id found in two folders keeps the path listed
            // last.
            known_.insert_or_assign(name.substr(0, name.size() - suffix.size()), folder + "/" + name);
        }
    }
    found = known_.find(sessionId);
    if (found == known_.end()) return std::nullopt;
    return found->second;
}
