#pragma once
// The app model's monitor service over the library's activity monitor: the real processes,
// sessions, environments, Codex files and kept readings of this computer.

#include "Model/MonitorService.h"

#include "Activity/Monitor.h"

class LiveMonitor : public MonitorService {
public:
    // Keeps readings in the index store under `paths`; with `keep` false opens no store
    // (the demo's monitor, which must not create one in the user's folders).
    explicit LiveMonitor(ClaudePaths paths, bool keep = true);

    ActivitySnapshot activity(Instant now) override;
    void setEveryProcessShown(bool shown) override { monitor_.setEveryProcessShown(shown); }
    std::vector<SessionRecord> records() override;
    std::vector<PluginWriters::Writer> pluginWriters() override;
    bool codexEnabled() const override;
    void setCodexEnabled(bool on) override;
    bool codexInstalled() const override;
    std::vector<CodexSession> codexSessions() override;
    std::optional<std::string> codexTitle(const std::string& sessionId) override;
    bool codexRecognised() override;
    bool environmentsWanted() override { return monitor_.environmentsWanted(); }
    std::vector<ToolEvent> codexCommands() override;
    void readCodex(Instant now) override { monitor_.refreshCodex(now); }
    std::vector<MetricsSample> claudeReadings(Instant since) override;
    std::vector<SystemSample> systemReadings(Instant since) override;
    EnvironmentScan scanEnvironments(double statsEvery, Instant now, bool everything) override;
    void refreshCommands(Instant now) override;
    std::vector<ToolEvent> timeline(const std::string& sessionId, Instant now) override;
    bool refreshUsage(Instant now) override;
    Aggregate usageSummary(Instant now, std::optional<Instant> weekSince, std::optional<Instant> sessionSince) override;
    Aggregate codexSummary(Instant now, std::optional<Instant> weekSince, std::optional<Instant> sessionSince) override;
    std::optional<Plan> codexPlan() override;
    std::vector<PlanReading> codexSnapshots() override;
    std::string storeNotice() const override;
    bool hasStore() const override;
    std::vector<PlanReading> planReadings() override;
    bool savePlanReadings(const std::vector<PlanReading>& readings) override;
    Volumes::Scan volumes(Instant now) override;
    Volumes::Outcome deleteVolumes(const std::vector<ContainerVolume>& volumes) override;
    void close() override;

private:
    Monitor monitor_;
};
