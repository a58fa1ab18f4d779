#pragma once
// The Projects tab: token use per session for a chosen period, in the groups the model formed,
// with one gauge scale for the whole tab and groups the user folded away.

#include "Model/UsageSource.h"
#include "Usage/ConnectorState.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ProjectsPeriod {

enum class Period { today, yesterday, week, fourteenDays };

// The picker's labels; yesterday's by the day's name ("Sunday").
QStringList titles(Instant now, const QTimeZone& zone, const QLocale& locale);
// A session's tokens in the period.
int64_t value(const PlanMath::SessionUsage& row, Period period);
int64_t groupTotal(const PlanMath::UsageGroup& group, Period period);
// The groups shown: all of them for the week and 14 days; for one day only the sessions with
// use that day, most first, and only the groups left with any.
std::vector<PlanMath::UsageGroup> shown(const std::vector<PlanMath::UsageGroup>& groups, Period period);

} // namespace ProjectsPeriod

struct UsageProjectRowViewModel {
    QString id; // the session's key
    QString title;
    QString detail; // "app · archived"
    double fraction = 0;
    QString value;
    QString today; // "today 12k" for the longer periods
    bool operator==(const UsageProjectRowViewModel&) const = default;
};

struct ProjectGroupViewModel {
    QString name;
    QString total;
    bool folded = false;
    QString toggle;                             // "Hide", "Show"
    std::vector<UsageProjectRowViewModel> rows; // none while folded
    bool operator==(const ProjectGroupViewModel&) const = default;
};

struct ProjectsTabViewModel {
    QString note;
    QStringList periods;
    int period = 0;
    std::optional<QString> dayNote;
    std::optional<QString> emptyNote;
    std::vector<ProjectGroupViewModel> groups;

    struct Inputs {
        const UsageSource* source = nullptr;
        ProjectsPeriod::Period period = ProjectsPeriod::Period::today;
        std::set<std::string> collapsedGroups;
        bool desktopAppPresent = false;
        const std::optional<ConnectorState>* connector = nullptr;
    };
    static ProjectsTabViewModel build(const Inputs& in, Instant now,
                                      const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                      const QLocale& locale = QLocale());
    bool operator==(const ProjectsTabViewModel&) const = default;
};
