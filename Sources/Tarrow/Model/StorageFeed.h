#pragma once
// What the app model pushes into the storage screens' model: whether Codex is on, which
// Codex sessions are open, and each Codex session file's working folder. The storage
// model rescans on a change of any of them, so the app model pushes only real changes.

#include <map>
#include <set>
#include <string>

class StorageFeed {
public:
    virtual ~StorageFeed() = default;
    virtual void setCodexEnabled(bool on) = 0;
    virtual void setCodexOpen(const std::set<std::string>& sessionIds) = 0;
    // Rollout file path → working folder.
    virtual void setCodexProjects(const std::map<std::string, std::string>& folders) = 0;
};
