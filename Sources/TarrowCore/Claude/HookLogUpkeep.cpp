#include "Hooks/HookLog.h"
#include "Hooks/BackgroundTools.h"

#include "Platform/Files.h"
#include "Claude/HookLogReader.h"
#include "Support/JsonLines.h"
#include "Support/JsonRepair.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <set>

namespace HookLog {

namespace {

constexpr double maxAgeSeconds = 604800; // 7 days

// The files compaction or trimming has already considered in this process, shared by
// both so two threads never rewrite one file.
struct Compacted {
    std::mutex lock;
    std::set<std::string> paths;
};

Compacted& compacted() {
    static Compacted shared;
    return shared;
}

// True the first time a path is claimed in this process.
bool claim(const std::string& path) {
    Compacted& state = compacted();
    std::lock_guard guard(state.lock);
    return state.paths.insert(path).second;
}

// Calls `visit` for every non-empty piece between line feeds, the last one included
// even without its line feed.
template <typename Visit>
void forEachPiece(std::string_view bytes, Visit&& visit) {
    size_t consumed = JsonLines::forEachCompleteLine(bytes, visit);
    if (consumed < bytes.size()) visit(bytes.substr(consumed));
}

} // namespace

void prune(const ClaudePaths& paths, Instant now) {
    const std::string folder = paths.hookDir();
    for (const auto& name : Files::list(folder)) {
        if (!name.starts_with("events-")) continue;
        std::string path = folder + "/" + name;
        auto info = Files::linkInfo(path);
        if (!info) continue;
        if (now.seconds - info->modified > maxAgeSeconds) Files::removeAll(path);
    }
    compact(paths, now);
}

void compact(const ClaudePaths& paths, Instant now) {
    const std::string today = file(paths, now);
    const std::string folder = paths.hookDir();
    for (const auto& name : Files::list(folder)) {
        if (!name.starts_with("events-") || !name.ends_with(".jsonl")) continue;
        std::string path = folder + "/" + name;
        if (path == today) continue; // hook processes append to it
        if (!claim(path)) continue;
        auto bytes = Files::read(path);
        if (!bytes || !BackgroundTools::containsMark(*bytes)) continue;
        std::string kept;
        kept.reserve(bytes->size());
        forEachPiece(*bytes, [&](std::string_view line) {
            if (BackgroundTools::containsMark(line)) return;
            kept.append(line);
            kept += '\n';
        });
        Files::writeAtomically(path, kept, 0600);
    }
}

void trimContainerLog(const std::string& path, double keepDays, uint64_t overBytes, Instant now) {
    if (!claim(path)) return;
    auto file = Files::OwnedFile::open(path);
    if (!file) return;
    const uint64_t size = static_cast<uint64_t>(file->info().size);
    if (size <= overBytes) return;
    // Only the last `overBytes` are read, in bounded pieces, and the lines before them go
    // whatever their age: what is kept stays under the limit, and a huge (or sparse) log
    // costs no more than one just over it.
    const double cutoff = (now.seconds - keepDays * 86400) * 1000;
    std::string kept;
    auto keep = [&](std::string_view line) {
        nlohmann::json object = JsonRepair::parseLenient(line);
        if (!object.is_object()) return;
        auto t = object.find("t");
        if (t == object.end() || !t->is_number() || t->get<double>() < cutoff) return;
        kept.append(line);
        kept += '\n';
    };
    constexpr uint64_t pieceBytes = 1 << 20;
    // From the byte before the kept part: a line that starts there is whole only when that
    // byte is a line feed. Until the first line feed the bytes belong to a cut line.
    uint64_t offset = size - overBytes - 1;
    bool inCutLine = true;
    std::string pending;
    while (offset < size) {
        auto piece = file->read(static_cast<int64_t>(offset), static_cast<size_t>(std::min(pieceBytes, size - offset)));
        if (!piece) return;
        if (piece->empty()) break; // shrunk meanwhile
        offset += piece->size();
        std::string_view bytes(*piece);
        if (inCutLine) {
            size_t end = bytes.find('\n');
            if (end == std::string_view::npos) continue;
            bytes.remove_prefix(end + 1);
            inCutLine = false;
        }
        pending.append(bytes);
        pending.erase(0, JsonLines::forEachCompleteLine(pending, keep));
    }
    if (!pending.empty()) keep(pending);
    Files::writeAtomically(path, kept, file->info().mode);
}

} // namespace HookLog
