/*
 * Derives the sidebar's rows, its selected row and the screen to show from the app section and the
 * storage screen. The two values are kept apart: a click is turned into a Write naming only what
 * changes, and selection() and route() then read the new values back. The functions hold no state,
 * so the rows and the screen agree as long as they are given the same pair.
 */
#include "Shell/MainWindow/NavigationViewModel.h"

// The prefix keeps the two kinds apart, as both enums have a value called storage.
QString NavItem::key() const {
    return kind == Kind::app ? QStringLiteral("app:") + Navigation::rawValue(app)
                             : QStringLiteral("storage:") + Navigation::rawValue(storage);
}

// Compares only the field that belongs to the kind; a difference in the other one doesn't count.
bool NavItem::operator==(const NavItem& other) const {
    if (kind != other.kind) return false;
    return kind == Kind::app ? app == other.app : storage == other.storage;
}

namespace Navigation {

Style style(AppSection section) {
    switch (section) {
    case AppSection::activity: return {QStringLiteral("Activity"), QStringLiteral("waveform")};
    case AppSection::system: return {QStringLiteral("System"), QStringLiteral("cpu")};
    case AppSection::sessions: return {QStringLiteral("Sessions"), QStringLiteral("window")};
    case AppSection::environments: return {QStringLiteral("VMs & containers"), QStringLiteral("shippingbox")};
    case AppSection::usage: return {QStringLiteral("Usage"), QStringLiteral("gauge")};
    case AppSection::storage: return {QStringLiteral("Storage"), QStringLiteral("internaldrive")};
    // Shares its title and symbol with the section above; the sidebar's headers tell the two
    // apart.
    case AppSection::codexSessions: return {QStringLiteral("Sessions"), QStringLiteral("window")};
    case AppSection::codexUsage: return {QStringLiteral("Usage"), QStringLiteral("gauge")};
    }
    // Reached only by a value outside the enum, which gets an empty title and symbol.
    return {};
}

Style style(StorageSection section) {
    switch (section) {
    case StorageSection::overview: return {QStringLiteral("Overview"), QStringLiteral("gauge-low")};
    case StorageSection::projects: return {QStringLiteral("Projects"), QStringLiteral("briefcase")};
    case StorageSection::files: return {QStringLiteral("Files"), QStringLiteral("photo")};
    case StorageSection::storage: return {QStringLiteral("Locations"), QStringLiteral("internaldrive")};
    case StorageSection::history: return {QStringLiteral("Clean-up history"), QStringLiteral("clock-arrow")};
    }
    return {};
}

QString rawValue(AppSection section) { return QString::fromUtf8(StoredJson::nameOf(section)); }

QString rawValue(StorageSection section) { return QString::fromUtf8(StoredJson::nameOf(section)); }

// The storage screen counts only while the app is in its storage section; otherwise the app
// section is the selected row.
NavItem selection(AppSection section, StorageSection storage) {
    return section == AppSection::storage ? NavItem::of(storage) : NavItem::of(section);
}

// From activity with the overview remembered, choosing files writes both app = storage and storage
// = files. Choosing the overview there writes only app = storage. Choosing nothing, or the row
// already selected, gives an empty Write.
Write choose(const std::optional<NavItem>& chosen, AppSection section, StorageSection storage) {
    Write write;
    if (!chosen) return write;
    if (chosen->kind == NavItem::Kind::app) {
        if (chosen->app != section) write.app = chosen->app;
        // The storage screen is left alone, so coming back to storage can show the one last
        // chosen.
        return write;
    }
    if (section != AppSection::storage) write.app = AppSection::storage;
    if (chosen->storage != storage) write.storage = chosen->storage;
    return write;
}

Screen route(AppSection section, StorageSection storage, bool hasStorageScan) {
    switch (section) {
    case AppSection::activity: return Screen::activity;
    case AppSection::system: return Screen::system;
    case AppSection::sessions: return Screen::sessions;
    case AppSection::environments: return Screen::environments;
    case AppSection::usage: return Screen::claudeUsage;
    case AppSection::codexSessions: return Screen::codexSessions;
    case AppSection::codexUsage: return Screen::codexUsage;
    // Storage is the one section with several screens, settled below.
    case AppSection::storage: break;
    }
    // Comes before the storage screen is looked at, so all five wait behind the same screen until
    // there is a scan.
    if (!hasStorageScan) return Screen::storageScanning;
    switch (storage) {
    case StorageSection::overview: return Screen::storageOverview;
    case StorageSection::projects: return Screen::storageProjects;
    case StorageSection::files: return Screen::storageFiles;
    case StorageSection::storage: return Screen::storageLocations;
    case StorageSection::history: return Screen::storageHistory;
    }
    // A value outside the enum falls back to the overview.
    return Screen::storageOverview;
}

} // namespace Navigation

namespace {

SidebarRow row(AppSection section, int badge = 0) {
    const Navigation::Style style = Navigation::style(section);
    return {NavItem::of(section), style.title, style.symbol, badge};
}

SidebarRow row(StorageSection section, int badge = 0) {
    const Navigation::Style style = Navigation::style(section);
    return {NavItem::of(section), style.title, style.symbol, badge};
}

} // namespace

NavigationViewModel NavigationViewModel::build(const Inputs& in) {
    NavigationViewModel vm;
    // Built before the branch because both layouts use these rows: under a header of their own
    // with Codex, in the first section without it.
    const SidebarRow sessions = row(AppSection::sessions, in.claudeSessions);
    const SidebarRow usage = row(AppSection::usage);
    SidebarSection first{SidebarSection::Header::none, {}, {row(AppSection::activity), row(AppSection::system)}};
    // With Codex the untitled section holds activity, system and environments, and each tool gets
    // a titled section with its own sessions and usage.
    if (in.codexEnabled) {
        first.rows.push_back(row(AppSection::environments, in.startedResources));
        vm.sections.push_back(first);
        vm.sections.push_back({SidebarSection::Header::claude, QStringLiteral("Claude"), {sessions, usage}});
        vm.sections.push_back({SidebarSection::Header::codex,
                               QStringLiteral("Codex"),
                               {row(AppSection::codexSessions, in.codexSessions), row(AppSection::codexUsage)}});
    } else {
        // Without Codex there is one untitled section in the order activity, system, sessions,
        // environments, usage, so the order of these calls is the order on screen.
        first.rows.push_back(sessions);
        first.rows.push_back(row(AppSection::environments, in.startedResources));
        first.rows.push_back(usage);
        vm.sections.push_back(first);
    }
    // Storage comes last in both layouts, and only its files row carries a badge.
    vm.sections.push_back(
        {SidebarSection::Header::storage,
         QStringLiteral("Storage"),
         {row(StorageSection::overview), row(StorageSection::projects), row(StorageSection::files, in.scannedFiles),
          row(StorageSection::storage), row(StorageSection::history)}});
    // Taken from the models' values rather than from the rows built above.
    vm.selected = Navigation::selection(in.section, in.storageSection);
    return vm;
}
