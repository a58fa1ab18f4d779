#pragma once
// What one usage screen shows for one assistant: its token summary, plan reading and reading
// history, the budget week with today's share, and its token use per session in groups.

#include "Activity/ActivityModel.h"
#include "Usage/Plan.h"
#include "Usage/PlanBudget.h"
#include "Usage/PlanReading.h"
#include "Usage/UsageGroups.h"
#include "Usage/UsageSummary.h"

#include <optional>
#include <vector>

struct UsageSource {
    Assistant assistant = Assistant::claude;
    std::optional<Aggregate> agg;
    std::optional<Plan> plan;
    std::vector<PlanReading> snapshots;
    std::vector<PlanMath::DayUsage> days;
    std::optional<PlanMath::Today> today;
    std::vector<PlanMath::UsageGroup> groups;
};
