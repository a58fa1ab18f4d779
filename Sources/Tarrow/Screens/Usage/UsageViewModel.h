#pragma once
// The Usage screen's frame for one assistant: its title and the subtitle that says where the
// figures come from, the banners about the plan-limit readings, and the four tabs.

#include "Kit/Theme.h"
#include "Model/ModelTypes.h"
#include "Model/UsageSource.h"
#include "Usage/ConnectorState.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

struct UsageBannerViewModel {
    enum class Action { none, setUp, hide };

    Theme::Paint color = Theme::Token::accent;
    QString title;
    QString detail;
    bool info = false; // the information symbol, not the warning triangle
    Action action = Action::none;
    bool operator==(const UsageBannerViewModel&) const = default;
};

struct UsageViewModel {
    static const QStringList tabTitles; // "Overview", "Tokens", "Projects", "Models"

    QString title;
    QString subtitle;
    bool beta = false;
    std::vector<UsageBannerViewModel> banners; // the reading warning, then the desktop-app note
    int tab = 0;

    struct Inputs {
        Assistant assistant = Assistant::claude;
        const UsageSource* source = nullptr;
        UsageTab tab = UsageTab::overview;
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
    };
    static UsageViewModel build(const Inputs& in, Instant now);
    bool operator==(const UsageViewModel&) const = default;
};

namespace UsageBanners {

std::optional<UsageBannerViewModel> connectorWarning(const UsageViewModel::Inputs& in, Instant now);
std::optional<UsageBannerViewModel> desktopOnlyNote(const UsageViewModel::Inputs& in);
std::optional<UsageBannerViewModel> codex(const UsageViewModel::Inputs& in, Instant now);

} // namespace UsageBanners
