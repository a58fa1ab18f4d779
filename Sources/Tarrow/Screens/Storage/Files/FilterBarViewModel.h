#pragma once
// The Files screen's five filter pickers (kind, status, age, project, where) and whether
// "Reset" shows: each picker's options, which one is chosen, and the filters an option stands
// for. A project or source filter that is not among the choices (set by another screen, or
// left from an older scan) shows as an extra option of its own, so the picker names what is
// in force until the user picks another or resets.

#include "Storage/StorageChoices.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The five filters of the Files screen, as the storage model keeps them.
struct FileFilters {
    KindFilter kind = KindFilter::all;
    StatusFilter status = StatusFilter::any;
    int64_t olderThanDays = 0;
    std::optional<std::string> project;
    std::optional<std::string> source;

    bool operator==(const FileFilters&) const = default;
};

struct FilterBarViewModel {
    enum class PickerKind { kind, status, age, project, where };

    struct Picker {
        PickerKind which = PickerKind::kind;
        QString name; // the accessible name: "Kind", "Status", "Age", "Project", "Where"
        std::vector<QString> titles;
        int chosen = 0;
        int maximumWidth = 0; // 0: as wide as its title

        bool operator==(const Picker&) const = default;
    };

    std::vector<Picker> pickers; // in the bar's order
    bool showsReset = false;

    // The options' values, parallel to the pickers' titles.
    std::vector<KindFilter> kinds;
    std::vector<StatusFilter> statuses;
    std::vector<int64_t> ages;
    std::vector<std::optional<std::string>> projects;
    std::vector<std::optional<std::string>> sources;

    // `projects` and `sources`: the choices, in the order to show them.
    static FilterBarViewModel build(const FileFilters& filters, const std::vector<std::string>& projects,
                                    const std::vector<std::string>& sources);
    // The filters after choosing option `index` of a picker.
    FileFilters choose(PickerKind which, int index, FileFilters filters) const;

    bool operator==(const FilterBarViewModel&) const = default;
};

// "Older than 1 day", "Older than 7 days".
QString olderThanTitle(int64_t days);
