#include "Usage/UsageSummary.h"

#include "Usage/ProjectNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace UsageSummary {

namespace {

constexpr double hour = 3600, day = 86400, week = 7 * day, slot = UsageKey::slotSeconds;

int64_t tokenTotal(const TokenCounts& counts) {
    return addTokens(addTokens(counts[0], counts[1]), addTokens(counts[2], counts[3]));
}

// Mixes `text` into `seed`, eight bytes at a time.
uint64_t hashed(uint64_t seed, std::string_view text) {
    constexpr uint64_t multiplier = 0x9e3779b97f4a7c15ULL;
    auto mix = [&](uint64_t word) {
        seed = (seed ^ word) * multiplier;
        seed ^= seed >> 29;
    };
    size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        mix(word);
    }
    uint64_t rest = 0;
    for (; at < text.size(); ++at) rest = (rest << 8) | static_cast<unsigned char>(text[at]);
    mix(rest ^ (static_cast<uint64_t>(text.size()) << 56));
    return seed;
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

    // Each bucket is visited once (so that their memory is walked once) and costs one look-up
    // and a few sums: its counts go to its series (one session, folder, model and entry point),
    // whose sums go to their rows at the end, and to the time table of its model, whose
    // entries go to the hourly, daily and week series and the heat map at the end.
    // The four names of a series, kept apart from the buckets so that the look-ups stay in
    // a small part of memory.
    struct SeriesName {
        std::string sid, cwd, model, entry;
    };
    struct SeriesHash {
        using is_transparent = void;
        size_t operator()(const UsageKey& key) const { return of(key.sid, key.cwd, key.model, key.entry); }
        size_t operator()(const SeriesName& name) const { return of(name.sid, name.cwd, name.model, name.entry); }
        static size_t of(std::string_view sid, std::string_view cwd, std::string_view model, std::string_view entry) {
            return hashed(hashed(hashed(hashed(0, sid), cwd), model), entry);
        }
    };
    struct SeriesEqual {
        using is_transparent = void;
        bool operator()(const SeriesName& a, const UsageKey& b) const {
            return a.sid == b.sid && a.cwd == b.cwd && a.model == b.model && a.entry == b.entry;
        }
        bool operator()(const UsageKey& a, const SeriesName& b) const { return (*this)(b, a); }
        bool operator()(const SeriesName& a, const SeriesName& b) const {
            return a.sid == b.sid && a.cwd == b.cwd && a.model == b.model && a.entry == b.entry;
        }
    };
    struct Series {
        const SeriesName* name;
        size_t table; // index in `tables`
        TokenBucket session, today, yesterday, week, fourteenDays;
        std::optional<int64_t> weekTotal; // set by the first slot of the week window
    };
    // What the slots of one model starting at one instant add up to.
    struct Cell {
        TokenCounts counts{};
        int64_t total = 0;
        bool used = false;
        bool hasTokens = false; // a slot of its own used tokens
    };
    // The time table of a model: a cell for each slot start from the first day to a day after
    // now; a slot elsewhere (or not on a slot boundary) goes to the series on its own. Its
    // entries in the hourly, daily and week series are each made on first use.
    struct ModelTable {
        const std::string* name;
        std::vector<Cell> cells;
        std::array<int64_t*, 24> hourly{};
        std::array<int64_t*, 14> daily{};
        std::array<int64_t*, 7> week{};
    };
    const int64_t tableStart = static_cast<int64_t>(std::ceil(firstDay.seconds / slot)) * UsageKey::slotSeconds;
    const size_t tableSlots = static_cast<size_t>(
        std::max<int64_t>(0, static_cast<int64_t>(std::floor((now + day - Instant{double(tableStart)}) / slot)) + 1));

    // Weekday and hour depend only on the quarter hour a slot starts in (every zone's offset
    // and change falls on a quarter hour), so each is asked of the calendar once.
    std::unordered_map<int64_t, std::pair<int, int>> heatCells;
    std::vector<int64_t> activeSlots;
    // Adds what one model used in slots starting at `s`.
    auto addAt = [&](Instant s, ModelTable& model, const Cell& used) {
        auto [heatCell, added] = heatCells.try_emplace(static_cast<int64_t>(std::floor(s.seconds / 900)));
        if (added) heatCell->second = {(calendar.weekday(s) + 5) % 7, calendar.hour(s)};
        int64_t& heat = out.heatmap[heatCell->second.first][heatCell->second.second];
        heat = addTokens(heat, used.total);
        auto addModel = [&](int64_t*& cached, TimeBucket& entry) {
            if (cached == nullptr) cached = &entry.byModel[*model.name];
            *cached = addTokens(*cached, used.total);
        };

        auto dayEntry = std::upper_bound(out.daily.begin(), out.daily.end(), s,
                                         [](Instant t, const TimeBucket& entry) { return t < entry.t; }) -
                        1;
        dayEntry->tokens.add(used.counts);
        addModel(model.daily[static_cast<size_t>(dayEntry - out.daily.begin())], *dayEntry);
        if (s >= hourlyStart) {
            auto i = static_cast<size_t>(std::floor((s - hourlyStart) / hour));
            if (i <= 23) {
                out.hourly[i].tokens.add(used.counts);
                addModel(model.hourly[i], out.hourly[i]);
            }
        }
        if (s >= weekStart) {
            auto i = static_cast<size_t>(std::floor((s - weekStart) / day));
            if (i <= 6) {
                out.weekDays[i].tokens.add(used.counts);
                if (used.hasTokens) activeSlots.push_back(static_cast<int64_t>(s.seconds));
                addModel(model.week[i], out.weekDays[i]);
            }
        }
        if (s + slot > lastHourStart) out.lastHour.add(used.counts);
    };

