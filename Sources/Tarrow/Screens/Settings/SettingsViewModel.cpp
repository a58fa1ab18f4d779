/*
 * Maps a stored tab id to the tab strip and the body to show, from one table that fixes the tabs'
 * order, titles, symbols and bodies.
 */
#include "Screens/Settings/SettingsViewModel.h"

#include <algorithm>

SettingsViewModel SettingsViewModel::build(const std::string& settingsTab) {
    struct Entry {
        const char* id;
        const char* title;
        const char* icon;
        Body body;
    };
    static constexpr Entry entries[] = {
        {"general", "General", "slider", Body::general}, {"monitoring", "Monitoring", "waveform", Body::monitoring},
        {"usage", "Usage", "gauge", Body::usage},        {"storage", "Storage", "internaldrive", Body::storage},
        {"about", "About", "info-circle", Body::about},
    };
    SettingsViewModel vm;
    // Settled before the loop, so that one entry ends up selected: "usage" picks the third, while
    // "foo" matches none and leaves the loop to pick the first.
    const bool known = std::any_of(std::begin(entries), std::end(entries),
                                   [&](const Entry& entry) { return settingsTab == entry.id; });
    for (const Entry& entry : entries) {
        // An unknown id falls back to the first tab, which then shows as selected.
        const bool selected = known ? settingsTab == entry.id : &entry == &entries[0];
        vm.tabs.push_back({entry.id, QString::fromUtf8(entry.title), QString::fromUtf8(entry.icon), selected});
        if (selected) vm.body = entry.body;
    }
    return vm;
}
