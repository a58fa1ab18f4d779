#pragma once
// The Projects screen: one entry per working folder with the project's items (largest first)
// and its row, the entries sorted by their total, the four sections they fall into with the
// items each section's button removes, the three cards and the selection bar. Worked out
// afresh from the shown scan; only the open rows get their item rows.

#include "Screens/Storage/Common/ItemRowViewModel.h"
#include "Screens/Storage/Overview/StorageListViewModel.h"
#include "Screens/Storage/Projects/ProjectRowViewModel.h"

#include "ZovazozErar/ScanModel.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct ProjectsViewModel {
    struct Entry {
        ZovazozErar::Project project;
        std::vector<ZovazozErar::Item> items; // largest first
        ProjectRowViewModel row;
        bool isOpen = false;
        std::vector<ItemRowViewModel> itemRows; // none while the row is closed
        bool operator==(const Entry&) const = default;
    };
    struct Section {
        QString id;
        QString title;
        std::vector<Entry> entries;
        std::optional<QString> action; // the bulk-remove button's label
        std::set<std::string> removal; // what that button hands to the clean-up sheet
        bool operator==(const Section&) const = default;
    };
    struct Card {
        QString value;
        QString note;
        bool operator==(const Card&) const = default;
    };

    QString subtitle;
    Card projects;
    Card used;
    Card removable;
    // The ordinary section always; the folder-gone, only-memories and empty-folders sections
    // while they have entries.
    std::vector<Section> sections;
    int64_t largest = 1;           // the largest entry total, the scale of every row's gauge
    std::set<std::string> itemIDs; // every project item, for the selection bar
    SelectionBarViewModel bar;

    struct Inputs {
        const ZovazozErar::Scan& shown;               // the scan narrowed to the assistant filter
        const std::optional<ZovazozErar::Scan>& scan; // the whole scan, which the bar's plan reads
        std::string agents;                           // "Claude", "Codex", "your AI agents"
        const std::set<std::string>& selected;
        // The view's own state: the folders of the open rows.
        const std::set<std::string>& open;
        // Project folder → until when its open sessions are set aside, as the model answers.
        std::map<std::string, Instant> marks;
        const std::vector<std::string>& excluded; // the never-touch folders
        std::string locale;                       // empty: the user's
    };

    static int64_t total(const std::vector<ZovazozErar::Item>& items);
    // One entry per working folder (the first project of it wins), sorted by total; no rows.
    static std::vector<Entry> entries(const ZovazozErar::Scan& scan);
    // `now`: the not-in-use countdowns'.
    static ProjectsViewModel build(const Inputs& in, Instant now);
    bool operator==(const ProjectsViewModel&) const = default;
};
