#pragma once
// The sessions in which the companion plug-in runs. Running copies announce themselves in the
// connector folder: one "session-<id>.json" per session, and the shared "state.json", whose
// "writer" names the session that wrote it. The tracker turns those announcements into one
// writer per session, forgets the writers of sessions that ended and deletes their session
// files once they are more than 300 s old (never the state file) — the only write into the
// connector folder. Nothing is saved: the first check after a restart rebuilds the list.

#include "Claude/LiveSession.h"
#include "Support/Instant.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class PluginWriters {
public:
    // One session in which the plug-in runs.
    struct Writer {
        std::string sessionId;            // the assistant's own id of the session
        std::optional<std::string> title; // its title in the desktop app's sidebar
        std::optional<std::string> cwd;
        std::string version;                  // the plug-in's version, as it reported it
        Instant at;                           // when the announcement was written
        std::optional<std::string> desktopId; // the desktop app's id, from the state file only

        const std::string& id() const { return sessionId; }
        bool operator==(const Writer&) const = default;
    };

    // The plug-in version that runs in one session.
    struct SessionVersion {
        enum class How {
            reported,  // a writer of the session reported it
            fromStart, // none reported: the version installed when the session started
        };
        std::optional<std::string> version;
        How how = How::reported;
        bool operator==(const SessionVersion&) const = default;
    };

    // One install of the plug-in, as the installer reads them from the plug-in cache.
    struct Install {
        std::string version;
        Instant at;
    };

    // A file unchanged for longer than this whose session is not live is deleted.
    static constexpr double staleSeconds = 300;

    // Reads the state file when its modification date changed, and every session file.
    // `dir` is the connector folder, without a trailing "/".
    void check(const std::string& dir);

    // Forgets the writers of sessions that are not live (by their own or their host's id),
    // then deletes the session files of those sessions older than `staleSeconds`.
    void prune(const std::vector<LiveSession>& live, const std::string& dir, Instant now);

    // The remembered writers, newest first.
    std::vector<Writer> all() const;

    // The plug-in version of each live session with a pid above 0: the newer writer under
    // its own or its host's id (its own on a tie), else the latest install at or before it
    // started. `history` is oldest first.
    static std::map<std::string, SessionVersion> versions(const std::vector<LiveSession>& live,
                                                          const std::vector<Writer>& writers,
                                                          const std::vector<Install>& history);

    // The writer the state file announces: the session "writer" names, else the sidebar
    // entry of the writing session under its desktop id; none without either.
    static std::optional<Writer> writer(std::string_view stateFile);

    // Whether `version` is older than `than`, runs of digits compared by value. An absent
    // `than` is never newer; an absent `version` is older than any.
    static bool isOlder(const std::optional<std::string>& version, const std::optional<std::string>& than);

private:
    // With `lock_` held.
    void remember(Writer writer);
    void readSessionFile(const std::string& path);

    mutable std::mutex lock_;
    std::unordered_map<std::string, Writer> seen_; // by session id
    std::optional<double> lastModified_;           // of the state file last read
};
