#pragma once
// Where Codex keeps its files: everything below one home folder (CODEX_HOME, else
// ~/.codex), derived by plain text concatenation, never normalised or checked.

#include <string>

struct CodexPaths {
    std::string home;

    // CODEX_HOME exactly as given when set and not empty, else the user's home + "/.codex";
    // without a home folder, throws as ClaudePaths::standard does.
    static CodexPaths standard();

    std::string sessionsDir() const { return home + "/sessions"; }          // the rollouts, in year/month/day folders
    std::string archivedDir() const { return home + "/archived_sessions"; } // archived by the user; never read
    std::string indexFile() const { return home + "/session_index.jsonl"; } // session titles
    std::string locksDir() const { return home + "/thread-writer-locks"; }  // one lock file per open session

    // Whether Codex has run here: anything exists at the sessions folder.
    bool exists() const;
};
