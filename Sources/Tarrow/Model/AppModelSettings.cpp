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
    static std::optional<UsageSettings> read(const Settings& settings, std::string_view key) {
        auto json = settings.value(key);
        if (!json) return std::nullopt;
        return UsageSettings::fromJsonText(json->dump());
    }
    // A value that cannot be encoded (a figure that is not finite) leaves the stored one.
    static void write(Settings& settings, std::string_view key, const UsageSettings& value) {
        auto encoded = nlohmann::json::parse(value.json(), nullptr, false);
        if (!encoded.is_discarded()) settings.set(key, std::move(encoded));
    }
};

const SettingsTable<AppModel>& AppModel::storedSettings() {
    using namespace SettingForm;
    auto restartTimers = [](AppModel& model) { model.loops_->restartTimers(); };
    auto dockChanged = [](AppModel& model) { model.dockChanged(); };
    static const SettingsTable<AppModel> table = [&] {
        SettingsTable<AppModel> rows;
        rows.add<Flag>("isPaused", &AppModel::isPaused_, false, &AppModel::isPausedChanged)
            .add("refreshSeconds", &AppModel::refreshSeconds_, 2.0, &AppModel::refreshSecondsChanged, restartTimers)
            .add("usageSettings", &AppModel::usageSettings_, UsageSettings{}, &AppModel::usageSettingsChanged)
            .add("usageRefreshSeconds", &AppModel::usageRefreshSeconds_, 60.0, &AppModel::usageRefreshSecondsChanged,
                 restartTimers)
            .add("notifyLimits", &AppModel::notifyLimits_, true, &AppModel::notifyLimitsChanged)
            .add("notifyLeftovers", &AppModel::notifyLeftovers_, true, &AppModel::notifyLeftoversChanged)
            .add("showInMenuBar", &AppModel::showInMenuBar_, true, &AppModel::showInMenuBarChanged)
            .add("showInDock", &AppModel::showInDock_, true, &AppModel::showInDockChanged,
                 [](AppModel& model) { model.applyTaskbarPresence(); })
            .add("appearance", &AppModel::appearance_, AppAppearance::automatic, &AppModel::appearanceChanged,
                 [](AppModel& model) { model.applyAppearance(); })
            .add<Flag>("setupDismissed", &AppModel::setupDismissed_, false, &AppModel::setupDismissedChanged)
            .add<Flag>("hideDesktopOnlyNote", &AppModel::hideDesktopOnlyNote_, false,
                       &AppModel::hideDesktopOnlyNoteChanged)
            .add("codexBeta", &AppModel::codexBeta_, std::optional<bool>{}, &AppModel::codexBetaChanged,
                 [](AppModel& model) { model.codexChoiceChanged(); })
            .add("dockEnabled", &AppModel::dockEnabled_, false, &AppModel::dockEnabledChanged, dockChanged)
            .add("dockEdge", &AppModel::dockEdge_, DockEdge::right, &AppModel::dockEdgeChanged, dockChanged)
            .add("dockMode", &AppModel::dockMode_, DockMode::minimal, &AppModel::dockModeChanged,
                 [](AppModel& model) {
                     if (model.dockMode_ != DockMode::hidden) model.setLastOpenDockMode(model.dockMode_);
                     model.dockChanged();
                 })
            .add("dockPosition", &AppModel::dockPosition_, 0.3, &AppModel::dockPositionChanged, dockChanged)
            .add<Flag>("dockPinned", &AppModel::dockPinned_, false, &AppModel::dockPinnedChanged)
            .add<ZeroIsNone>("dockScreen", &AppModel::dockScreen_, std::optional<int64_t>{},
                             &AppModel::dockScreenChanged, dockChanged)
            .add("lastOpenDockMode", &AppModel::lastOpenDockMode_, DockMode::minimal,
                 &AppModel::lastOpenDockModeChanged)
            .add<TextSet>("collapsedGroups", &AppModel::collapsedGroups_, std::set<std::string>{},
                          &AppModel::collapsedGroupsChanged);
        return rows;
    }();
    return table;
}

template <typename T>
void AppModel::storeSetting(T AppModel::*member, T value) {
    storedSettings().assign(*this, *settings_, member, std::move(value));
}

void AppModel::setIsPaused(bool value) { storeSetting(&AppModel::isPaused_, value); }
void AppModel::setRefreshSeconds(double value) { storeSetting(&AppModel::refreshSeconds_, value); }
void AppModel::setUsageSettings(UsageSettings value) { storeSetting(&AppModel::usageSettings_, std::move(value)); }
void AppModel::setUsageRefreshSeconds(double value) { storeSetting(&AppModel::usageRefreshSeconds_, value); }
void AppModel::setNotifyLimits(bool value) { storeSetting(&AppModel::notifyLimits_, value); }
void AppModel::setNotifyLeftovers(bool value) { storeSetting(&AppModel::notifyLeftovers_, value); }
void AppModel::setShowInMenuBar(bool value) { storeSetting(&AppModel::showInMenuBar_, value); }
void AppModel::setShowInDock(bool value) { storeSetting(&AppModel::showInDock_, value); }
void AppModel::setAppearance(AppAppearance value) { storeSetting(&AppModel::appearance_, value); }
void AppModel::setSetupDismissed(bool value) { storeSetting(&AppModel::setupDismissed_, value); }
void AppModel::setHideDesktopOnlyNote(bool value) { storeSetting(&AppModel::hideDesktopOnlyNote_, value); }
void AppModel::setCodexBeta(std::optional<bool> value) { storeSetting(&AppModel::codexBeta_, value); }
void AppModel::setDockEnabled(bool value) { storeSetting(&AppModel::dockEnabled_, value); }
void AppModel::setDockEdge(DockEdge value) { storeSetting(&AppModel::dockEdge_, value); }
void AppModel::setDockMode(DockMode value) { storeSetting(&AppModel::dockMode_, value); }
void AppModel::setDockPosition(double value) { storeSetting(&AppModel::dockPosition_, value); }
void AppModel::setDockPinned(bool value) { storeSetting(&AppModel::dockPinned_, value); }
void AppModel::setDockScreen(std::optional<int64_t> value) { storeSetting(&AppModel::dockScreen_, value); }
void AppModel::setLastOpenDockMode(DockMode value) { storeSetting(&AppModel::lastOpenDockMode_, value); }
void AppModel::setCollapsedGroups(std::set<std::string> value) {
    storeSetting(&AppModel::collapsedGroups_, std::move(value));
}

void AppModel::codexChoiceChanged() {
    announceCodexEnabled();
    shareCodexChoice();
    if (!codexEnabled() && (section_ == AppSection::codexSessions || section_ == AppSection::codexUsage))
        setSection(AppSection::activity);
    refreshActivity(true);
}

void AppModel::shareCodexChoice() {
    bool enabled = codexEnabled();
    monitor_->setCodexEnabled(enabled);
    if (storage_) storage_->setCodexEnabled(enabled);
}

void AppModel::dockChanged() {
    if (onDockChange) onDockChange();
}
