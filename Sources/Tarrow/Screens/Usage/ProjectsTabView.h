#pragma once
// The Projects tab: the note on how sessions are grouped, the period picker, and each group's
// sessions with a gauge on one scale; a group folds away with its link.

#include "Screens/Usage/ProjectsTabViewModel.h"

#include <QWidget>

#include <functional>

class EmptyState;
class EmptyNote;
class QHBoxLayout;
class QLabel;
class SegmentedPicker;
class UsageLines;

class ProjectsTabView : public QWidget {
public:
    struct Actions {
        std::function<void(ProjectsPeriod::Period)> choosePeriod;
        std::function<void(const std::string& group)> toggleGroup;
    };
    explicit ProjectsTabView(Actions actions, QWidget* parent = nullptr);
    void apply(const ProjectsTabViewModel& vm);
    const ProjectsTabViewModel& model() const { return vm_; }
    // The period shown; the tab's own state, not saved.
    ProjectsPeriod::Period period() const { return period_; }
    UsageLines* lines() const { return lines_; }
    SegmentedPicker* picker() const { return picker_; }

private:
    void setPeriods(const QStringList& titles);

    Actions actions_;
    ProjectsPeriod::Period period_ = ProjectsPeriod::Period::today;
    QHBoxLayout* header_;
    QLabel* note_;
    SegmentedPicker* picker_ = nullptr;
    QLabel* dayNote_;
    EmptyState* empty_;
    UsageLines* lines_;
    ProjectsTabViewModel vm_;
};
