#pragma once
// A week of use to look at: the transcripts Claude Code 2.1.346 wrote (Tests/Fixtures), copied
// onto the first four days of a budget week, counted by the real usage scanner, and a made-up
// week of plan readings that rise while the transcripts ran and, now and then, while they did not.

#include "Model/UsageSource.h"

#include "TestSupport/Fixtures.h"
#include "TestSupport/TempDir.h"

#include "Codex/CodexIndex.h"
#include "Codex/CodexUsageGroups.h"
#include "Platform/Files.h"
#include "Usage/PlanBudget.h"
#include "Usage/UsageScanner.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace RecordedWeek {

// Monday 2026-12-14 19:30 UTC, half an hour after the recorded sessions; the weekly window
// resets on Friday at 09:00, so its week began last Friday.
constexpr Instant now{1'797'276'600};
constexpr Instant reset{1'797'584'400};
constexpr Instant weekStart{reset.seconds - 604'800};

inline std::string replaced(std::string text, std::string_view from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The recorded transcripts on 11, 12, 13 and 14 December.
inline Aggregate recordedAggregate(const TempDir& home) {
    const std::filesystem::path recorded = recordedClaudeDir() + "/storage/.claude/projects";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(recorded)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".jsonl") continue;
        const std::string text = *Files::read(entry.path().string());
        const std::string folder = entry.path().parent_path().filename().string();
        for (int dayOfMonth : {11, 12, 13, 14}) {
            const std::string date = "2026-12-" + std::to_string(dayOfMonth) + "T";
            home.write(".claude/projects/" + folder + "/" + std::to_string(dayOfMonth) + "-" +
                           entry.path().filename().string(),
                       replaced(text, "2026-12-14T", date));
        }
    }
    UsageScanner scanner(nullptr, now);
    const ClaudePaths paths{home.path(), home / ".claude", home / "app", home / "support"};
    scanner.refresh(paths, now);
    return scanner.summarize(now, weekStart, now - 3600, LocalCalendar::utc());
}

// Readings every two hours from `start` up to `end`; the weekly figure climbs in the evenings
// when the sessions ran and a little around noon on two days, when this computer was idle.
inline std::vector<PlanReading> madeUpReadings(Instant start = weekStart, Instant end = now, Instant resets = reset) {
    std::vector<PlanReading> readings;
    double weekly = 0;
    for (Instant t = start + 3600; t < end; t = t + 7200) {
        const double hourOfDay = std::fmod(t.seconds / 3600, 24);
        if (hourOfDay >= 18 && hourOfDay < 21) weekly += t < end - 86'400 ? 4.5 : 13;
        else if (hourOfDay >= 11 && hourOfDay < 13 && int(t.seconds / 86'400) % 2 == 0) weekly += 3;
        readings.push_back(PlanReading{t, weekly, resets, std::fmod(weekly * 3, 100)});
    }
    return readings;
}

inline Plan weekPlan(double weekly) {
    Plan plan;
    plan.source = Plan::Source::session;
    plan.at = now - 300;
    plan.windows = {PlanWindow{"five_hour", "Current session", 38, now + 4000},
                    PlanWindow{"seven_day", "This week", weekly, reset}};
    return plan;
}

// What the usage screen would be given for Claude.
inline UsageSource claudeSource(const TempDir& home, const UsageSettings& settings = {}) {
    UsageSource source;
    source.agg = recordedAggregate(home);
    source.snapshots = madeUpReadings();
    source.plan = weekPlan(source.snapshots.back().weeklyPercent + 1);
    source.days = PlanMath::dailyUsage(source.agg, source.snapshots, source.plan, now, settings);
    source.today = PlanMath::today(source.days, settings);
    return source;
}

// Codex: the recorded rollouts (six sessions on the morning of 14 December), read by the real
// index, with their own rate-limit readings and a made-up week before them.
constexpr Instant codexNow{1'797'238'800}; // 09:00, half an hour after the rollouts

inline UsageSource codexSource(const UsageSettings& settings = {}) {
    CodexIndex index(nullptr, codexNow);
    index.refresh(CodexPaths{recordedCodexDir() + "/.codex"}, codexNow, 0, 1'000'000'000);
    UsageSource source;
    source.assistant = Assistant::codex;
    if (auto limits = index.limits()) source.plan = limits->asPlan();
    const std::optional<Instant> start = PlanMath::weekStart(source.plan);
    const PlanWindow* week = source.plan ? source.plan->week() : nullptr;
    if (start && week && week->resetsAt) source.snapshots = madeUpReadings(*start, codexNow - 3600, *week->resetsAt);
    for (const PlanReading& reading : index.snapshots()) source.snapshots.push_back(reading);
    const PlanWindow* fiveHour = source.plan ? source.plan->fiveHour() : nullptr;
    source.agg = index.summarize(
        codexNow, start, fiveHour && fiveHour->resetsAt ? std::optional(*fiveHour->resetsAt - 18'000) : std::nullopt,
        LocalCalendar::utc());
    source.days = PlanMath::dailyUsage(source.agg, source.snapshots, source.plan, codexNow, settings);
    source.today = PlanMath::today(source.days, settings);
    std::map<std::string, std::string> titles;
    for (const CodexSession& session : index.allSessions())
        if (auto title = index.title(session.id)) titles[session.id] = *title;
    source.groups = PlanMath::groupCodexUsage(*source.agg, index.allSessions(), titles);
    return source;
}

} // namespace RecordedWeek
