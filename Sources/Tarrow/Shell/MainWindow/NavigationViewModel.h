#pragma once
// What the main window's sidebar lists and which screen the detail column shows. The
// selection lives in the two models (the app's section and the storage screen); these pure
// rules derive the sidebar's rows and selection from them, say what a click writes back, and
// name the screen to show.

#include "Shell/MainWindow/Sections.h"

#include <QString>

#include <optional>
#include <vector>

// One row of the sidebar: a section of the app, or one of the storage screens.
struct NavItem {
    enum class Kind { app, storage };

    Kind kind = Kind::app;
    AppSection app = AppSection::activity;             // for Kind::app
    StorageSection storage = StorageSection::overview; // for Kind::storage

    static NavItem of(AppSection section) { return {Kind::app, section, StorageSection::overview}; }
    static NavItem of(StorageSection section) { return {Kind::storage, AppSection::storage, section}; }

    // "app:activity", "storage:files": stable, for list ids.
    QString key() const;
    bool operator==(const NavItem& other) const;
};

namespace Navigation {

struct Style {
    QString title;
    QString symbol; // icon name in Resources/icons
};

Style style(AppSection section);
Style style(StorageSection section);
QString rawValue(AppSection section);
QString rawValue(StorageSection section);

// The row the sidebar shows as selected.
NavItem selection(AppSection section, StorageSection storage);

// What choosing a row writes: only the properties whose value changes.
struct Write {
    std::optional<AppSection> app;
    std::optional<StorageSection> storage;
    bool operator==(const Write&) const = default;
};
Write choose(const std::optional<NavItem>& chosen, AppSection section, StorageSection storage);

// The screens of the detail column.
enum class Screen {
    activity,
    system,
    sessions,
    environments,
    claudeUsage,
    codexSessions,
    codexUsage,
    storageScanning, // no storage scan has finished yet
    storageOverview,
    storageProjects,
    storageFiles,
    storageLocations,
    storageHistory,
};
Screen route(AppSection section, StorageSection storage, bool hasStorageScan);

} // namespace Navigation

struct SidebarRow {
    NavItem item;
    QString title;
    QString symbol;
    int badge = 0; // 0 shows no badge
    bool operator==(const SidebarRow&) const = default;
};

struct SidebarSection {
    enum class Header { none, claude, codex, storage };
    Header header = Header::none;
    QString title; // empty for Header::none
    std::vector<SidebarRow> rows;
    bool operator==(const SidebarSection&) const = default;
};

struct NavigationViewModel {
    struct Inputs {
        bool codexEnabled = false;
        AppSection section = AppSection::activity;
        StorageSection storageSection = StorageSection::overview;
        int claudeSessions = 0;
        int startedResources = 0; // every resource linked to a session, left running or not
        int codexSessions = 0;
        int scannedFiles = 0; // 0 before the first storage scan
    };

    std::vector<SidebarSection> sections;
    NavItem selected;

    static NavigationViewModel build(const Inputs& inputs);
};
