/*
 * Answers the app model's requests by passing each one to the single `monitor_` it owns, or to the
 * usage, Codex, plug-in or store object reached through it. It keeps no other state and does no
 * locking of its own. What it adds is small: the local calendar for the summaries, the conversion
 * of Codex limits to a plan, and the checks for a store that may not exist. `close` comes last, as
 * it ends the keeping of readings.
 */
#include "Model/LiveMonitor.h"

#include "Usage/LocalCalendar.h"
#include "Usage/UsageTables.h"

LiveMonitor::LiveMonitor(ClaudePaths paths, bool keep) : monitor_(std::move(paths), keep) {}

ActivitySnapshot LiveMonitor::activity(Instant now) { return monitor_.activity(now); }
std::vector<SessionRecord> LiveMonitor::records() { return monitor_.records(); }
std::vector<PluginWriters::Writer> LiveMonitor::pluginWriters() { return monitor_.pluginWriters().all(); }
bool LiveMonitor::codexEnabled() const { return monitor_.codexEnabled(); }
void LiveMonitor::setCodexEnabled(bool on) { monitor_.setCodexEnabled(on); }
bool LiveMonitor::codexInstalled() const { return monitor_.codexPaths().exists(); }
std::vector<CodexSession> LiveMonitor::codexSessions() { return monitor_.codex().allSessions(); }
std::optional<std::string> LiveMonitor::codexTitle(const std::string& sessionId) {
    return monitor_.codex().title(sessionId);
}
bool LiveMonitor::codexRecognised() { return monitor_.codex().isRecognised(); }
std::vector<ToolEvent> LiveMonitor::codexCommands() { return monitor_.codex().allCommands(); }
std::vector<MetricsSample> LiveMonitor::claudeReadings(Instant since) { return monitor_.claudeReadings(since); }
std::vector<SystemSample> LiveMonitor::systemReadings(Instant since) { return monitor_.systemReadings(since); }
EnvironmentScan LiveMonitor::scanEnvironments(double statsEvery, Instant now, bool everything) {
    return monitor_.scanEnvironments(statsEvery, now, everything);
}
void LiveMonitor::refreshCommands(Instant now) { monitor_.refreshCommands(now); }
std::vector<ToolEvent> LiveMonitor::timeline(const std::string& sessionId, Instant now) {
    return monitor_.timeline(sessionId, now);
}
bool LiveMonitor::refreshUsage(Instant now) { return monitor_.refreshUsage(now); }

Aggregate LiveMonitor::usageSummary(Instant now, std::optional<Instant> weekSince,
                                    std::optional<Instant> sessionSince) {
    // The calendar is fetched anew for each summary rather than kept, and the two optional starts
    // are passed on unfilled, so the defaults for a missing one are applied further down.
    return monitor_.usage().summarize(now, weekSince, sessionSince, LocalCalendar::current());
}
Aggregate LiveMonitor::codexSummary(Instant now, std::optional<Instant> weekSince,
                                    std::optional<Instant> sessionSince) {
    return monitor_.codex().summarize(now, weekSince, sessionSince, LocalCalendar::current());
}
std::optional<Plan> LiveMonitor::codexPlan() {
    auto limits = monitor_.codex().limits();
    // No reading yet is passed on as no plan, which keeps it distinct from a plan with nothing
    // used.
    if (!limits) return std::nullopt;
    return limits->asPlan();
}
std::vector<PlanReading> LiveMonitor::codexSnapshots() { return monitor_.codex().snapshots(); }
std::string LiveMonitor::storeNotice() const { return monitor_.storeNotice(); }
bool LiveMonitor::hasStore() const { return monitor_.store() != nullptr; }
std::vector<PlanReading> LiveMonitor::planReadings() {
    // The store pointer is null when none was opened, so it is tested before being dereferenced;
    // the caller then gets an empty list, the same as from a store without readings.
    if (!monitor_.store()) return {};
    return UsageTables::planReadings(*monitor_.store());
}
bool LiveMonitor::savePlanReadings(const std::vector<PlanReading>& readings) {
    // The `&&` stops at a null store, so the dereference on its right is reached only with one
    // present; false therefore covers both a missing store and a failed save.
    return monitor_.store() && UsageTables::savePlanReadings(*monitor_.store(), readings);
}
Volumes::Scan LiveMonitor::volumes(Instant now) { return monitor_.volumes(now); }
Volumes::Outcome LiveMonitor::deleteVolumes(const std::vector<ContainerVolume>& volumes) {
    return monitor_.deleteVolumes(volumes);
}
void LiveMonitor::close() {
    // The wait must come before the close: background reads still under way could otherwise reach
    // for the store after it was closed.
    monitor_.waitForBackgroundReads();
    if (monitor_.store()) monitor_.store()->close();
}
