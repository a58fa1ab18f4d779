/*
 * Gathers plan-limit readings from the dashboard's files and from the current plan and keeps them
 * as one bounded history. snapshots turns a JSON array into readings, dashboardHistory collects
 * them across files, and merge sorts, filters and thins several lists into one. pushSnapshot then
 * adds the plan's present state to such a list. Thinning, the size cap and the repeat check all
 * rely on time order, oldest first.
 */
#include "Usage/PlanReadings.h"

#include "Claude/Transcript.h"
#include "Platform/Files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace PlanMath {

namespace {

constexpr double keepWindow = 9 * day;
constexpr double repeatInterval = 900;
constexpr double duplicateGap = 1;
constexpr double thinningSlot = 300;
constexpr double millisecondsAbove = 1e11;

double minuteKey(Instant instant) { return stableReset(instant)->seconds; }

void keepNewest(std::vector<PlanReading>& readings) {
    // Cuts from the front, so only a list sorted oldest first loses its oldest readings.
    if (readings.size() > maxReadings) readings.erase(readings.begin(), readings.end() - maxReadings);
}

} // namespace

std::optional<Instant> parseDate(const nlohmann::json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number()) {
        double n = value->get<double>();
        // The size of the number decides its unit: 1700000000000 is taken as milliseconds,
        // 1700000000 as seconds.
        return n > millisecondsAbove ? Instant::fromMilliseconds(n) : Instant{n};
    }
    return Transcript::date(*value);
}

std::optional<Instant> stableReset(std::optional<Instant> instant) {
    if (!instant) return std::nullopt;
    // Rounding to whole minutes lets resets be compared exactly: 119.6 and 120.3 seconds both
    // become 120.
    return Instant{std::round(instant->seconds / 60) * 60};
}

std::vector<PlanReading> snapshots(const nlohmann::json* value) {
    std::vector<PlanReading> out;
    if (value == nullptr || !value->is_array()) return out;
    // One element that is not an object discards the whole list, while an object lacking a usable
    // "t", "w" or "wr" is skipped alone below.
    if (!std::all_of(value->begin(), value->end(), [](const auto& item) { return item.is_object(); })) return out;
    for (const auto& item : *value) {
        auto t = item.find("t");
        auto w = item.find("w");
        if (t == item.end() || !t->is_number() || w == item.end() || !w->is_number()) continue;
        auto wrValue = item.find("wr");
        auto wr = stableReset(parseDate(wrValue == item.end() ? nullptr : &*wrValue));
        if (!wr) continue;
        auto f = item.find("f");
        // "t" is read as milliseconds whatever its size, unlike "wr", which goes through
        // parseDate.
        out.push_back(PlanReading{Instant::fromMilliseconds(t->get<double>()), w->get<double>(), *wr,
                                  f != item.end() && f->is_number() ? f->get<double>() : 0});
    }
    return out;
}

std::vector<PlanReading> dashboardHistory(const ClaudePaths& paths) {
    std::vector<PlanReading> out;
    const std::string folder = paths.configDir + "/plugins/store";
    for (const std::string& name : Files::list(folder)) {
        if (!name.starts_with("quenby-usage-dashboard") || !name.ends_with(".json")) continue;
        auto text = Files::read(folder + "/" + name);
        if (!text) continue;
        // An unparsable file gives a discarded value, not an exception, and is passed over like
        // one whose top level is not an object.
        auto top = nlohmann::json::parse(*text, nullptr, false);
        if (!top.is_object()) continue;
        auto history = top.find("history");
        auto readings = snapshots(history == top.end() ? nullptr : &*history);
        out.insert(out.end(), readings.begin(), readings.end());
    }
    return out;
}

std::vector<PlanReading> merge(const std::vector<std::vector<PlanReading>>& lists, Instant now) {
    std::vector<PlanReading> all;
    // Nine days reach past a full budget week. A reading dated after now has a negative age and is
    // kept.
    for (const auto& list : lists)
        for (const PlanReading& reading : list)
            if (now - reading.at < keepWindow) all.push_back(reading);
    // The stable sort keeps list order at equal times, so of two readings at one instant the one
    // from the earlier list survives the gap check.
    std::stable_sort(all.begin(), all.end(), [](const PlanReading& a, const PlanReading& b) { return a.at < b.at; });

    std::vector<PlanReading> out;
    std::map<double, double> highest; // rounded weekly reset → highest weekly percent so far
    for (const PlanReading& reading : all) {
        // Percents are compared only within one weekly window: 40, 45, 43 loses the 43, but a low
        // value after a reset starts its own entry.
        auto [found, added] = highest.try_emplace(minuteKey(reading.weeklyReset), reading.weeklyPercent);
        if (!added) {
            if (found->second > reading.weeklyPercent) continue; // a drop within one weekly window
            found->second = reading.weeklyPercent;
        }
        if (!out.empty() && std::abs(reading.at - out.back().at) < duplicateGap) continue;
        out.push_back(reading);
    }
    // Thinning comes first so that the cap counts only readings that remain.
    out = thinned(out, now, thinningSlot);
    keepNewest(out);
    return out;
}

std::vector<PlanReading> thinned(const std::vector<PlanReading>& readings, Instant now, double slot) {
    std::vector<PlanReading> out;
    // Within a slot the last reading wins, provided both are over a day old. With a slot of 300,
    // times 610 and 890 merge into 890, while 900 opens the next slot.
    for (const PlanReading& reading : readings) {
        if (!out.empty() && now - reading.at > day && now - out.back().at > day &&
            std::floor(reading.at.seconds / slot) == std::floor(out.back().at.seconds / slot))
            out.back() = reading;
        else out.push_back(reading);
    }
    return out;
}

std::vector<PlanReading> pushSnapshot(const std::vector<PlanReading>& history, const std::optional<Plan>& plan,
                                      Instant now) {
    const PlanWindow* week = plan ? plan->week() : nullptr;
    // Without a weekly reset there is nothing to record, and the history comes back as it was, old
    // entries included.
    if (week == nullptr || !week->resetsAt) return history;
    const double w = week->percentUsed;
    const Instant wr = *stableReset(week->resetsAt);
    const PlanWindow* fiveHour = plan->fiveHour();
    const double f = fiveHour ? fiveHour->percentUsed : 0;

    std::vector<PlanReading> out;
    for (const PlanReading& reading : history)
        if (now - reading.at < keepWindow) out.push_back(reading);
    // An unchanged reading is stored again once 900 seconds have passed, the same span within
    // which dailyUsage wants a reading before a day's end.
    const bool unchanged = !history.empty() && history.back().weeklyPercent == w &&
                           minuteKey(history.back().weeklyReset) == wr.seconds && history.back().fiveHourPercent == f &&
                           now - history.back().at < repeatInterval;
    if (!unchanged) out.push_back(PlanReading{now, w, wr, f});
    keepNewest(out);
    return out;
}

} // namespace PlanMath
