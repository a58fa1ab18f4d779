// The app's stored settings: one table row each, read once at start-up and written on
// every assignment, with what follows each.

#include "Model/AppModel.h"

#include "Model/MonitorService.h"
#include "Model/RefreshLoops.h"
#include "Model/SettingsTable.h"
#include "Model/StorageFeed.h"

// The usage screens' choices, kept as their own JSON object.
template <>
struct SettingForm::Typed<UsageSettings> {
    // An absent key gives nullopt. A stored object is dumped back to text first, because
    // UsageSettings does its own decoding and takes JSON text.
    static std::optional<UsageSettings> read(const Settings& settings, std::string_view key) {
        auto json = settings.value(key);
        if (!json) return std::nullopt;
        return UsageSettings::fromJsonText(json->dump());
    }
    // A value that cannot be encoded (a figure that is not finite) leaves the stored one.
    static void write(Settings& settings, std::string_view key, const UsageSettings& value) {
        // The last argument turns exceptions off: text that does not parse comes back as a
        // discarded value, which the next line tests, and nothing is thrown into the setter.
        auto encoded = nlohmann::json::parse(value.json(), nullptr, false);
        if (!encoded.is_discarded()) settings.set(key, std::move(encoded));
    }
};

// Each row ties a stored key to a member, its default, the signal that tells of a change and, for
// some, a follow-up step. The follow-ups take the model as an argument and capture nothing, since
// this one table serves whichever AppModel is passed in.
const SettingsTable<AppModel>& AppModel::storedSettings() {
    using namespace SettingForm;
    auto restartTimers = [](AppModel& model) { model.loops_->restartTimers(); };
    auto sidePanelChanged = [](AppModel& model) { model.sidePanelChanged(); };
    // Built by a lambda that runs once, on the first call; later calls return the same table.
    static const SettingsTable<AppModel> table = [&] {
        SettingsTable<AppModel> rows;
        // The keys are what is already on users' disks, so they stay even where the member is
        // called something else: "showInDock" holds showInTaskbar_, and the "dock…" keys hold the
        // sidePanel members. Renaming a key would orphan the stored value.
        rows.add<Flag>("isPaused", &AppModel::isPaused_, false, &AppModel::isPausedChanged)
            .add("refreshSeconds", &AppModel::refreshSeconds_, 2.0, &AppModel::refreshSecondsChanged, restartTimers)
            .add("usageSettings", &AppModel::usageSettings_, UsageSettings{}, &AppModel::usageSettingsChanged)
            .add("usageRefreshSeconds", &AppModel::usageRefreshSeconds_, 60.0, &AppModel::usageRefreshSecondsChanged,
                 restartTimers)
            .add("notifyLimits", &AppModel::notifyLimits_, true, &AppModel::notifyLimitsChanged)
            .add("notifyLeftovers", &AppModel::notifyLeftovers_, true, &AppModel::notifyLeftoversChanged)
            .add("showInMenuBar", &AppModel::showInMenuBar_, true, &AppModel::showInMenuBarChanged)
            .add("showInDock", &AppModel::showInTaskbar_, true, &AppModel::showInTaskbarChanged,
                 [](AppModel& model) { model.applyTaskbarPresence(); })
            .add("appearance", &AppModel::appearance_, AppAppearance::automatic, &AppModel::appearanceChanged,
                 [](AppModel& model) { model.applyAppearance(); })
            .add<Flag>("setupDismissed", &AppModel::setupDismissed_, false, &AppModel::setupDismissedChanged)
            .add<Flag>("hideDesktopOnlyNote", &AppModel::hideDesktopOnlyNote_, false,
                       &AppModel::hideDesktopOnlyNoteChanged)
            .add("codexBeta", &AppModel::codexBeta_, std::optional<bool>{}, &AppModel::codexBetaChanged,
                 [](AppModel& model) { model.codexChoiceChanged(); })
            .add("dockEnabled", &AppModel::sidePanelEnabled_, false, &AppModel::sidePanelEnabledChanged,
                 sidePanelChanged)
            .add("dockEdge", &AppModel::sidePanelEdge_, SidePanelEdge::right, &AppModel::sidePanelEdgeChanged,
                 sidePanelChanged)
            .add("dockMode", &AppModel::sidePanelMode_, SidePanelMode::minimal, &AppModel::sidePanelModeChanged,
                 sidePanelChanged)
            .add("dockPosition", &AppModel::sidePanelPosition_, 0.3, &AppModel::sidePanelPositionChanged,
                 sidePanelChanged)
            .add<Flag>("dockPinned", &AppModel::sidePanelPinned_, false, &AppModel::sidePanelPinnedChanged)
            .add<ZeroIsNone>("dockScreen", &AppModel::sidePanelScreen_, std::optional<int64_t>{},
                             &AppModel::sidePanelScreenChanged, sidePanelChanged)
            .add("lastOpenDockMode", &AppModel::lastOpenSidePanelMode_, SidePanelMode::minimal,
                 &AppModel::lastOpenSidePanelModeChanged)
            .add<TextSet>("collapsedGroups", &AppModel::collapsedGroups_, std::set<std::string>{},
                          &AppModel::collapsedGroupsChanged);
        return rows;
    }();
    return table;
}

