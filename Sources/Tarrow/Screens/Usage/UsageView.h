#pragma once
// The Usage screen of one assistant: its header with the tab picker, the banners about the
// plan-limit readings, and the chosen tab below, all on one scrolling page. The Projects tab's
// period is the screen's own state, told through `onStateChanged`.

#include "Screens/Usage/UsageViewModel.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class ModelsTabView;
class ProjectsTabView;
class QVBoxLayout;
class SectionHeader;
class SegmentedPicker;
class TokensTabView;
class UsageOverviewView;

class UsageView : public QWidget {
public:
    struct Actions {
        std::function<void(UsageTab)> chooseTab;
        std::function<void()> setUp;
        std::function<void()> hideDesktopOnlyNote;
        std::function<void(const std::string& group)> toggleGroup;
    };
    UsageView(Assistant assistant, Actions actions, QWidget* parent = nullptr);
    // Shows the frame and the chosen tab, and hands that tab's view its figures.
    void apply(const UsageViewModel& vm);
    const UsageViewModel& model() const { return vm_; }
    ProjectsPeriod::Period period() const;
    std::function<void()> onStateChanged;

    UsageOverviewView* overview() const { return overview_; }
    TokensTabView* tokens() const { return tokens_; }
    ProjectsTabView* projects() const { return projects_; }
    ModelsTabView* models() const { return models_; }
    SegmentedPicker* tabPicker() const { return picker_; }

private:
    Actions actions_;
    SectionHeader* header_;
    SegmentedPicker* picker_;
    QWidget* banners_;
    QVBoxLayout* bannerColumn_;
    UsageOverviewView* overview_;
    TokensTabView* tokens_;
    ProjectsTabView* projects_;
    ModelsTabView* models_;
    UsageViewModel vm_;
    std::optional<std::vector<UsageBannerViewModel>> shownBanners_;
};
