#pragma once
// What one storage scan finds: the classifications of a finding (how safe it is to remove,
// where it is shown, what it is), the listed files, the projects and the scan itself.
// Plain values; the enumerations are stored by their case names.

#include "Support/Instant.h"
#include "Support/StoredJson.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZovazozErar {

// How safe a finding is to remove. The order matters: the first two are removable.
enum class Level { safe, review, keep, inUse };
// The area of the storage screens an item belongs to, in screen order.
enum class Group { code, app, temp, workspace, codex };
// What kind of thing an item is.
enum class Category {
    appCache,
    versions,
    vm,
    oldHistories,
    histories,
    goneHistories,
    emptyProjects,
    memoryOnlyProjects,
    temp,
    codeScratch,
    fileHistory,
    workspace,
    worktrees,
    plans,
    uploads,
    setup,
    appData,
    codexOldHistories,
    codexHistories,
    codexArchived,
    codexCache,
    codexImages,
    codexSetup
};
// What a listed file is. The first two are pictures.
enum class FileKind { image, video, document, pdf, other };
// How a clean-up removes things.
enum class RemovalAction { trash, permanent };

} // namespace ZovazozErar

// The stored names of each enumeration, in case order.
template <>
struct StoredJson::EnumNames<ZovazozErar::Level> {
    static constexpr std::array<std::pair<ZovazozErar::Level, std::string_view>, 4> names = {
        {{ZovazozErar::Level::safe, "safe"},
         {ZovazozErar::Level::review, "review"},
         {ZovazozErar::Level::keep, "keep"},
         {ZovazozErar::Level::inUse, "inUse"}}};
};
template <>
struct StoredJson::EnumNames<ZovazozErar::Group> {
    static constexpr std::array<std::pair<ZovazozErar::Group, std::string_view>, 5> names = {
        {{ZovazozErar::Group::code, "code"},
         {ZovazozErar::Group::app, "app"},
         {ZovazozErar::Group::temp, "temp"},
         {ZovazozErar::Group::workspace, "workspace"},
         {ZovazozErar::Group::codex, "codex"}}};
};
template <>
struct StoredJson::EnumNames<ZovazozErar::Category> {
    static constexpr std::array<std::pair<ZovazozErar::Category, std::string_view>, 23> names = {
        {{ZovazozErar::Category::appCache, "appCache"},
         {ZovazozErar::Category::versions, "versions"},
         {ZovazozErar::Category::vm, "vm"},
         {ZovazozErar::Category::oldHistories, "oldHistories"},
         {ZovazozErar::Category::histories, "histories"},
         {ZovazozErar::Category::goneHistories, "goneHistories"},
         {ZovazozErar::Category::emptyProjects, "emptyProjects"},
         {ZovazozErar::Category::memoryOnlyProjects, "memoryOnlyProjects"},
         {ZovazozErar::Category::temp, "temp"},
         {ZovazozErar::Category::codeScratch, "codeScratch"},
         {ZovazozErar::Category::fileHistory, "fileHistory"},
         {ZovazozErar::Category::workspace, "workspace"},
         {ZovazozErar::Category::worktrees, "worktrees"},
         {ZovazozErar::Category::plans, "plans"},
         {ZovazozErar::Category::uploads, "uploads"},
         {ZovazozErar::Category::setup, "setup"},
         {ZovazozErar::Category::appData, "appData"},
         {ZovazozErar::Category::codexOldHistories, "codexOldHistories"},
         {ZovazozErar::Category::codexHistories, "codexHistories"},
         {ZovazozErar::Category::codexArchived, "codexArchived"},
         {ZovazozErar::Category::codexCache, "codexCache"},
         {ZovazozErar::Category::codexImages, "codexImages"},
         {ZovazozErar::Category::codexSetup, "codexSetup"}}};
};
template <>
struct StoredJson::EnumNames<ZovazozErar::FileKind> {
    static constexpr std::array<std::pair<ZovazozErar::FileKind, std::string_view>, 5> names = {
        {{ZovazozErar::FileKind::image, "image"},
         {ZovazozErar::FileKind::video, "video"},
         {ZovazozErar::FileKind::document, "document"},
         {ZovazozErar::FileKind::pdf, "pdf"},
         {ZovazozErar::FileKind::other, "other"}}};
};
template <>
struct StoredJson::EnumNames<ZovazozErar::RemovalAction> {
    static constexpr std::array<std::pair<ZovazozErar::RemovalAction, std::string_view>, 2> names = {
        {{ZovazozErar::RemovalAction::trash, "trash"}, {ZovazozErar::RemovalAction::permanent, "permanent"}}};
};

