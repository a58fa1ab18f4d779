/*
 * Answers the monitor calls with fixed or empty values, so the work left to time is the caller's
 * own. The class keeps no fields: setters drop their arguments, and earlier calls do not change
 * later answers. The only input that reaches a result is the time given to the activity,
 * environment and volume scans.
 */
#pragma once
// A monitor that is never slow and finds nothing: a benchmark's model only publishes. For
// the programs that drive the app model (they link TarrowModel).

#include "Model/MonitorService.h"

class QuietMonitor : public MonitorService {
public:
    // The snapshot carries the caller's time, and its other fields keep their defaults.
    ActivitySnapshot activity(Instant now) override {
        ActivitySnapshot snapshot;
        snapshot.date = now;
        return snapshot;
    }
    std::vector<SessionRecord> records() override { return {}; }
    std::vector<PluginWriters::Writer> pluginWriters() override { return {}; }
    // Stays true even after setCodexEnabled(false), which discards its argument.
    bool codexEnabled() const override { return true; }
    void setCodexEnabled(bool) override {}
    bool codexInstalled() const override { return true; }
    std::vector<CodexSession> codexSessions() override { return {}; }
    std::optional<std::string> codexTitle(const std::string&) override { return std::nullopt; }
    bool codexRecognised() override { return true; }
    bool environmentsWanted() override { return false; }
    void setEveryProcessShown(bool) override {}
    std::vector<ToolEvent> codexCommands() override { return {}; }
    void readCodex(Instant) override {}
    std::vector<MetricsSample> claudeReadings(Instant) override { return {}; }
    std::vector<SystemSample> systemReadings(Instant) override { return {}; }
    EnvironmentScan scanEnvironments(double, Instant now, bool) override { return EnvironmentScan{now, {}, {}}; }
    void refreshCommands(Instant) override {}
    std::vector<ToolEvent> timeline(const std::string&, Instant) override { return {}; }
    // Returns false on each call, the first included, in line with the empty summaries below.
    bool refreshUsage(Instant) override { return false; }
    Aggregate usageSummary(Instant, std::optional<Instant>, std::optional<Instant>) override { return {}; }
    Aggregate codexSummary(Instant, std::optional<Instant>, std::optional<Instant>) override { return {}; }
    std::optional<Plan> codexPlan() override { return std::nullopt; }
    std::vector<PlanReading> codexSnapshots() override { return {}; }
    std::string storeNotice() const override { return {}; }
    // Agrees with the plan readings below: none are loaded, and saving them reports false.
    bool hasStore() const override { return false; }
    std::vector<PlanReading> planReadings() override { return {}; }
    bool savePlanReadings(const std::vector<PlanReading>&) override { return false; }
    // Only date is named, so the remaining members take their default values.
    Volumes::Scan volumes(Instant now) override { return Volumes::Scan{.date = now}; }
    Volumes::Outcome deleteVolumes(const std::vector<ContainerVolume>&) override { return {}; }
    void close() override {}
};
