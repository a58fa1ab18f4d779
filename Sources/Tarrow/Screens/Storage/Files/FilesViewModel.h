#pragma once
// The Files screen's lists, worked out afresh from the shown scan on every change: which files
// pass the filters and the search, their groups by place (largest first), the header line, each
// group header's texts and select button, and the selection bar. Files are named by their
// position in the scan's file list, so twenty thousand of them are never copied. `build` makes
// the whole screen's view model of the storage model's values and the screen's own state.

#include "Screens/Storage/Files/FilterBarViewModel.h"

#include "Storage/StorageChoices.h"

#include "ZovazozErar/ScanModel.h"

#include "Support/Instant.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace FilesPage {

using ZovazozErar::FileEntry;

// Whether a file may enter the selection: every level but keep.
bool isSelectable(const FileEntry& file);

// The positions of the files that pass the filters and the search, in the scan's order. The
// search matches the name or the group key, ignoring case, as typed (not trimmed).
std::vector<int> filtered(const std::vector<FileEntry>& files, const FileFilters& filters, const QString& search,
                          Instant now);

struct FileGroup {
    std::string key;
    std::vector<int> files; // positions in the scan's list, in shown order
    int64_t bytes = 0;
    bool operator==(const FileGroup&) const = default;
};

// The shown files by group key; the groups largest first (a stable sort over first appearance).
std::vector<FileGroup> grouped(const std::vector<FileEntry>& files, const std::vector<int>& shown);

// "Images, videos and documents Claude made or saved · 12 files shown of 1,204 · 3.1 GB".
QString headerLine(const std::string& agents, const std::vector<FileEntry>& files, const std::vector<int>& shown,
                   const std::string& locale = {});

struct GroupHeader {
    QString key;
    QString subtitle; // "5 files · 1.2 GB · 2 in an open session"
    bool closed = false;
    QString hint;                  // the toggle's accessibility hint
    std::optional<QString> select; // "Select all 3" or "Deselect all"; none without selectable files
    bool allSelected = false;
    std::vector<std::string> selectable; // the paths the select button acts on
    bool operator==(const GroupHeader&) const = default;
};

GroupHeader groupHeader(const FileGroup& group, const std::vector<FileEntry>& files,
                        const std::set<std::string>& selected, bool closed, const std::string& locale = {});

struct SelectionBar {
    std::set<std::string> shownSelection; // selected paths among the shown files
    QString count;                        // "3 files selected"; empty when nothing is
    QString size;                         // "· 1.2 GB"
    std::vector<std::string> selectableShown;
    std::optional<QString> selectAll; // "Select all 12 shown", only with nothing selected
    bool operator==(const SelectionBar&) const = default;
};

SelectionBar selectionBar(const std::vector<FileEntry>& files, const std::vector<int>& shown,
                          const std::set<std::string>& selected, const std::string& locale = {});

// The shown pictures (images and videos) in the browser's order: what the viewer pages through.
std::vector<FileEntry> pictures(const std::vector<FileEntry>& files, const std::vector<FileGroup>& groups);
// The shown files other than those of kind other, in the browser's order: what quick look steps through.
std::vector<FileEntry> previewable(const std::vector<FileEntry>& files, const std::vector<FileGroup>& groups);

// The position in `pictures` of the first entry equal to `file` in every field, else 0.
int pictureIndex(const std::vector<FileEntry>& pictures, const FileEntry& file);

} // namespace FilesPage

// What the Files screen shows.
struct FilesViewModel {
    struct EmptyState {
        QString symbol, title, description;
        bool operator==(const EmptyState&) const = default;
    };

    bool scanned = false; // none before the first scan: the screen has nothing to show yet
    std::shared_ptr<const std::vector<ZovazozErar::FileEntry>> files; // the shown scan's, whole
    std::vector<int> shown;                                           // positions in `files`
    std::vector<FilesPage::FileGroup> groups;
    std::set<std::string> closed; // keys of collapsed groups
    QString subtitle;
    bool grid = true; // tiles, else rows
    std::set<std::string> selected;
    std::optional<ZovazozErar::FileEntry> focus;
    EmptyState empty; // shown when no file is
    FilesPage::SelectionBar bar;
    Instant now; // the ages in the cells are told by it
    bool operator==(const FilesViewModel&) const = default;

    // What the screen keeps of its own: the search, the collapsed groups and the focused file
    // (taken whole: the next scan may no longer list it).
    struct State {
        QString search;
        std::set<std::string> closed;
        std::optional<ZovazozErar::FileEntry> focus;
        bool operator==(const State&) const = default;
    };

    struct Inputs {
        // The shown scan's files; none before the first scan.
        std::shared_ptr<const std::vector<ZovazozErar::FileEntry>> files;
        std::string agents; // whose files: "Claude", "Codex", "your AI agents"
        FileFilters filters;
        FileViewMode mode = FileViewMode::grid;
        std::set<std::string> selected;
        State state;
    };

    static FilesViewModel build(const Inputs& in, Instant now);
};
