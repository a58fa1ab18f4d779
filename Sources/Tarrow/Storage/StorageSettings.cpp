// The storage screens' stored settings: one table row each, read once when the model is
// made and written on every assignment.

#include "Storage/StorageModel.h"

#include "Model/Settings.h"
#include "Model/SettingsTable.h"

// The table is built by the lambda on the first call and the same object is returned from then on.
// All models can share it because its rows hold pointers to members, not to one model's fields.
const SettingsTable<StorageModel>& StorageModel::storedSettings() {
    static const SettingsTable<StorageModel> table = [] {
        SettingsTable<StorageModel> rows;
        // Each row ties a stored name to its field, its default and the signal for a change. The
        // scanHours row alone also passes a callback, which restarts the model's timer.
        rows.add("limitGB", &StorageModel::limitGB_, int64_t{20}, &StorageModel::limitGBChanged)
            .add("freeGB", &StorageModel::freeGB_, int64_t{10}, &StorageModel::freeGBChanged)
            .add("scanHours", &StorageModel::scanHours_, int64_t{24}, &StorageModel::scanHoursChanged,
                 [](StorageModel& model) { model.restartTimer(); })
            .add("historyDays", &StorageModel::historyDays_, int64_t{30}, &StorageModel::historyDaysChanged)
            .add("defaultAction", &StorageModel::defaultAction_, ZovazozErar::RemovalAction::trash,
                 &StorageModel::defaultActionChanged)
            .add("extraWorkspaces", &StorageModel::extraWorkspaces_, std::vector<std::string>{},
                 &StorageModel::extraWorkspacesChanged)
            .add("excluded", &StorageModel::excluded_, std::vector<std::string>{}, &StorageModel::excludedChanged)
            .add("fileViewMode", &StorageModel::fileViewMode_, FileViewMode::grid, &StorageModel::fileViewModeChanged);
        return rows;
    }();
    return table;
}

// T is deduced from both the member pointer and the value, so the two types must agree exactly or
// the call does not compile. The member pointer is what tells the table which setting is meant.
template <typename T>
void StorageModel::storeSetting(T StorageModel::*member, T value) {
    storedSettings().assign(*this, settings_, member, std::move(value));
}

void StorageModel::setLimitGB(int64_t value) { storeSetting(&StorageModel::limitGB_, value); }
void StorageModel::setFreeGB(int64_t value) { storeSetting(&StorageModel::freeGB_, value); }
void StorageModel::setScanHours(int64_t value) { storeSetting(&StorageModel::scanHours_, value); }
void StorageModel::setHistoryDays(int64_t value) { storeSetting(&StorageModel::historyDays_, value); }
void StorageModel::setDefaultAction(ZovazozErar::RemovalAction value) {
    storeSetting(&StorageModel::defaultAction_, value);
}
void StorageModel::setExtraWorkspaces(std::vector<std::string> value) {
    storeSetting(&StorageModel::extraWorkspaces_, std::move(value));
}
void StorageModel::setExcluded(std::vector<std::string> value) {
    storeSetting(&StorageModel::excluded_, std::move(value));
}
void StorageModel::setFileViewMode(FileViewMode value) { storeSetting(&StorageModel::fileViewMode_, value); }

// Adds the project's folder to the excluded list or takes it out, then starts a scan.
void StorageModel::setNeverTouch(const ZovazozErar::Project& project, bool on) {
    // A project without a folder has no path to exclude, so nothing changes and no scan starts.
    if (!project.cwd) return;
    if (refusedInDemo("Nothing was changed")) {
        // The box the user ticked shows the setting again.
        emit excludedChanged();
        return;
    }
    // The edit is made on a copy, so the field itself changes through setExcluded and its table
    // row.
    std::vector<std::string> excluded = excluded_;
    // Erasing first keeps the folder from being listed twice: with /a and /b stored, switching /a
    // on gives /b, /a and switching it off gives /b.
    std::erase(excluded, *project.cwd);
    if (on) excluded.push_back(*project.cwd);
    setExcluded(std::move(excluded));
    // The scan comes after the assignment, so that it starts with the new list in place.
    scanNow();
}
