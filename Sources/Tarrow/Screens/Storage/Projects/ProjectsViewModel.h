#pragma once
// The Projects screen: one entry per working folder with the project's items (largest first),
// the entries sorted by their total, the four sections they fall into with the items each
// section's button removes, and the three cards. Worked out afresh from the shown scan.

#include "ZovazozErar/ScanModel.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct ProjectsViewModel {
    struct Entry {
        ZovazozErar::Project project;
        std::vector<ZovazozErar::Item> items; // largest first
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

    static int64_t total(const std::vector<ZovazozErar::Item>& items);
    // One entry per working folder (the first project of it wins), sorted by total.
    static std::vector<Entry> entries(const ZovazozErar::Scan& scan);
    // `agents`: whose files the screens speak of ("Claude", "Codex", "your AI agents").
    static ProjectsViewModel build(const ZovazozErar::Scan& scan, const std::string& agents,
                                   const std::string& locale = {});
    bool operator==(const ProjectsViewModel&) const = default;
};
