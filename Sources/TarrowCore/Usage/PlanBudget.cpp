/*
 * Works out the budget week from the weekly window, the kept readings and the token counts.
 * dailyUsage settles each started day's percent, measured or estimated, and passes the days to
 * budgets, which shares what is left of the limit among the working days. allowanceLevels adds
 * those budgets up to a ceiling per day, allowanceSteps turns the ceilings into a step line, and
 * allowanceAt reads that line at an instant. Readings are matched to a weekly window by their
 * reset rounded to the minute, so small differences in the reported reset do not split a week.
 */
#include "Usage/PlanBudget.h"

#include "Usage/PlanReadings.h"

#include <algorithm>
#include <cmath>

namespace PlanMath {

namespace {

// A fixed length of time, so budget days begin at the reset's time of day and not at local
// midnight.
constexpr double week = 7 * day;

// The lower bound keeps the divisions by working days away from zero; the upper one keeps day
// indexes inside the seven-element vectors.
int clampedWorkDays(int64_t workDays) { return static_cast<int>(std::clamp<int64_t>(workDays, 1, 7)); }

// The highest index (−1 for none) and the weekly percent used before day i.
int lastIndex(const std::vector<DayUsage>& days) {
    int last = -1;
    for (const DayUsage& day : days) last = std::max(last, day.index);
    return last;
}
double usedBefore(const std::vector<DayUsage>& days, int i) {
    double sum = 0;
    for (const DayUsage& day : days)
        if (day.index < i) sum += day.pct;
    return sum;
}

// The result points into the caller's plan and must not outlive it.
const PlanWindow* weeklyWithReset(const std::optional<Plan>& plan) {
    const PlanWindow* window = plan ? plan->week() : nullptr;
    return window != nullptr && window->resetsAt ? window : nullptr;
}

} // namespace

std::optional<Instant> weekStart(const std::optional<Plan>& plan) {
    const PlanWindow* window = weeklyWithReset(plan);
    if (window == nullptr) return std::nullopt;
    return *window->resetsAt - week;
}

double dailyBudget(const UsageSettings& settings) { return 100.0 / clampedWorkDays(settings.workDays); }

std::vector<double> budgets(const std::vector<DayUsage>& days, int64_t workDays) {
    const int w = clampedWorkDays(workDays);
    const int last = lastIndex(days), n = last + 1;
    std::vector<double> out(7, 0.0);
    // Each day so far gets what was left at its start, divided by the working days from it on:
    // with five working days and 36 used on day 0, day 1 gets 64 / 4 = 16. Days past the working
    // days keep 0.
    for (int i = 0; i < std::min(n, 7); ++i)
        if (i < w) out[i] = std::max(0.0, 100 - usedBefore(days, i)) / (w - i);
    // Coming days share what remains after the last day's full budget or the actual use, whichever
    // is more. With five working days and only day 0 known, 8 used still reserves its 20, leaving
    // 80 / 4 = 20 a day; 36 used leaves 64 / 4 = 16.
    if (n < w) {
        const double planned = last >= 0 ? usedBefore(days, last) + out[last] : 0;
        const double most = std::max(planned, usedBefore(days, n));
        for (int j = n; j < w; ++j) out[j] = std::max(0.0, 100 - most) / (w - n);
    }
    return out;
}

std::vector<double> allowanceLevels(const std::vector<DayUsage>& days, int64_t workDays) {
    const std::vector<double> b = budgets(days, workDays);
    const int last = lastIndex(days), n = last + 1;
    std::vector<double> levels(7, 0.0);
    for (int i = 0; i < 7; ++i) {
        // Known days add their budget to the use before them. The first coming day starts from the
        // larger of the last ceiling and the actual use, as budgets does, and later ones build on
        // the day before. With 36 used on day 0 of five, the levels are 20, 52, 68, 84, 100, 100,
        // 100. Without known days, day 0 takes the middle branch, so levels[i - 1] is not read at
        // index -1.
        if (i <= last) levels[i] = std::min(usedBefore(days, i) + b[i], 100.0);
        else if (i == n)
            levels[i] = std::min(std::max(last >= 0 ? levels[last] : 0.0, usedBefore(days, n)) + b[i], 100.0);
        else levels[i] = std::min(levels[i - 1] + b[i], 100.0);
    }
    return levels;
}

StepLine allowanceSteps(Instant start, const std::vector<double>& levels) {
    StepLine line;
    double current = 0;
    for (size_t i = 0; i < 7; ++i) {
        const Instant d = start + static_cast<double>(i) * day;
        line.emplace_back(d, current);
        // A day after the working days has no budget, so its level can lie below the previous one;
        // the maximum keeps the line from falling. Missing levels leave it flat.
        if (i < levels.size()) current = std::max(current, levels[i]);
        line.emplace_back(d, current);
    }
    line.emplace_back(start + week, current);
    return line;
}

StepLine allowanceSteps(Instant start, const UsageSettings& settings) {
    const int w = clampedWorkDays(settings.workDays);
    StepLine line;
    double current = 0;
    for (int i = 0; i < 7; ++i) {
        const Instant d = start + i * day;
        line.emplace_back(d, current);
        // Five working days give 20, 40, 60, 80, 100 and then a flat line; the cap also absorbs
        // rounding in the repeated sum.
        if (i < w) current = std::min(current + 100.0 / w, 100.0);
        line.emplace_back(d, current);
    }
    line.emplace_back(start + week, current);
    return line;
}

double allowanceAt(const StepLine& line, Instant instant) {
    // Searching from the end makes the second of two points at one instant win, which is the value
    // after the step. The line must be in time order.
    for (auto point = line.rbegin(); point != line.rend(); ++point)
        if (point->first <= instant) return point->second;
    return 0;
}

std::optional<Today> today(const std::vector<DayUsage>& days, const UsageSettings&) {
    // A budget of 0, as on a day off, reports 0 percent of budget instead of dividing by it.
    for (const DayUsage& day : days)
        if (day.isToday) return Today{day.pct, day.budget > 0 ? day.pct / day.budget * 100 : 0, day.isEstimate};
    return std::nullopt;
}

std::optional<OtherUse> otherUse(const std::vector<PlanReading>& history, const std::optional<Plan>& plan,
                                 const std::set<int64_t>& activeSlots, int64_t slot) {
    const PlanWindow* window = weeklyWithReset(plan);
    if (window == nullptr || slot <= 0) return std::nullopt;
    const double key = stableReset(window->resetsAt)->seconds;
    std::vector<PlanReading> readings;
    for (const PlanReading& reading : history)
        if (stableReset(reading.weeklyReset)->seconds == key) readings.push_back(reading);
    // The loop below compares neighbours, so the readings must be in time order whatever order the
    // history has.
    std::stable_sort(readings.begin(), readings.end(), [](const auto& a, const auto& b) { return a.at < b.at; });

    // A reading's slot; none for a time no 64-bit count of seconds holds (a damaged entry).
    auto slotOf = [slot](Instant t) -> std::optional<int64_t> {
        // The limit lies just under the largest 64-bit integer, which keeps the cast below
        // defined.
        if (!std::isfinite(t.seconds) || std::abs(t.seconds) >= 9.2e18) return std::nullopt;
        int64_t seconds = static_cast<int64_t>(t.seconds);
        return seconds / slot * slot;
    };
    double other = 0;
    for (size_t i = 1; i < readings.size(); ++i) {
        const PlanReading& p = readings[i - 1];
        const PlanReading& c = readings[i];
        // Written as a negation so that a percent that is not a number is skipped along with falls
        // and repeats.
        if (!(c.weeklyPercent > p.weeklyPercent)) continue;
        auto s0 = slotOf(p.at), s1 = slotOf(c.at);
        if (!s0 || !s1) continue;
        // Whether any slot from s0 to s1 was active: a range of the ordered set, so a reading
        // dated far ahead costs no more than the active slots there are.
        bool busy = false;
        // Both end slots count, and only active slots on the same grid as s0 match.
        for (auto it = activeSlots.lower_bound(*s0); it != activeSlots.end() && *it <= *s1 && !busy; ++it)
            busy = (*it - *s0) % slot == 0;
        // A rise counts in full or not at all: 10 to 14 while idle and 14 to 20 while active give
        // 4.
        if (!busy) other += c.weeklyPercent - p.weeklyPercent;
    }
    // The plan and the last reading may differ in age, so the higher percent is used. Rises after
    // a drop can add up to more than that, hence the cap on the other use.
    const double used = std::max(window->percentUsed, readings.empty() ? 0.0 : readings.back().weeklyPercent);
    return OtherUse{used, std::min(used, other)};
}

std::optional<double> weekAt(const std::vector<PlanReading>& readings, Instant resetsAt, Instant t,
                             Instant periodStart) {
    if (t <= periodStart) return 0.0;
    const double key = stableReset(resetsAt)->seconds;
    const PlanReading* latest = nullptr;
    for (const PlanReading& reading : readings)
        if (stableReset(reading.weeklyReset)->seconds == key && reading.at <= t &&
            (latest == nullptr || reading.at > latest->at))
            latest = &reading;
    if (latest == nullptr) return std::nullopt;
    return latest->weeklyPercent;
}

std::vector<DayUsage> dailyUsage(const std::optional<Aggregate>& agg, const std::vector<PlanReading>& history,
                                 const std::optional<Plan>& plan, Instant now, const UsageSettings& settings) {
    const PlanWindow* window = weeklyWithReset(plan);
    if (!agg || window == nullptr) return {};
    const Instant resetsAt = *window->resetsAt;
    const Instant ws = resetsAt - week;
    const double key = stableReset(resetsAt)->seconds;
    const int w = clampedWorkDays(settings.workDays);

    auto tokensOf = [&](Instant start) -> int64_t {
        // Bucket starts are matched within a minute, not exactly; a day without a bucket counts as
        // 0 tokens.
        for (const TimeBucket& entry : agg->weekDays)
            if (std::abs(entry.t - start) < 60) return entry.tokens.total();
        return 0;
    };
    std::vector<int> handled;
    for (int i = 0; i < 7; ++i)
        if (ws + i * day <= now) handled.push_back(i);
    int64_t allTokens = 0;
    for (int i : handled) allTokens = addTokens(allTokens, tokensOf(ws + i * day));

    std::vector<DayUsage> out;
    for (int i : handled) {
        const Instant s = ws + i * day;
        const Instant end = now < s + day ? now : s + day;
        std::optional<double> a = i == 0 ? std::optional<double>(0.0) : weekAt(history, resetsAt, s, ws);
        std::optional<double> b = weekAt(history, resetsAt, end, ws);
        // The day in progress ends at now and needs no further proof. A finished day needs a
        // reading of this window taken no earlier than 900 seconds before its end; otherwise late
        // use could be missed and the day is estimated.
        bool fresh = end >= now;
        for (const PlanReading& reading : history)
            if (!fresh && stableReset(reading.weeklyReset)->seconds == key && reading.at >= end - 900) fresh = true;
        const bool measured = a && b && fresh;
        const int64_t tokens = tokensOf(s);
        DayUsage record;
        record.index = i;
        record.t = s;
        if (measured) {
            // The day in progress ends at the plan's own percent: 30 at its start and 42 in the
            // plan give 12.
            const double until = now < s + day ? window->percentUsed : *b;
            const double pct = until - *a;
            record.pct = pct > 0 ? pct : 0; // also for a difference that is not a number
        } else {
            // The day's share of the tokens so far, applied to the weekly percent: 200 of 1000
            // tokens at 50 percent used give 10.
            record.pct =
                allTokens > 0 ? static_cast<double>(tokens) * window->percentUsed / static_cast<double>(allTokens) : 0;
        }
        record.isEstimate = !measured;
        record.isToday = s <= now && now < s + day;
        record.isWorkDay = i < w;
        record.tokens = tokens;
        out.push_back(record);
    }
    // Budgets depend on the use of the days before, so they are filled in only once every record
    // has its percent.
    const std::vector<double> b = budgets(out, settings.workDays);
    for (DayUsage& record : out) record.budget = b[record.index];
    return out;
}

} // namespace PlanMath