namespace ZovazozErar {

std::string_view label(Level level);
constexpr bool isRemovable(Level level) { return static_cast<int>(level) < 2; }
std::string_view title(Group group);
std::string_view title(Category category);
constexpr bool isCodex(Category category) { return StoredJson::nameOf(category).starts_with("codex"); }
std::string_view label(FileKind kind);
constexpr bool isPicture(FileKind kind) { return static_cast<int>(kind) < 2; }
// What a file is, by the lower-cased extension of its last path component.
FileKind fileKindOf(std::string_view path);

// The modification date of something that has none: sorts before every real date.
inline constexpr Instant distantPast{-62135596800.0};

// One finding of a scan: shown, and removable when its level allows.
struct Item {
    std::string id; // unique within one scan; selections and requests name items by it
    Category category = Category::setup;
    Group group = Group::code;
    Level level = Level::keep;
    std::string title;
    std::string why;                // one line: why it has its level
    std::vector<std::string> paths; // what a clean-up of it removes; empty unless removable
    int64_t bytes = 0;
    int64_t files = 0;
    std::optional<Instant> modified;
    std::optional<std::string> project;

    // The item with its paths dropped when its level is not removable.
    static Item make(Item fields);

    void write(StoredJson::Writer& out) const;
    static std::optional<Item> fromJson(const nlohmann::json& object);
    bool operator==(const Item&) const = default;
};

// One picture, video or document listed in the Files screen.
struct FileEntry {
    std::string path; // also its id
    std::string name;
    FileKind kind = FileKind::other;
    int64_t bytes = 0;
    Instant modified;
    Level level = Level::safe;
    std::string source; // where it was found, such as "Session temp folders"
    std::optional<std::string> project;
    bool isCodex = false;

    const std::string& id() const { return path; }
    std::string url() const;
    // The label the Files screen groups by: the project (else "Codex" or "Claude Code"),
    // " · ", then the source.
    std::string groupKey() const;

    void write(StoredJson::Writer& out) const;
    static std::optional<FileEntry> fromJson(const nlohmann::json& object);
    bool operator==(const FileEntry&) const = default;
};

// The file Claude Code keeps in a project's memory folder as the index of its memories: not a
// memory itself, so no count of memories takes it in.
inline constexpr std::string_view memoryIndex = "MEMORY.md";

// One project the assistants worked in.
struct Project {
    std::string folder; // its folder name under Claude Code's projects, or "codex:" + name; also its id
    std::optional<std::string> cwd;
    std::string name;
    bool isGone = false;
    int64_t memories = 0; // the memories it keeps, `memoryIndex` not counted
    int64_t historyBytes = 0;
    int64_t localBytes = 0;
    std::vector<std::string> openSessions;

    const std::string& id() const { return folder; }

    void write(StoredJson::Writer& out) const;
    static std::optional<Project> fromJson(const nlohmann::json& object);
    bool operator==(const Project&) const = default;
};

// The result of one scan.
struct Scan {
    Instant date;
    double duration = 0; // seconds the walk took
    std::vector<Item> items;
    std::vector<FileEntry> files;
    std::vector<Project> projects;
    int64_t totalBytes = 0;
    std::optional<int64_t> freeBytes; // free space on the home folder's volume
    std::vector<std::string> roots;   // the folders the scan covered
    bool isPartial = false;           // the entry limit stopped it early
    // What the scan saw (`Contents`) of each path a clean-up takes only while it is still that:
    // a project's chats and memories. Kept in memory only.
    std::map<std::string, uint64_t> seen;

    // Codex's share (true), Claude's share (false), or everything (none).
    Scan only(std::optional<bool> codex) const;
    // Bytes per level, for the levels some item has.
    std::map<Level, int64_t> totals() const;

    std::string json() const;
    void write(StoredJson::Writer& out) const;
    static std::optional<Scan> fromJson(const nlohmann::json& object);
};

} // namespace ZovazozErar
