/*
 * Turns a plan's usage figures into notifications that are not repeated within a limit period. The
 * limits are first gathered as candidates, and each is then graded against the user's settings and
 * given a key made of limit, level and period. The caller owns the set of sent keys: `due` both
 * reads and extends it, and `kept` trims it to a bounded list worth storing.
 */
#include "Model/LimitAlerts.h"

#include "Support/Text.h"
#include "Usage/UsageText.h"

#include <algorithm>
#include <cmath>

namespace LimitAlerts {

namespace {

// The whole part, cut toward zero; a value out of the 64-bit range counts as 0.
int64_t truncated(double value) {
    // Written as a negated "less than" so that NaN, which fails every comparison, also gives 0;
    // casting NaN or an out-of-range value to an integer is undefined.
    if (!(std::abs(value) < 9.2e18)) return 0;
    return static_cast<int64_t>(value);
}

std::optional<double> percentOf(const PlanWindow* window) {
    if (window == nullptr) return std::nullopt;
    return window->percentUsed;
}

std::optional<Instant> resetOf(const PlanWindow* window) {
    if (window == nullptr) return std::nullopt;
    return window->resetsAt;
}

std::string body(UsageSettings::Level level, const UsageSettings& settings) {
    if (level == UsageSettings::Level::red) return "You’re close to the limit.";
    return "Past your amber level of " + std::to_string(truncated(settings.amber)) + "%.";
}

// The key's period: the number after its last ":"; 0 when there is none.
int64_t periodOf(const std::string& key) {
    // Searches from the end because an id may hold a colon itself: "model:Opus:red:1700000000"
    // gives 1700000000.
    auto colon = key.rfind(':');
    if (colon == std::string::npos) return 0;
    return Text::parseWhole<int64_t>(std::string_view(key).substr(colon + 1)).value_or(0);
}

} // namespace

std::vector<Candidate> candidates(const Plan& plan, const std::vector<PlanMath::DayUsage>& days,
                                  const UsageSettings& settings) {
    std::vector<Candidate> out;
    out.push_back({"five", "Current session", percentOf(plan.fiveHour()), resetOf(plan.fiveHour())});
    out.push_back({"week", "This week", percentOf(plan.week()), resetOf(plan.week())});
    auto today = std::find_if(days.begin(), days.end(), [](const PlanMath::DayUsage& day) { return day.isToday; });
    // Both checks are needed: the budget supplies the percentage, while `today` must point at a
    // real day before its start is read.
    if (auto budget = PlanMath::today(days, settings); budget && today != days.end())
        out.push_back({"day", "Today’s budget", budget->pctOfBudget, today->t});
    for (const PlanWindow& window : plan.modelWindows())
        out.push_back(
            {window.kind, window.modelName().value_or("") + " this week", window.percentUsed, window.resetsAt});
    return out;
}

std::string key(const Candidate& candidate, const std::string& level) {
    int64_t period = candidate.period ? truncated(candidate.period->seconds) : 0;
    return candidate.id + ":" + level + ":" + std::to_string(period);
}

std::vector<Alert> due(const std::vector<Candidate>& candidates, const UsageSettings& settings,
                       std::set<std::string>& sent) {
    std::vector<Alert> out;
    for (const Candidate& candidate : candidates) {
        auto level = settings.level(candidate.percent);
        if (level == UsageSettings::Level::ok) continue;
        std::string alertKey = key(candidate, level == UsageSettings::Level::red ? "red" : "amber");
        // The insert is test and record in one step: it fails when the key is already there. Amber
        // and red have separate keys, so a limit climbing from amber to red within one period is
        // announced at both levels.
        if (!sent.insert(alertKey).second) continue;
        out.push_back(
            {alertKey, candidate.title + ": " + PlanMath::pct(candidate.percent) + " used", body(level, settings)});
    }
    return out;
}

std::vector<std::string> kept(const std::set<std::string>& sent, const std::vector<Candidate>& candidates) {
    std::set<std::string> current;
    // Both levels are added for each limit, whatever its level is now, since either may have been
    // announced earlier in the period.
    for (const Candidate& candidate : candidates)
        for (const char* level : {"amber", "red"}) current.insert(key(candidate, level));
    std::vector<std::string> keys(sent.begin(), sent.end());
    std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
        bool aCurrent = current.count(a) > 0, bCurrent = current.count(b) > 0;
        if (aCurrent != bCurrent) return aCurrent;
        return periodOf(a) > periodOf(b);
    });
    // The sort put the least useful keys last, so cutting the tail drops the oldest periods first.
    if (keys.size() > keptKeys) keys.resize(keptKeys);
    return keys;
}

} // namespace LimitAlerts
