#pragma once
// How far each incremental reader has read each file, kept in the index store so a restart
// resumes where the last run stopped. Written by each reader's own save transaction.

#include "Store/IndexStore.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace FileOffsetTables {

// How far one file has been read, with the usage scanner's remembered message ids.
struct FileOffset {
    uint64_t offset = 0;
    std::vector<std::string> ids;
    bool operator==(const FileOffset&) const = default;
};

// The files one reader ("usage", "history", "codex") has read, by path.
std::map<std::string, FileOffset> offsets(IndexStore& store, const std::string& kind);
// One file's row, none when there is none.
std::optional<FileOffset> offset(IndexStore& store, const std::string& kind, const std::string& path);

} // namespace FileOffsetTables
