#include "Usage/UsageSummary.h"

#include "Usage/UsageScanner.h"

#include <algorithm>
#include <cmath>

namespace UsageSummary {

namespace {

constexpr double hour = 3600, day = 86400, week = 7 * day, slot = UsageKey::slotSeconds;

int64_t tokenTotal(const TokenCounts& counts) {
    return addTokens(addTokens(counts[0], counts[1]), addTokens(counts[2], counts[3]));
}

std::vector<RankedRow> ranked(std::unordered_map<std::string, RankedRow>& rows) {
    std::vector<RankedRow> out;
    out.reserve(rows.size());
    for (auto& [name, row] : rows) out.push_back(std::move(row));
    std::sort(out.begin(), out.end(), [](const RankedRow& a, const RankedRow& b) {
        if (a.week.total() != b.week.total()) return a.week.total() > b.week.total();
        if (a.fourteenDays.total() != b.fourteenDays.total()) return a.fourteenDays.total() > b.fourteenDays.total();
        return a.name < b.name;
    });
    return out;
}

} // namespace

Aggregate summarize(const Buckets& buckets, const std::map<std::string, std::string>& names, int64_t skippedFiles,
                    bool reading, Instant now, std::optional<Instant> weekSince, std::optional<Instant> sessionSince,
                    const LocalCalendar& calendar) {
    const Instant dayStart = calendar.startOfDay(now);
    const Instant hourlyStart = calendar.startOfHour(now) - 23 * hour;
    const Instant weekStart = weekSince.value_or(dayStart - 6 * day);
    const Instant lastWeekStart = weekStart - week;
    const Instant todayStart =
        weekSince ? *weekSince + day * std::floor(std::max(0.0, now - *weekSince) / day) : dayStart;
    const Instant yesterdayStart = todayStart - day;
    const Instant sessionStart = sessionSince.value_or(now - 5 * hour);
    const Instant lastHourStart = now - hour;

    Aggregate out;
    out.generatedAt = now;
    out.todayStart = todayStart;
    out.weekStart = weekStart;
    out.sessionStart = sessionStart;
    for (int i = 0; i < 24; ++i) out.hourly.push_back(TimeBucket{hourlyStart + i * hour, {}, {}});
    for (int i = 0; i < 14; ++i) out.daily.push_back(TimeBucket{calendar.addingDays(dayStart, i - 13), {}, {}});
    for (int i = 0; i < 7; ++i) out.weekDays.push_back(TimeBucket{weekStart + i * day, {}, {}});
    out.skippedFiles = skippedFiles;
    out.isScanning = reading;
    const Instant firstDay = out.daily.front().t;

    // The slots of one session, folder, model and entry point share their rows and model
    // entries: they are looked up once per such series, not once per slot.
    struct SeriesHash {
        size_t operator()(const UsageKey* key) const {
            size_t seed = 0;
            for (const std::string* part : {&key->sid, &key->cwd, &key->model, &key->entry})
                seed ^= std::hash<std::string>{}(*part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
            return seed;
        }
    };
    struct SeriesEqual {
        bool operator()(const UsageKey* a, const UsageKey* b) const {
            return a->sid == b->sid && a->cwd == b->cwd && a->model == b->model && a->entry == b->entry;
        }
    };
    std::unordered_map<const UsageKey*, std::vector<std::pair<Instant, const TokenCounts*>>, SeriesHash, SeriesEqual>
        series;
    for (const auto& [key, counts] : buckets) {
        const Instant s{static_cast<double>(key.t)};
        if (s >= lastWeekStart && s < weekStart) out.lastWeek.add(counts);
        if (s >= firstDay) series[&key].emplace_back(s, &counts);
    }

    // Weekday and hour depend only on the quarter hour a slot starts in (every zone's offset
    // and change falls on a quarter hour), so each is asked of the calendar once.
    std::unordered_map<int64_t, std::pair<int, int>> cells;
    std::unordered_map<std::string, RankedRow> projects, models, entrypoints, sessions;

    for (auto& [key, slots] : series) {
        std::string project = key->cwd.empty() ? "unknown" : "";
        if (project.empty()) {
            auto found = names.find(key->cwd);
            project = found != names.end() ? found->second : UsageScanner::projectName(key->cwd, std::nullopt);
        }
        // The series' four rows, each with its model's entries.
        struct Row {
            RankedRow* row;
            TokenBucket* modelTokens;
            int64_t* byModel = nullptr; // made on the first slot of the week window
        };
        auto rowOf = [&](std::unordered_map<std::string, RankedRow>& rows, const std::string& name, bool isSession) {
            auto [found, isNew] = rows.try_emplace(name);
            RankedRow& row = found->second;
            if (isNew) {
                row.name = name;
                if (isSession) row.project = project;
            }
            return Row{&row, &row.modelTokens[key->model]};
        };
        Row rows[] = {rowOf(projects, project, false), rowOf(models, key->model, false),
                      rowOf(entrypoints, key->entry, false), rowOf(sessions, key->sid, true)};
        std::array<int64_t*, 24> hourlyModel{};
        std::array<int64_t*, 14> dailyModel{};
        std::array<int64_t*, 7> weekModel{};
        auto addModel = [&](int64_t*& cached, TimeBucket& entry, int64_t total) {
            if (cached == nullptr) cached = &entry.byModel[key->model];
            *cached = addTokens(*cached, total);
        };

        for (const auto& [s, countsOf] : slots) {
            const TokenCounts& counts = *countsOf;
            const int64_t total = tokenTotal(counts);
            out.fourteenDays.add(counts);
            auto [cell, added] = cells.try_emplace(static_cast<int64_t>(std::floor(s.seconds / 900)));
            if (added) cell->second = {(calendar.weekday(s) + 5) % 7, calendar.hour(s)};
            int64_t& heat = out.heatmap[cell->second.first][cell->second.second];
            heat = addTokens(heat, total);

            auto dayEntry = std::upper_bound(out.daily.begin(), out.daily.end(), s,
                                             [](Instant t, const TimeBucket& entry) { return t < entry.t; }) -
                            1;
            dayEntry->tokens.add(counts);
            addModel(dailyModel[static_cast<size_t>(dayEntry - out.daily.begin())], *dayEntry, total);
            if (s >= hourlyStart) {
                auto i = static_cast<size_t>(std::floor((s - hourlyStart) / hour));
                if (i <= 23) {
                    out.hourly[i].tokens.add(counts);
                    addModel(hourlyModel[i], out.hourly[i], total);
                }
            }
            if (s >= weekStart) {
                auto i = static_cast<size_t>(std::floor((s - weekStart) / day));
                if (i <= 6) {
                    out.weekDays[i].tokens.add(counts);
                    if (total > 0) out.activeSlots.insert(static_cast<int64_t>(s.seconds));
                    addModel(weekModel[i], out.weekDays[i], total);
                }
            }

            const bool inToday = s >= todayStart;
            const bool inYesterday = !inToday && s >= yesterdayStart;
            const bool inWeek = s >= weekStart;
            const bool inSession = s + slot > sessionStart;
            if (inToday) out.today.add(counts);
            if (inYesterday) out.yesterday.add(counts);
            if (inWeek) out.week.add(counts);
            if (inSession) out.session.add(counts);
            if (s + slot > lastHourStart) out.lastHour.add(counts);

            for (Row& row : rows) {
                row.row->fourteenDays.add(counts);
                row.modelTokens->add(counts);
                if (inSession) row.row->session.add(counts);
                if (inToday) row.row->today.add(counts);
                if (inYesterday) row.row->yesterday.add(counts);
                if (inWeek) {
                    row.row->week.add(counts);
                    if (row.byModel == nullptr) row.byModel = &row.row->byModel[key->model];
                    *row.byModel = addTokens(*row.byModel, total);
                }
            }
        }
    }
    out.projects = ranked(projects);
    out.models = ranked(models);
    out.entrypoints = ranked(entrypoints);
    out.sessions = ranked(sessions);
    return out;
}

Buckets withEarlier(Buckets current, const Buckets& earlier) {
    for (const auto& [key, counts] : earlier) {
        auto [found, added] = current.try_emplace(key, counts);
        if (!added)
            for (size_t i = 0; i < counts.size(); ++i) found->second[i] = std::max(found->second[i], counts[i]);
    }
    return current;
}

} // namespace UsageSummary