// The row is found by the member pointer, so a setter never repeats the key. T is deduced from
// both arguments and has to agree: an int passed for a double member does not compile.
template <typename T>
void AppModel::storeSetting(T AppModel::*member, T value) {
    storedSettings().assign(*this, *settings_, member, std::move(value));
}

void AppModel::setIsPaused(bool value) { storeSetting(&AppModel::isPaused_, value); }
void AppModel::setRefreshSeconds(double value) { storeSetting(&AppModel::refreshSeconds_, value); }
void AppModel::setUsageSettings(UsageSettings value) { storeSetting(&AppModel::usageSettings_, std::move(value)); }
// The floor here is 15 seconds, again applied only to the timer: 5 gives 15000 ms.
void AppModel::setUsageRefreshSeconds(double value) { storeSetting(&AppModel::usageRefreshSeconds_, value); }
void AppModel::setNotifyLimits(bool value) { storeSetting(&AppModel::notifyLimits_, value); }
void AppModel::setNotifyLeftovers(bool value) { storeSetting(&AppModel::notifyLeftovers_, value); }
void AppModel::setShowInMenuBar(bool value) { storeSetting(&AppModel::showInMenuBar_, value); }
void AppModel::setShowInTaskbar(bool value) { storeSetting(&AppModel::showInTaskbar_, value); }
void AppModel::setAppearance(AppAppearance value) { storeSetting(&AppModel::appearance_, value); }
void AppModel::setSetupDismissed(bool value) { storeSetting(&AppModel::setupDismissed_, value); }
void AppModel::setHideDesktopOnlyNote(bool value) { storeSetting(&AppModel::hideDesktopOnlyNote_, value); }
// An empty value means that no choice was made yet, which differs from false: start() offers the
// Codex prompt only while it is empty.
void AppModel::setCodexBeta(std::optional<bool> value) { storeSetting(&AppModel::codexBeta_, value); }
void AppModel::setSidePanelEnabled(bool value) { storeSetting(&AppModel::sidePanelEnabled_, value); }
void AppModel::setSidePanelEdge(SidePanelEdge value) { storeSetting(&AppModel::sidePanelEdge_, value); }
void AppModel::setSidePanelMode(SidePanelMode value) {
    storeSetting(&AppModel::sidePanelMode_, value);
    // Hidden is not an open mode, so hiding the panel leaves the earlier mode on record, ready for
    // when it opens again.
    if (value != SidePanelMode::hidden) setLastOpenSidePanelMode(value);
}
void AppModel::setSidePanelPosition(double value) { storeSetting(&AppModel::sidePanelPosition_, value); }
void AppModel::setSidePanelPinned(bool value) { storeSetting(&AppModel::sidePanelPinned_, value); }
void AppModel::setSidePanelScreen(std::optional<int64_t> value) { storeSetting(&AppModel::sidePanelScreen_, value); }
void AppModel::setLastOpenSidePanelMode(SidePanelMode value) { storeSetting(&AppModel::lastOpenSidePanelMode_, value); }
void AppModel::setCollapsedGroups(std::set<std::string> value) {
    storeSetting(&AppModel::collapsedGroups_, std::move(value));
}

// lastOpenDockMode belongs in the list because setSidePanelMode writes it too. A new side panel
// row needs its key here, or putBackSettings will not bring it back.
Settings::Kept AppModel::keepSidePanelSettings() const {
    return settings_->keep(
        {"dockEnabled", "dockEdge", "dockMode", "dockPosition", "dockPinned", "dockScreen", "lastOpenDockMode"});
}

// Takes the model as well as the settings, since each value lives both in a member and in the
// store.
void AppModel::putBackSettings(const Settings::Kept& kept) { storedSettings().putBack(*this, *settings_, kept); }

void AppModel::codexChoiceChanged() {
    announceCodexEnabled();
    // Must come before the refresh below, whose poll asks the monitor whether Codex is on.
    shareCodexChoice();
    // With Codex off its two screens have to be left, so the user lands on the activity screen.
    if (!codexEnabled() && (section_ == AppSection::codexSessions || section_ == AppSection::codexUsage))
        setSection(AppSection::activity);
    // Forced, so that the choice shows even while refreshing is paused.
    refreshActivity(true);
}

void AppModel::shareCodexChoice() {
    bool enabled = codexEnabled();
    monitor_->setCodexEnabled(enabled);
    // There may be no storage feed; the monitor is told either way.
    if (storage_) storage_->setCodexEnabled(enabled);
}

// Shared by the rows for enabled, edge, mode, position and screen; the pinned and last open mode
// rows do not call it. The callback may be unset.
void AppModel::sidePanelChanged() {
    if (onSidePanelChange) onSidePanelChange();
}
