/*
 * Maps a scanned item to the values a list row displays, and answers whether scanned files lie
 * under given paths. `FilesUnder` sorts views of the file paths once, then finds each candidate by
 * binary search.
 */
#include "Screens/Storage/Common/ItemRowViewModel.h"

#include "ZovazozErar/Format.h"

#include <algorithm>

using namespace ZovazozErar;

ItemRowViewModel ItemRowViewModel::build(const Item& item, int64_t largest, bool selected, bool hasFiles,
                                         const std::string& locale) {
    ItemRowViewModel vm;
    vm.id = QString::fromStdString(item.id);
    vm.title = QString::fromStdString(item.title);
    vm.why = QString::fromStdString(item.why);
    vm.checkable = isRemovable(item.level);
    // A selection on an item that may not be removed is dropped here, so a locked row never counts
    // as checked.
    vm.checked = vm.checkable && selected;
    vm.checkLabel = QStringLiteral("Select ") + vm.title;
    if (!vm.checkable)
        vm.lockHelp = item.level == Level::inUse ? QStringLiteral("In use: belongs to something running now")
                                                 : QStringLiteral("Never removed");
    vm.codexBadge = item.group == Group::codex;
    // An item to review leads to the check even when it has files; those stay reachable through
    // the context menu.
    if (item.level == Level::review) {
        vm.next = NextStep::check;
        vm.nextTitle = QStringLiteral("Check…");
        vm.nextHelp = QStringLiteral("See what the app finds and decide whether to remove it");
    } else if (hasFiles) {
        vm.next = NextStep::showFiles;
        vm.nextTitle = QStringLiteral("Show in Files");
        vm.nextHelp = QStringLiteral("Open Files filtered to this project and place, to choose which files to remove");
    }
    if (largest > 0) vm.gaugeLargest = largest;
    vm.bytes = item.bytes;
    vm.size = QString::fromStdString(Format::bytes(item.bytes, locale));
    vm.level = item.level;
    vm.menuShowsFiles = hasFiles;
    if (!item.paths.empty()) vm.revealPath = item.paths.front();
    vm.paths = item.paths;
    return vm;
}

FilesUnder::FilesUnder(const std::vector<FileEntry>& files) {
    sorted_.reserve(files.size());
    // Only views are stored, so no path is copied, but the strings must stay alive and unchanged.
    for (const FileEntry& file : files) sorted_.push_back(file.path);
    std::sort(sorted_.begin(), sorted_.end());
}

bool FilesUnder::any(const std::vector<std::string>& paths) const {
    for (const std::string& path : paths) {
        // The first file path not before `path`: the path itself, or one below it if any.
        auto at = std::lower_bound(sorted_.begin(), sorted_.end(), std::string_view(path));
        // A shared prefix is not enough: for "/a/b", the file "/a/b-old" is passed over and
        // "/a/b/c" matches. The loop has to go on because "-" sorts before "/". A path that
        // already ends in a slash needs no further separator.
        for (; at != sorted_.end() && at->starts_with(path); ++at)
            if (at->size() == path.size() || (*at)[path.size()] == '/' || path.ends_with('/')) return true;
    }
    return false;
}
