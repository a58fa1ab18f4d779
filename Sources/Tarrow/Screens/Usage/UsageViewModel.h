#pragma once
// The Usage screen of one assistant: the subtitle that says where the figures come from, the
// banners about the plan-limit readings, the four tabs, and the figures of the tab in view (the
// others are not built). The title and Codex's BETA tag depend on the assistant alone: the view
// writes them once.

#include "Model/ModelTypes.h"
#include "Model/UsageSource.h"
#include "Screens/Usage/ModelsTabViewModel.h"
#include "Screens/Usage/ProjectsTabViewModel.h"
#include "Screens/Usage/TokensTabViewModel.h"
#include "Screens/Usage/UsageBannerViewModel.h"
#include "Screens/Usage/UsageOverviewViewModel.h"
#include "Usage/ConnectorState.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

// The Overview tab's figures and its hourly chart.
struct UsageOverviewTabViewModel {
    UsageOverviewViewModel overview;
    StackedBarsViewModel hourly;
    bool operator==(const UsageOverviewTabViewModel&) const = default;
};

struct UsageViewModel {
    static const QStringList tabTitles; // "Overview", "Tokens", "Projects", "Models"

    QString subtitle;
    std::vector<UsageBannerViewModel> banners; // the reading warning, then the desktop-app note
    int tab = 0;
    // The tab in view, in the order of `tabTitles`.
    std::variant<UsageOverviewTabViewModel, TokensTabViewModel, ProjectsTabViewModel, ModelsTabViewModel> shown;

    struct Inputs {
        Assistant assistant = Assistant::claude;
        UsageSource source;
        UsageTab tab = UsageTab::overview;
        // The Projects tab's period: the view's own state, not saved.
        ProjectsPeriod::Period period = ProjectsPeriod::Period::today;
        UsageSettings settings;
        std::set<std::string> collapsedGroups;
        std::string planSourceNote;
        std::string codexPlanNote;
        // Claude's banner.
        bool connectorInstalled = false;
        std::optional<Plan> plan;
        std::optional<ConnectorState> connector;
        bool desktopAppPresent = false;
        bool hideDesktopOnlyNote = false;
        // Codex's banner.
        bool codexRecognised = true;
        std::optional<Plan> codexPlan;
        // The days and hours of the charts and tables.
        QTimeZone zone = QTimeZone::systemTimeZone();
        QLocale locale;
    };
    static UsageViewModel build(const Inputs& in, Instant now);
    bool operator==(const UsageViewModel&) const = default;
};

namespace UsageBanners {

std::optional<UsageBannerViewModel> connectorWarning(const UsageViewModel::Inputs& in, Instant now);
std::optional<UsageBannerViewModel> desktopOnlyNote(const UsageViewModel::Inputs& in);
std::optional<UsageBannerViewModel> codex(const UsageViewModel::Inputs& in, Instant now);

} // namespace UsageBanners
