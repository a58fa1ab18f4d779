/*
 * Reads back from the file_offsets table how far files of one kind were read, as a map by path or
 * for a single path; both queries build their result with the same helper, told at which column
 * the offset stands.
 */
#include "Claude/FileOffsetTables.h"

#include "Support/Text.h"

namespace FileOffsetTables {

namespace {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view piece = text.substr(0, end);
        // Empty pieces are left out: "a\n\nb\n" gives "a" and "b".
        if (!piece.empty()) out.emplace_back(piece);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// The offset and ids of a row, from its columns `first` and `first + 1`.
FileOffset fileOffset(const IndexStore::Row& row, int first) {
    int64_t offset = row.integer(first);
    // A negative offset counts as 0, since the conversion to unsigned would turn it into a huge
    // position.
    return FileOffset{offset < 0 ? 0 : static_cast<uint64_t>(offset), splitLines(Text::validUtf8(row.text(first + 1)))};
}

} // namespace

std::map<std::string, FileOffset> offsets(IndexStore& store, const std::string& kind) {
    std::map<std::string, FileOffset> out;
    store.query("SELECT path, offset, ids FROM file_offsets WHERE kind = ?", {kind},
                [&](const IndexStore::Row& row) { out[Text::validUtf8(row.text(0))] = fileOffset(row, 1); });
    return out;
}

std::optional<FileOffset> offset(IndexStore& store, const std::string& kind, const std::string& path) {
    std::optional<FileOffset> out;
    store.query("SELECT offset, ids FROM file_offsets WHERE kind = ? AND path = ?", {kind, path},
                [&](const IndexStore::Row& row) { out = fileOffset(row, 0); });
    return out;
}

} // namespace FileOffsetTables
