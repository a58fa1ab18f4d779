/*
 * Turns one scan into what the projects screen draws, and keeps no state between calls. `entries`
 * groups the items under their projects and sorts them, `buildRows` then fills in the rows in
 * place, and `build` sorts the finished entries into sections and works out the cards and the
 * selection bar. The sections hold copies of the entries, so the rows have to be complete before
 * the sections are filled. Projects meet items and files by project name, open rows and marks by
 * project folder, and the excluded folders by `cwd`.
 */
#include "Screens/Storage/Projects/ProjectsViewModel.h"

#include "ZovazozErar/Format.h"

#include <algorithm>
#include <map>

using namespace ZovazozErar;

namespace {

// False for an entry without items, so a project with nothing in it counts as ordinary unless its
// folder is gone.
bool hasCategory(const ProjectsViewModel::Entry& entry, Category category) {
    return std::any_of(entry.items.begin(), entry.items.end(),
                       [category](const Item& item) { return item.category == category; });
}

// The removable items of the entries whose category is one of `categories`.
std::set<std::string> removableIDs(const std::vector<ProjectsViewModel::Entry>& entries,
                                   std::initializer_list<Category> categories) {
    // The category alone is not enough: an item whose level is not removable stays out even when
    // its category is asked for. As a set, the result counts an id once however often it turns up,
    // which the button labels rely on.
    std::set<std::string> out;
    for (const auto& entry : entries)
        for (const Item& item : entry.items)
            if (isRemovable(item.level) &&
                std::find(categories.begin(), categories.end(), item.category) != categories.end())
                out.insert(item.id);
    return out;
}

// The project rows, and the item rows of the open ones.
void buildRows(std::vector<ProjectsViewModel::Entry>& all, const ProjectsViewModel::Inputs& in, Instant now) {
    // Collected once, so that a row needs just a lookup instead of a walk through the files.
    std::set<std::string> withFiles;
    for (const FileEntry& file : in.shown.files)
        if (file.project) withFiles.insert(*file.project);
    // Sorting the file list is paid for only when a row shows its items.
    std::optional<FilesUnder> files;
    if (!in.open.empty()) files.emplace(in.shown.files);
    for (ProjectsViewModel::Entry& entry : all) {
        const Project& project = entry.project;
        entry.isOpen = in.open.contains(project.folder);
        const auto mark = in.marks.find(project.folder);
        // Matched by `cwd`, not by `folder`; a project without a `cwd` therefore never shows as
        // excluded.
        const bool never =
            project.cwd && std::find(in.excluded.begin(), in.excluded.end(), *project.cwd) != in.excluded.end();
        entry.row = ProjectRowViewModel::build(project, entry.items, entry.isOpen,
                                               mark == in.marks.end() ? std::nullopt : std::optional(mark->second),
                                               withFiles.contains(project.name), never, now, in.locale);
        // `files` has a value past this point: an open entry means that `in.open` is not empty,
        // which is the condition for filling it above.
        if (!entry.isOpen) continue;
        for (const Item& item : entry.items)
            entry.itemRows.push_back(
                ItemRowViewModel::build(item, 0, in.selected.contains(item.id), files->any(item.paths), in.locale));
    }
}

} // namespace

int64_t ProjectsViewModel::total(const std::vector<Item>& items) {
    int64_t sum = 0;
    for (const Item& item : items) sum += item.bytes;
    return sum;
}

// Items without a project are left out, and a project without items still gets an entry, with an
// empty list.
std::vector<ProjectsViewModel::Entry> ProjectsViewModel::entries(const Scan& scan) {
    std::map<std::string, std::vector<Item>> groups;
    for (const Item& item : scan.items)
        if (item.project) groups[*item.project].push_back(item);
    std::set<std::string> seen;
    std::vector<Entry> out;
    for (const Project& project : scan.projects) {
        // The key is `cwd`, or `folder` where there is none. Of two projects with the `cwd` "/a",
        // the second is skipped here.
        if (!seen.insert(project.cwd.value_or(project.folder)).second) continue;
        Entry entry{project, {}};
        // Copied rather than moved out of the map: two projects in different folders may share a
        // name, and the second would otherwise find an emptied group.
        if (auto group = groups.find(project.name); group != groups.end()) entry.items = group->second;
        std::stable_sort(entry.items.begin(), entry.items.end(),
                         [](const Item& a, const Item& b) { return a.bytes > b.bytes; });
        out.push_back(std::move(entry));
    }
    // Stable, so entries with equal totals stay in scan order and do not swap places between two
    // builds of the same scan.
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry& a, const Entry& b) { return total(a.items) > total(b.items); });
    return out;
}

