/*
 * Works out everything the Files screen shows from one scan's file list, without touching a
 * widget. build filters first, which yields positions in the list, and the grouping, the header
 * line and the selection bar then work on those positions. A position means something only
 * together with the list it was made from, so the view model carries both. Group headers are made
 * separately by groupHeader, from a group and the current selection.
 */
#include "Screens/Storage/Files/FilesViewModel.h"

#include "ZovazozErar/Format.h"

#include <QLocale>

#include <algorithm>
#include <unordered_map>

using namespace ZovazozErar;

namespace FilesPage {

namespace {

const QString dot = QStringLiteral(" \u00b7 ");

QString text(const std::string& value) { return QString::fromStdString(value); }

// Documents are whatever isPicture refuses, not one kind of their own. The return after the switch
// is reached only by a value outside the enumerators, and lets the file through.
bool passesKind(KindFilter filter, FileKind kind) {
    switch (filter) {
    case KindFilter::all: return true;
    case KindFilter::images: return kind == FileKind::image;
    case KindFilter::videos: return kind == FileKind::video;
    case KindFilter::documents: return !isPicture(kind);
    }
    return true;
}

bool passesStatus(StatusFilter filter, Level level) {
    switch (filter) {
    case StatusFilter::any: return true;
    case StatusFilter::removable: return isRemovable(level);
    case StatusFilter::safe: return level == Level::safe;
    case StatusFilter::review: return level == Level::review;
    case StatusFilter::inUse: return level == Level::inUse;
    }
    return true;
}

// Writes a number with the locale's digit grouping, 1204 as "1,204" in en_US; an empty name means
// the system's locale. The overload that makes file groups shares the name.
QString grouped(int64_t n, const std::string& locale) {
    return (locale.empty() ? QLocale::system() : QLocale(text(locale))).toString(static_cast<qlonglong>(n));
}

} // namespace

bool isSelectable(const FileEntry& file) { return file.level != Level::keep; }

// A file must pass every test, and a filter that is unset lets all files through. The list is
// walked once from the front, which keeps the result in the scan's order.
std::vector<int> filtered(const std::vector<FileEntry>& files, const FileFilters& filters, const QString& search,
                          Instant now) {
    // With now at 10,000,000 seconds and 30 days, the cutoff is 10,000,000 - 2,592,000 =
    // 7,408,000. A file modified at exactly that second is not older and is left out. Zero days
    // turns the test off below.
    const double cutoff = now.seconds - static_cast<double>(filters.olderThanDays) * 86'400;
    std::vector<int> shown;
    for (size_t i = 0; i < files.size(); ++i) {
        const FileEntry& file = files[i];
        if (filters.source && file.source != *filters.source) continue;
        if (!passesKind(filters.kind, file.kind)) continue;
        if (!passesStatus(filters.status, file.level)) continue;
        if (filters.olderThanDays > 0 && !(file.modified.seconds < cutoff)) continue;
        if (filters.project && file.project != filters.project) continue;
        if (!search.isEmpty() && !text(file.name).contains(search, Qt::CaseInsensitive) &&
            !text(file.groupKey()).contains(search, Qt::CaseInsensitive))
            continue;
        shown.push_back(static_cast<int>(i));
    }
    return shown;
}

// One pass collects the groups and their sizes, then they are sorted. The map holds indexes rather
// than references, because groups may move its elements as it grows; the sort makes those indexes
// stale, so the map must not be used after it.
std::vector<FileGroup> grouped(const std::vector<FileEntry>& files, const std::vector<int>& shown) {
    std::vector<FileGroup> groups;
    std::unordered_map<std::string, size_t> byKey;
    for (int at : shown) {
        const FileEntry& file = files[static_cast<size_t>(at)];
        std::string key = file.groupKey();
        // groups.size() is the index a new group is about to get, so the push has to follow
        // directly. try_emplace copies the key, which leaves this one free to be moved.
        auto [place, added] = byKey.try_emplace(key, groups.size());
        if (added) groups.push_back({std::move(key), {}, 0});
        FileGroup& group = groups[place->second];
        group.files.push_back(at);
        group.bytes += file.bytes;
    }
    // Stable, so groups of equal size stay in order of first appearance: A with 5 bytes, B with 9
    // and C with 5 become B, A, C.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const FileGroup& a, const FileGroup& b) { return a.bytes > b.bytes; });
    return groups;
}

// The file count and the size cover the shown files; the number after "of" is the whole list's.
QString headerLine(const std::string& agents, const std::vector<FileEntry>& files, const std::vector<int>& shown,
                   const std::string& locale) {
    int64_t bytes = 0;
    for (int at : shown) bytes += files[static_cast<size_t>(at)].bytes;
    return QStringLiteral("Images, videos and documents ") + text(agents) + QStringLiteral(" made or saved") + dot +
           text(Format::count(static_cast<int64_t>(shown.size()), "file", std::nullopt, locale)) +
           QStringLiteral(" shown of ") + grouped(static_cast<int64_t>(files.size()), locale) + dot +
           text(Format::bytes(bytes, locale));
}

GroupHeader groupHeader(const FileGroup& group, const std::vector<FileEntry>& files,
                        const std::set<std::string>& selected, bool closed, const std::string& locale) {
    GroupHeader header;
    header.key = text(group.key);
    header.closed = closed;
    header.hint = closed ? QStringLiteral("Shows its files") : QStringLiteral("Hides its files");
    int open = 0;
    for (int at : group.files) {
        const FileEntry& file = files[static_cast<size_t>(at)];
        // Files in use are counted for the subtitle but stay selectable, since only the keep level
        // is barred.
        if (file.level == Level::inUse) ++open;
        if (isSelectable(file)) header.selectable.push_back(file.path);
    }
    header.subtitle = text(Format::count(static_cast<int64_t>(group.files.size()), "file", std::nullopt, locale)) +
                      dot + text(Format::bytes(group.bytes, locale));
    if (open > 0) header.subtitle += dot + QString::number(open) + QStringLiteral(" in an open session");
    // all_of is true for an empty range, so without the first test a group with nothing selectable
    // would count as fully selected.
    header.allSelected =
        !header.selectable.empty() && std::all_of(header.selectable.begin(), header.selectable.end(),
                                                  [&](const std::string& path) { return selected.contains(path); });
    if (!header.selectable.empty())
        header.select = header.allSelected ? QStringLiteral("Deselect all")
                                           : QStringLiteral("Select all %1").arg(header.selectable.size());
    return header;
}

// The selection may hold paths the filters hide; they enter neither the count nor the size,
// because only shown files are looked at.
SelectionBar selectionBar(const std::vector<FileEntry>& files, const std::vector<int>& shown,
                          const std::set<std::string>& selected, const std::string& locale) {
    SelectionBar bar;
    int64_t bytes = 0;
    for (int at : shown) {
        const FileEntry& file = files[static_cast<size_t>(at)];
        if (selected.contains(file.path)) {
            bar.shownSelection.insert(file.path);
            bytes += file.bytes;
        }
        if (isSelectable(file)) bar.selectableShown.push_back(file.path);
    }
    // With nothing shown selected, count and size stay empty. Twelve shown files, two of them at
    // the keep level, give "Select all 10 shown"; if none can be selected, there is no such text
    // and the button hides.
    if (bar.shownSelection.empty()) {
        if (!bar.selectableShown.empty())
            bar.selectAll = QStringLiteral("Select all %1 shown").arg(bar.selectableShown.size());
        return bar;
    }
    bar.count = text(Format::count(static_cast<int64_t>(bar.shownSelection.size()), "file", std::nullopt, locale)) +
                QStringLiteral(" selected");
    bar.size = QStringLiteral("\u00b7 ") + text(Format::bytes(bytes, locale));
    return bar;
}

namespace {

// Goes group by group, so the order is the browser's, largest group first, not the scan's. It does
// not ask which groups are closed: their files are included. The entries are copied, so the result
// outlives the list.
template <typename Keep>
std::vector<FileEntry> inShownOrder(const std::vector<FileEntry>& files, const std::vector<FileGroup>& groups,
                                    Keep keep) {
    std::vector<FileEntry> kept;
    for (const FileGroup& group : groups)
        for (int at : group.files)
            if (keep(files[at])) kept.push_back(files[at]);
    return kept;
}

} // namespace

std::vector<FileEntry> pictures(const std::vector<FileEntry>& files, const std::vector<FileGroup>& groups) {
    return inShownOrder(files, groups, [](const FileEntry& file) { return ZovazozErar::isPicture(file.kind); });
}

std::vector<FileEntry> previewable(const std::vector<FileEntry>& files, const std::vector<FileGroup>& groups) {
    return inShownOrder(files, groups, [](const FileEntry& file) { return file.kind != ZovazozErar::FileKind::other; });
}

int pictureIndex(const std::vector<FileEntry>& pictures, const FileEntry& file) {
    const auto at = std::find(pictures.begin(), pictures.end(), file);
    return at == pictures.end() ? 0 : static_cast<int>(at - pictures.begin());
}

} // namespace FilesPage