    std::unordered_map<SeriesName, size_t, SeriesHash, SeriesEqual> seriesIndex;
    std::vector<Series> series;
    std::unordered_map<std::string_view, size_t> tableIndex;
    std::vector<ModelTable> tables;

    for (auto item = buckets.begin(); item != buckets.end(); ++item) {
        // Entries may lie scattered over memory, each found through the one before: the next
        // one is fetched while this one is added up.
        if (auto next = std::next(item); next != buckets.end()) {
            const char* bytes = reinterpret_cast<const char*>(&*next);
            for (size_t line = 0; line < sizeof(*next); line += 64) __builtin_prefetch(bytes + line);
        }
        const auto& [key, counts] = *item;
        const Instant s{static_cast<double>(key.t)};
        if (s >= lastWeekStart && s < weekStart) out.lastWeek.add(counts);
        if (s < firstDay) continue;
        auto found = seriesIndex.find(key);
        if (found == seriesIndex.end()) {
            found = seriesIndex.emplace(SeriesName{key.sid, key.cwd, key.model, key.entry}, series.size()).first;
            auto [model, isNewModel] = tableIndex.try_emplace(found->first.model, tables.size());
            if (isNewModel)
                tables.push_back(ModelTable{&found->first.model, std::vector<Cell>(tableSlots), {}, {}, {}});
            series.push_back(Series{&found->first, model->second, {}, {}, {}, {}, {}, {}});
        }
        Series& of = series[found->second];

        const int64_t total = tokenTotal(counts);
        of.fourteenDays.add(counts);
        if (s >= todayStart) of.today.add(counts);
        else if (s >= yesterdayStart) of.yesterday.add(counts);
        if (s >= weekStart) {
            of.week.add(counts);
            of.weekTotal = addTokens(of.weekTotal.value_or(0), total);
        }
        if (s + slot > sessionStart) of.session.add(counts);

        ModelTable& model = tables[of.table];
        const size_t cell =
            key.t >= tableStart ? static_cast<size_t>((key.t - tableStart) / UsageKey::slotSeconds) : tableSlots;
        if (cell >= tableSlots || key.t % UsageKey::slotSeconds != 0) {
            addAt(s, model, Cell{counts, total, true, total > 0});
            continue;
        }
        Cell& sum = model.cells[cell];
        for (size_t i = 0; i < counts.size(); ++i) sum.counts[i] = addTokens(sum.counts[i], counts[i]);
        sum.total = addTokens(sum.total, total);
        sum.used = true;
        sum.hasTokens = sum.hasTokens || total > 0;
    }

    for (ModelTable& model : tables)
        for (size_t i = 0; i < model.cells.size(); ++i)
            if (model.cells[i].used)
                addAt(Instant{static_cast<double>(tableStart + static_cast<int64_t>(i) * UsageKey::slotSeconds)}, model,
                      model.cells[i]);
    std::sort(activeSlots.begin(), activeSlots.end());
    out.activeSlots = std::set<int64_t>(activeSlots.begin(), std::unique(activeSlots.begin(), activeSlots.end()));

    std::unordered_map<std::string, RankedRow> projects, models, entrypoints, sessions;
    for (const Series& sums : series) {
        const SeriesName& key = *sums.name;
        std::string project = key.cwd.empty() ? "unknown" : "";
        if (project.empty()) {
            auto found = names.find(key.cwd);
            project = found != names.end() ? found->second : ProjectNames::name(key.cwd, std::nullopt);
        }
        out.fourteenDays = out.fourteenDays + sums.fourteenDays;
        out.today = out.today + sums.today;
        out.yesterday = out.yesterday + sums.yesterday;
        out.week = out.week + sums.week;
        out.session = out.session + sums.session;
        auto addTo = [&](std::unordered_map<std::string, RankedRow>& rows, const std::string& name, bool isSession) {
            auto [found, isNew] = rows.try_emplace(name);
            RankedRow& row = found->second;
            if (isNew) {
                row.name = name;
                if (isSession) row.project = project;
            }
            row.fourteenDays = row.fourteenDays + sums.fourteenDays;
            row.session = row.session + sums.session;
            row.today = row.today + sums.today;
            row.yesterday = row.yesterday + sums.yesterday;
            row.week = row.week + sums.week;
            TokenBucket& modelTokens = row.modelTokens[key.model];
            modelTokens = modelTokens + sums.fourteenDays;
            if (sums.weekTotal) {
                int64_t& byModel = row.byModel[key.model];
                byModel = addTokens(byModel, *sums.weekTotal);
            }
        };
        addTo(projects, project, false);
        addTo(models, key.model, false);
        addTo(entrypoints, key.entry, false);
        addTo(sessions, key.sid, true);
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
