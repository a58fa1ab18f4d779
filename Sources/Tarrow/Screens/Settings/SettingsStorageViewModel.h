#pragma once
// The Storage tab: the action a clean-up starts with, the two storage warnings, the
// background scan's interval, when chat histories count as old, and extra folders the scan
// looks in besides the projects' own.

#include "Screens/Settings/SettingsChoices.h"

#include "ZovazozErar/ScanModel.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

struct SettingsStorageViewModel {
    QString removingHeader;
    Picker<ZovazozErar::RemovalAction> defaultAction;
    QString neverTouchedLabel;
    QString neverTouched;
    Picker<int64_t> limit;
    Picker<int64_t> freeSpace;
    Picker<int64_t> scan;
    Picker<int64_t> history;
    QString scansFooter;
    QString foldersHeader;
    std::vector<QString> folders; // as stored, in list order
    QString removeFolder;         // the remove button's name, not shown
    QString addFolder;

    struct Inputs {
        ZovazozErar::RemovalAction defaultAction = ZovazozErar::RemovalAction::trash;
        int64_t limitGB = 20;
        int64_t freeGB = 10;
        int64_t scanHours = 24;
        int64_t historyDays = 30;
        std::vector<std::string> extraWorkspaces;
    };

    static SettingsStorageViewModel build(const Inputs& in);

    // The list with the chosen folder at its end; a folder already listed is listed again
    // (the scan looks in each folder once).
    static std::vector<std::string> adding(std::vector<std::string> folders, const std::string& folder);
    // The list without any entry equal to `folder`, the others in their order.
    static std::vector<std::string> removing(std::vector<std::string> folders, const std::string& folder);
};
