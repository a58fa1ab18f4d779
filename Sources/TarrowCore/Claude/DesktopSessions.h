#pragma once
// Past sessions as the application lists them: the Claude desktop app's own records of
// the Claude Code sessions it started, joined with the sessions indexed from transcripts.
// On Linux the desktop app's folder is usually absent; then only transcripts count.

#include "Support/ClaudePaths.h"
#include "Claude/HistorySession.h"
#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SessionRecord {
    std::string id;                       // the Claude Code session id (its transcript's id)
    std::optional<std::string> desktopId; // the desktop app's own id; none for transcript-only sessions
    std::string title;
    std::string cwd; // may be empty
    std::optional<std::string> model;
    bool isArchived = false;
    bool remoteControl = false;
    std::optional<Instant> lastActivity;
    std::optional<std::string> entrypoint; // "claude-desktop" for desktop records

    // One list keyed by session id: transcript sessions that were prompted by a person,
    // and every desktop record, completed from the transcript of the same id.
    static std::vector<SessionRecord> merge(const std::vector<HistorySession>& history,
                                            const std::vector<SessionRecord>& desktop);

    // The stored form: keys are the field names.
    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("id", &SessionRecord::id, required);
        field("desktopId", &SessionRecord::desktopId, optional);
        field("title", &SessionRecord::title, required);
        field("cwd", &SessionRecord::cwd, required);
        field("model", &SessionRecord::model, optional);
        field("isArchived", &SessionRecord::isArchived, required);
        field("remoteControl", &SessionRecord::remoteControl, required);
        field("lastActivity", &SessionRecord::lastActivity, optional);
        field("entrypoint", &SessionRecord::entrypoint, optional);
    }
    std::string json() const;
    static std::optional<SessionRecord> fromJson(const nlohmann::json& object);

    bool operator==(const SessionRecord&) const = default;
};

// Reads the desktop app's session records, parsing a record file again only when its
// modification time changed. The desktop app's folder is only ever read.
class DesktopSessionStore {
public:
    static constexpr std::string_view untitled = "Untitled session";

    // The records now on disk, in no particular order.
    std::vector<SessionRecord> load(const ClaudePaths& paths);

    // How many record files have been parsed so far.
    size_t filesParsed() const;

private:
    struct Cached {
        double mtime = 0;
        std::optional<SessionRecord> session;
    };
    mutable std::mutex lock_;
    std::map<std::string, Cached> cache_;
    size_t parsed_ = 0;
};