// Without files the default view model goes back with scanned false, and FilesView::apply ignores
// it.
FilesViewModel FilesViewModel::build(const Inputs& in, Instant now) {
    using namespace FilesPage;
    FilesViewModel vm;
    if (!in.files) return vm;
    const std::vector<FileEntry>& files = *in.files;
    vm.scanned = true;
    // Shares the list instead of copying it, and keeps it alive for as long as the positions in
    // shown and groups refer to it.
    vm.files = in.files;
    vm.shown = filtered(files, in.filters, in.state.search, now);
    vm.groups = grouped(files, vm.shown);
    vm.closed = in.state.closed;
    vm.subtitle = headerLine(in.agents, files, vm.shown);
    vm.grid = in.mode == FileViewMode::grid;
    vm.selected = in.selected;
    // The focus and the selection are passed on even for files the filters hide; only the bar is
    // narrowed to what is shown.
    vm.focus = in.state.focus;
    // With no files at all there is nothing for the filters to match: say what would be here.
    if (files.empty())
        vm.empty = {QStringLiteral("photo"), QStringLiteral("No files yet"),
                    QStringLiteral("Files lists the images, videos and documents that the assistants made or "
                                   "saved. None have turned up yet.")};
    else
        vm.empty = {QStringLiteral("filter-circle"), QStringLiteral("No files match"),
                    QStringLiteral("Change the filters to see more.")};
    vm.bar = selectionBar(files, vm.shown, in.selected);
    vm.now = now;
    return vm;
}
