#pragma once
// The check the storage screens show before an item is removed: a verdict, a headline, a few
// facts, the conversations of a chat history and the listed files under the item. Reads
// transcripts and asks git about worktrees; never changes anything on disk.

#include "ZovazozErar/ScanModel.h"

#include "Support/Instant.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZovazozErar {

struct ChatSummary {
    std::string path;  // the transcript (".jsonl"); also its id
    std::string title; // never empty: "Untitled conversation" when none is found
    Instant date = distantPast;
    int64_t bytes = 0;

    const std::string& id() const { return path; }
    bool operator==(const ChatSummary&) const = default;
};

struct CheckReport {
    enum class Verdict { looksSafe, keep, yourCall, inUse, protected_ };

    Verdict verdict = Verdict::yourCall;
    std::string headline;
    std::vector<std::string> facts;
    std::vector<ChatSummary> chats;
    std::vector<FileEntry> files;

    bool operator==(const CheckReport&) const = default;
};

namespace Checker {

// The report for one item of a scan, given the scan's files. `now` is the caller's time.
CheckReport check(const Item& item, const std::vector<FileEntry>& files, Instant now, std::string_view locale = {});

// What git says about the worktree at `path`: uncommitted files, unpushed commits, branch.
CheckReport worktree(const std::string& path, std::string_view locale = {});

// The conversations of the given transcripts and folders of transcripts, newest first.
std::vector<ChatSummary> chatSummaries(const std::vector<std::string>& paths);

// A conversation's title: its custom title, else its first real user message (90
// characters at most); none when neither is found.
std::optional<std::string> title(const std::string& transcript);

// git's standard output, or none when git is missing, fails or runs over its time limit. git
// runs without optional locks or a file-system monitor, so asking never changes a repository.
std::optional<std::string> git(const std::vector<std::string>& arguments);

} // namespace Checker

} // namespace ZovazozErar
