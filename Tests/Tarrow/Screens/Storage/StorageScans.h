/*
 * Builds storage items, files, scans and removal plans in memory from a few values and fills the
 * remaining fields with fixed ones. The item and file helpers make the parts; the scan and plan
 * helpers take lists of them and add up their bytes, so totals follow from the parts. Dates hang
 * on one fixed moment, and sizes are written and formatted in the same units.
 */
#pragma once
// Made-up storage scans for the storage screens' tests: items and files in a few lines each.

#include "ZovazozErar/Format.h"
#include "ZovazozErar/RemovalPlan.h"
#include "ZovazozErar/ScanModel.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace StorageScans {

using namespace ZovazozErar;

// Decimal: 1,000,000 bytes, not 1,048,576.
inline constexpr int64_t MB = 1'000'000;
inline const Instant now{1'797'000'000};

inline Item item(std::string id, Category category, Level level, int64_t bytes, std::string why = {},
                 std::optional<std::string> project = std::nullopt, Group group = Group::code) {
    Item out;
    // Copied and not moved, since the title and the path below are still built from the id.
    out.id = id;
    out.category = category;
    out.group = group;
    out.level = level;
    out.title = "Item " + id;
    out.why = std::move(why);
    out.paths = {"/home/dev/.claude/" + id};
    out.bytes = bytes;
    out.project = std::move(project);
    return Item::make(std::move(out));
}

inline FileEntry file(std::string path, int64_t bytes, Level level = Level::safe) {
    FileEntry out;
    out.path = std::move(path);
    // Read from out.path because path has been moved from. Without a slash, rfind gives npos, and
    // adding 1 wraps to 0, so the whole path becomes the name.
    out.name = out.path.substr(out.path.rfind('/') + 1);
    out.kind = fileKindOf(out.path);
    out.bytes = bytes;
    out.level = level;
    out.source = "Uploads";
    return out;
}

inline Scan scan(std::vector<Item> items, std::vector<FileEntry> files = {}) {
    Scan out;
    // Five minutes before now.
    out.date = Instant{now.seconds - 300};
    out.items = std::move(items);
    out.files = std::move(files);
    for (const Item& each : out.items) out.totalBytes += each.bytes;
    out.roots = {"/home/dev/.claude"};
    return out;
}

// A plan that removes these items and files, its open files those in use.
inline RemovalPlan plan(std::vector<Item> items, std::vector<FileEntry> files = {}, int64_t skipped = 0) {
    RemovalPlan out;
    for (const Item& each : items) {
        out.paths.insert(out.paths.end(), each.paths.begin(), each.paths.end());
        out.bytes += each.bytes;
    }
    for (const FileEntry& each : files) {
        out.paths.push_back(each.path);
        out.bytes += each.bytes;
        if (each.level == Level::inUse) out.openFiles.push_back(each);
    }
    // Moved last, since both loops above still read the lists.
    out.items = std::move(items);
    out.files = std::move(files);
    out.skipped = skipped;
    return out;
}

// A size as the screens write it in the United States.
inline QString size(int64_t bytes) { return QString::fromStdString(Format::bytes(bytes, "en_US")); }

} // namespace StorageScans
