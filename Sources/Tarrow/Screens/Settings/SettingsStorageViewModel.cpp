/*
 * Turns the stored storage settings into the texts and choices of the Storage tab, and works out
 * the new folder list when one is added or removed. build pairs each stored number with its label
 * and passes the current value along beside the choices. The functions keep no state: adding and
 * removing work on a copy and return it, so the caller must store the result.
 */
#include "Screens/Settings/SettingsStorageViewModel.h"

#include <algorithm>

namespace {

// Puts 0 after the given sizes as the value for "Never": {5, 10} gives 5 "5 GB", 10 "10 GB" and 0
// "Never".
std::vector<std::pair<int64_t, QString>> gigabytes(std::initializer_list<int64_t> values) {
    std::vector<std::pair<int64_t, QString>> out;
    for (int64_t value : values) out.emplace_back(value, QString::number(value) + QStringLiteral(" GB"));
    out.emplace_back(0, QStringLiteral("Never"));
    return out;
}

} // namespace

// Scan intervals are stored in hours, so 24 is a day and 168 is 7 × 24, a week; 0 stands for "Only
// when asked". A current value is passed on unchanged even if no choice matches it.
SettingsStorageViewModel SettingsStorageViewModel::build(const Inputs& in) {
    using ZovazozErar::RemovalAction;
    std::vector<std::pair<int64_t, QString>> days;
    // Chat histories get no 0 entry, so unlike the warnings this choice cannot be turned off here.
    for (int64_t n : {7, 14, 30, 60, 90}) days.emplace_back(n, QString::number(n) + QStringLiteral(" days"));
    std::vector<QString> folders;
    for (const std::string& folder : in.extraWorkspaces) folders.push_back(QString::fromStdString(folder));
    return {
        .removingHeader = QStringLiteral("Removing"),
        .defaultAction = {QStringLiteral("Default action"),
                          {{RemovalAction::trash, QStringLiteral("Move to Trash")},
                           {RemovalAction::permanent, QStringLiteral("Permanently delete")}},
                          in.defaultAction},
        .neverTouchedLabel = QStringLiteral("Never touched"),
        .neverTouched = QStringLiteral("Memories, settings, CLAUDE.md, skills, plugins, and files of open sessions"),
        .limit = {QStringLiteral("Warn when Claude files pass"), gigabytes({10, 20, 30, 50}), in.limitGB},
        .freeSpace = {QStringLiteral("Warn when free disk space drops below"), gigabytes({5, 10, 20, 50}), in.freeGB},
        .scan = {QStringLiteral("Scan in the background"),
                 {{1, QStringLiteral("Every hour")},
                  {24, QStringLiteral("Once a day")},
                  {168, QStringLiteral("Once a week")},
                  {0, QStringLiteral("Only when asked")}},
                 in.scanHours},
        .history = {QStringLiteral("Treat chat histories as old after"), std::move(days), in.historyDays},
        .scansFooter = QStringLiteral("Scans only look; they never remove anything."),
        .foldersHeader = QStringLiteral("Extra folders to look in"),
        .folders = std::move(folders),
        .removeFolder = QStringLiteral("Remove"),
        .addFolder = QStringLiteral("Add Folder\u2026"),
    };
}

std::vector<std::string> SettingsStorageViewModel::adding(std::vector<std::string> folders, const std::string& folder) {
    folders.push_back(folder);
    return folders;
}

std::vector<std::string> SettingsStorageViewModel::removing(std::vector<std::string> folders,
                                                            const std::string& folder) {
    // Compares whole strings exactly, so "/a" leaves "/a/" in place, and a folder that is not
    // listed leaves the list as it was.
    std::erase(folders, folder);
    return folders;
}
