#pragma once
// What a user would call the contents of a file or folder, as one number a scan keeps and a
// clean-up compares: for a regular file its size and modification time, for a folder the names
// of the files and folders in it with the contents of each, all the way down. Nothing of an
// entry's status is in it (access time, permissions, owner, extended attributes, link count),
// so a backup or indexing tool, a hard-link snapshot or a chmod changes nothing; a write does,
// and so does a name added or removed, even when a program sets the modification time back
// (unless it also keeps the size). Links are never followed and, like anything that is neither
// file nor folder, not counted: a scan never counts them either.

#include "ZovazozErar/ScanModel.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ZovazozErar::Contents {

// A regular file's contents, as its stat shows them.
uint64_t ofFile(const struct stat& st);

// An empty folder's contents; each entry adds `entry` of its name and contents (in any order).
inline constexpr uint64_t emptyFolder = 0x9e3779b97f4a7c15ULL;
uint64_t entry(std::string_view name, uint64_t contents);

// When an entry last changed, as far as its times tell: its modification time, unless that is
// ahead of `now`. A program set that one (an archive's, a sync tool's, another machine's
// clock), no later than the entry's status change time, which only the kernel's own clock
// sets: that stands for it, never later than `now`. So a file dated a year ahead counts as
// changed when it was last touched, not for a year to come.
Instant changedAt(const struct stat& st, Instant now);

struct Look {
    uint64_t digest = 0;
    Instant newest = distantPast; // the latest change at or below the path, folders too (`changedAt`)
};

// What is at `path` now (links not followed), its times taken at `now`; none when it, or
// anything below it, cannot be read.
std::optional<Look> look(const std::string& path, Instant now);

} // namespace ZovazozErar::Contents