ProjectsViewModel ProjectsViewModel::build(const Inputs& in, Instant now) {
    const Scan& scan = in.shown;
    const std::string& agents = in.agents;
    const std::string& locale = in.locale;
    ProjectsViewModel vm;
    const QString who = agents == "Claude" ? QStringLiteral("Claude Code") : QString::fromStdString(agents);
    // The verb has to agree with the name: "your AI agents have", but "Claude Code has".
    const QString verb = agents == "your AI agents" ? QStringLiteral("have") : QStringLiteral("has");
    vm.subtitle = QStringLiteral("Each folder ") + who + QStringLiteral(" ") + verb +
                  QStringLiteral(
                      " worked in, with everything that belongs to it: chat histories, session temp files, "
                      "worktrees, and browser and test output.");

    std::vector<Entry> all = entries(scan);
    // Has to come before the entries are copied into the sections below, or those copies would
    // have blank rows.
    buildRows(all, in, now);
    // `largest` starts at 1, so it stays at 1 when the totals are all 0 and the gauges never get a
    // scale of zero.
    for (const Entry& entry : all) vm.largest = std::max(vm.largest, total(entry.items));
    if (all.empty()) vm.largest = 1;

    std::vector<Entry> ordinary, gone, memories, empty;
    // Gone takes precedence over memories only, but the empty-folder test is separate: a gone
    // project with an `emptyProjects` item goes into both `gone` and `empty`. An entry lands in
    // `ordinary` just when none of the three tests applies.
    for (const Entry& entry : all) {
        const bool emptyFolder = hasCategory(entry, Category::emptyProjects);
        const bool memoryOnly = hasCategory(entry, Category::memoryOnlyProjects);
        if (!entry.project.isGone && !emptyFolder && !memoryOnly) ordinary.push_back(entry);
        if (entry.project.isGone) gone.push_back(entry);
        if (memoryOnly && !entry.project.isGone) memories.push_back(entry);
        if (emptyFolder) empty.push_back(entry);
    }

    // Empty folders of gone projects are not in this set; they belong to the button of the empty
    // section. A gone project may thus be listed without adding anything here.
    const std::set<std::string> goneIDs = removableIDs(gone, {Category::goneHistories, Category::memoryOnlyProjects});
    const std::set<std::string> memoryIDs = removableIDs(memories, {Category::memoryOnlyProjects});
    const std::set<std::string> emptyIDs = removableIDs(empty, {Category::emptyProjects});
    // Counts projects, not items: a gone project with three ids in `goneIDs` adds one.
    const auto goneCount = std::count_if(gone.begin(), gone.end(), [&](const Entry& entry) {
        return std::any_of(entry.items.begin(), entry.items.end(),
                           [&](const Item& item) { return goneIDs.contains(item.id); });
    });

    vm.sections.push_back({QStringLiteral("ordinary"), QStringLiteral("On this computer"), ordinary, {}, {}});
    if (!gone.empty()) {
        Section section{QStringLiteral("gone"), QStringLiteral("Folder no longer exists"), gone, {}, goneIDs};
        if (!goneIDs.empty()) {
            // At least 1 here, since `goneIDs` is not empty. With three gone projects of which two
            // have something to remove, the label is "Remove 2…"; with all three, "Remove all 3…";
            // with a single one, "Remove it…".
            const auto n = static_cast<size_t>(goneCount);
            const QString count = n < gone.size() ? QString::number(n)
                                  : n == 1        ? QStringLiteral("it")
                                                  : QStringLiteral("all ") + QString::number(n);
            section.action = QStringLiteral("Remove ") + count + QStringLiteral("…");
        }
        vm.sections.push_back(std::move(section));
    }
    // Unlike the label of the gone section, this one counts item ids: one id gives "Remove it…",
    // four give "Remove all 4…".
    const auto countLabel = [](const std::set<std::string>& ids) {
        return QStringLiteral("Remove ") +
               (ids.size() == 1 ? QStringLiteral("it") : QStringLiteral("all ") + QString::number(ids.size())) +
               QStringLiteral("…");
    };
    if (!memories.empty()) {
        Section section{QStringLiteral("memories"), QStringLiteral("Only memories left"), memories, {}, memoryIDs};
        if (!memoryIDs.empty()) section.action = countLabel(memoryIDs);
        vm.sections.push_back(std::move(section));
    }
    if (!empty.empty()) {
        Section section{QStringLiteral("empty"), QStringLiteral("Empty project folders"), empty, {}, emptyIDs};
        if (!emptyIDs.empty()) section.action = countLabel(emptyIDs);
        vm.sections.push_back(std::move(section));
    }

    // A project in two sections (gone, with an empty folder) is still one project.
    std::set<std::string> listed;
    for (const Section& section : vm.sections)
        for (const Entry& entry : section.entries) listed.insert(entry.project.folder);
    // Summed over the scan's items and not over the sections, so an item whose project stands in
    // two sections is counted once.
    int64_t used = 0, canGo = 0;
    for (const Item& item : scan.items) {
        if (!item.project) continue;
        vm.itemIDs.insert(item.id);
        used += item.bytes;
        if (isRemovable(item.level)) canGo += item.bytes;
    }
    vm.projects = {QString::number(listed.size()),
                   QString::number(gone.size()) + QStringLiteral(" with their folder gone")};
    vm.used = {QString::fromStdString(Format::bytes(used, locale)),
               QStringLiteral("Chats, temp files, worktrees, output")};
    vm.removable = {QString::fromStdString(Format::bytes(canGo, locale)), QStringLiteral("Safe and Review items")};
    // Needs the complete `itemIDs`, so it comes after the loop.
    vm.bar = SelectionBarViewModel::build(in.scan, vm.itemIDs, in.selected, locale);
    return vm;
}
