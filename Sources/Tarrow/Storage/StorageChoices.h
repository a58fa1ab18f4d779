#pragma once
// The storage screens' shared choices (which screen, whose data, the Files screen's filters
// and layout) and the two requests that open a sheet. Plain values; the enumerations are
// stored by their case names.

#include "Support/StoredFields.h"
#include "ZovazozErar/ScanModel.h"

#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The storage screen the main window shows.
enum class StorageSection { overview, projects, files, storage, history };
// Whose files the storage screens show.
enum class AssistantFilter { all, claude, codex };
// The Files screen's filter on what a file is.
enum class KindFilter { all, images, videos, documents };
// The Files screen's filter on a file's level.
enum class StatusFilter { any, removable, safe, review, inUse };
// The Files screen's layout.
enum class FileViewMode { list, grid };

template <>
struct StoredJson::EnumNames<StorageSection> {
    static constexpr std::array<std::pair<StorageSection, std::string_view>, 5> names = {
        {{StorageSection::overview, "overview"},
         {StorageSection::projects, "projects"},
         {StorageSection::files, "files"},
         {StorageSection::storage, "storage"},
         {StorageSection::history, "history"}}};
};
template <>
struct StoredJson::EnumNames<AssistantFilter> {
    static constexpr std::array<std::pair<AssistantFilter, std::string_view>, 3> names = {
        {{AssistantFilter::all, "all"}, {AssistantFilter::claude, "claude"}, {AssistantFilter::codex, "codex"}}};
};
template <>
struct StoredJson::EnumNames<KindFilter> {
    static constexpr std::array<std::pair<KindFilter, std::string_view>, 4> names = {
        {{KindFilter::all, "all"},
         {KindFilter::images, "images"},
         {KindFilter::videos, "videos"},
         {KindFilter::documents, "documents"}}};
};
template <>
struct StoredJson::EnumNames<StatusFilter> {
    static constexpr std::array<std::pair<StatusFilter, std::string_view>, 5> names = {
        {{StatusFilter::any, "any"},
         {StatusFilter::removable, "removable"},
         {StatusFilter::safe, "safe"},
         {StatusFilter::review, "review"},
         {StatusFilter::inUse, "inUse"}}};
};
template <>
struct StoredJson::EnumNames<FileViewMode> {
    static constexpr std::array<std::pair<FileViewMode, std::string_view>, 2> names = {
        {{FileViewMode::list, "list"}, {FileViewMode::grid, "grid"}}};
};

// What the filters' pickers show.
std::string_view title(KindFilter filter);
std::string_view title(StatusFilter filter);

// The clean-up the user chose, waiting for confirmation in the clean-up sheet.
struct CleanupRequest {
    std::string id; // new for every request, so a new one replaces an older sheet
    std::set<std::string> itemIDs;
    std::set<std::string> filePaths;

    bool operator==(const CleanupRequest&) const = default;
};

// A memory file that goes with a memories-only project of a clean-up plan.
struct PlanMemory {
    std::string project;
    std::string name;
    bool operator==(const PlanMemory&) const = default;
};

// The items the check sheet walks through, in order.
struct CheckRequest {
    std::string id; // new for every request
    std::vector<std::string> itemIDs;

    bool operator==(const CheckRequest&) const = default;
};
