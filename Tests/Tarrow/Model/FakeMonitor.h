#pragma once
// A monitor for the app model's tests: every answer is set by the test, every call is
// counted, and the activity poll and the environment scan can be held until the test lets
// them go.

#include "Drain.h"

#include "Model/AppModel.h"
#include "Model/MonitorService.h"
#include "Model/Settings.h"
#include "Platform/Files.h"
#include "TestSupport/Patience.h"
#include "TestSupport/TempDir.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class FakeMonitor : public MonitorService {
public:
    // What the next calls return; change under `lock`.
    mutable std::mutex lock;
    std::function<ActivitySnapshot(Instant)> snapshot = [](Instant now) {
        ActivitySnapshot s;
        s.date = now;
        return s;
    };
    std::vector<SessionRecord> recordList;
    std::vector<PluginWriters::Writer> writers;
    std::vector<CodexSession> codexList;
    std::map<std::string, std::string> titles;
    std::vector<ToolEvent> commands;
    std::map<std::string, std::vector<ToolEvent>> timelines;
    std::vector<MetricsSample> claude;
    std::vector<SystemSample> system;
    bool installed = false;
    int usageStepsWithBytesLeft = 0;
    // The token summaries; each call is given the windows it was asked for.
    std::function<Aggregate(Instant, std::optional<Instant>, std::optional<Instant>)> summary =
        [](Instant now, std::optional<Instant>, std::optional<Instant>) {
            Aggregate agg;
            agg.generatedAt = now;
            return agg;
        };
    std::function<Aggregate(Instant, std::optional<Instant>, std::optional<Instant>)> codexSummaryOf = summary;
    std::optional<Plan> codexLimits;
    std::vector<PlanReading> codexReadings;
    // The index store's plan readings; none: no store is open. `storeFails` refuses writes.
    std::optional<std::vector<PlanReading>> store;
    bool storeFails = false;
    // What opening the index store had to tell; empty: nothing.
    std::string notice;
    std::atomic<int> storeWrites{0};

    std::atomic<int> everythingScans{0};        // scans asked to list every product
    std::atomic<bool> wantsEnvironments{false}; // what environmentsWanted() answers
    std::atomic<bool> everyProcessShown{false}; // as the last poll was told
    std::atomic<int> activityCalls{0}, scanCalls{0}, commandCalls{0}, usageCalls{0}, timelineCalls{0}, readingCalls{0},
        codexReads{0};
    std::atomic<bool> codexOn{false};
    std::atomic<bool> closed{false};
    // A file a held activity poll writes once let go, as work under way may write into the
    // data folder; empty: none.
    std::string writesOnRelease;

    // While held, the activity poll waits inside the monitor.
    void hold() { setHeld(held_, true); }
    void release() { setHeld(held_, false); }
    // While held, the environment scan waits inside the monitor.
    void holdScans() { setHeld(scansHeld_, true); }
    void releaseScans() { setHeld(scansHeld_, false); }

    ActivitySnapshot activity(Instant now) override {
        ++activityCalls;
        waitWhileHeld(held_);
        if (!writesOnRelease.empty()) {
            Files::makeDirectories(Files::parent(writesOnRelease));
            Files::writeAtomically(writesOnRelease, "kept");
        }
        std::lock_guard guard(lock);
        return snapshot(now);
    }
    std::vector<SessionRecord> records() override {
        std::lock_guard guard(lock);
        return recordList;
    }
    std::vector<PluginWriters::Writer> pluginWriters() override {
        std::lock_guard guard(lock);
        return writers;
    }
    bool codexEnabled() const override { return codexOn; }
    void setCodexEnabled(bool on) override { codexOn = on; }
    bool codexInstalled() const override {
        std::lock_guard guard(installLooksLock_);
        installLooks_.push_back(std::this_thread::get_id());
        return installed;
    }
    // The threads that asked `codexInstalled`, as each read of what is installed does, in
    // the order they asked.
    std::vector<std::thread::id> installLooks() const {
        std::lock_guard guard(installLooksLock_);
        return installLooks_;
    }
    void forgetInstallLooks() {
        std::lock_guard guard(installLooksLock_);
        installLooks_.clear();
    }
    std::vector<CodexSession> codexSessions() override {
        std::lock_guard guard(lock);
        return codexList;
    }
    std::optional<std::string> codexTitle(const std::string& id) override {
        std::lock_guard guard(lock);
        auto found = titles.find(id);
        if (found == titles.end()) return std::nullopt;
        return found->second;
    }
    bool codexRecognised() override { return true; }
    bool environmentsWanted() override { return wantsEnvironments; }
    void setEveryProcessShown(bool shown) override { everyProcessShown = shown; }
    std::vector<ToolEvent> codexCommands() override {
        std::lock_guard guard(lock);
        return commands;
    }
    void readCodex(Instant) override { ++codexReads; }
    std::vector<MetricsSample> claudeReadings(Instant since) override {
        ++readingCalls;
        std::lock_guard guard(lock);
        std::vector<MetricsSample> out;
        for (const auto& s : claude)
            if (s.t >= since) out.push_back(s);
        return out;
    }
    std::vector<SystemSample> systemReadings(Instant since) override {
        std::lock_guard guard(lock);
        std::vector<SystemSample> out;
        for (const auto& s : system)
            if (s.t >= since) out.push_back(s);
        return out;
    }
    EnvironmentScan scanEnvironments(double, Instant now, bool everything) override {
        ++scanCalls;
        if (everything) ++everythingScans;
        waitWhileHeld(scansHeld_);
        EnvironmentScan scan;
        scan.date = now;
        return scan;
    }
    void refreshCommands(Instant) override { ++commandCalls; }
    std::vector<ToolEvent> timeline(const std::string& id, Instant) override {
        ++timelineCalls;
        std::lock_guard guard(lock);
        auto found = timelines.find(id);
        return found == timelines.end() ? std::vector<ToolEvent>{} : found->second;
    }
    bool refreshUsage(Instant) override {
        ++usageCalls;
        std::lock_guard guard(lock);
        if (usageStepsWithBytesLeft == 0) return false;
        --usageStepsWithBytesLeft;
        return true;
    }
    Aggregate usageSummary(Instant now, std::optional<Instant> week, std::optional<Instant> session) override {
        std::lock_guard guard(lock);
        return summary(now, week, session);
    }
    Aggregate codexSummary(Instant now, std::optional<Instant> week, std::optional<Instant> session) override {
        std::lock_guard guard(lock);
        return codexSummaryOf(now, week, session);
    }
    std::optional<Plan> codexPlan() override {
        std::lock_guard guard(lock);
        return codexLimits;
    }
    std::vector<PlanReading> codexSnapshots() override {
        std::lock_guard guard(lock);
        return codexReadings;
    }
    std::string storeNotice() const override { return notice; }
    bool hasStore() const override {
        std::lock_guard guard(lock);
        return store.has_value();
    }
    std::vector<PlanReading> planReadings() override {
        std::lock_guard guard(lock);
        return store.value_or(std::vector<PlanReading>{});
    }
    bool savePlanReadings(const std::vector<PlanReading>& readings) override {
        ++storeWrites;
        std::lock_guard guard(lock);
        if (!store || storeFails) return false;
        store = readings;
        return true;
    }

    // The library's own Docker code, so a stand-in `docker` on the search path answers.
    Volumes::Scan volumes(Instant now) override {
        return Volumes::docker({}, [now] { return now; });
    }
    Volumes::Outcome deleteVolumes(const std::vector<ContainerVolume>& volumes) override {
        return Volumes::remove(volumes);
    }
    void close() override { closed = true; }

private:
    void setHeld(bool& gate, bool held) {
        {
            std::lock_guard guard(gateLock_);
            gate = held;
        }
        gate_.notify_all();
    }
    void waitWhileHeld(const bool& gate) {
        std::unique_lock guard(gateLock_);
        gate_.wait(guard, [&] { return !gate; });
    }

    mutable std::mutex installLooksLock_;
    mutable std::vector<std::thread::id> installLooks_;
    std::mutex gateLock_;
    std::condition_variable gate_;
    bool held_ = false;
    bool scansHeld_ = false;
};

// A model over a fake monitor in a temporary home, on a clock the test sets.
struct ModelRig {
    TempDir dir;
    std::shared_ptr<FakeMonitor> monitor = std::make_shared<FakeMonitor>();
    std::shared_ptr<Settings> settings;
    Instant clock{1'800'000'000};
    std::atomic<int> terminated{0};

    ClaudePaths paths() const {
        return ClaudePaths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};
    }
    std::string settingsFile() const { return dir / ".config/Tarrow/settings.json"; }

    ModelServices services(bool demo = false) {
        if (!settings) settings = std::make_shared<Settings>(settingsFile());
        ModelServices s;
        s.paths = paths();
        s.monitor = monitor;
        s.settings = settings;
        s.now = [this] { return clock; };
        s.demo = demo;
        s.usageRetry = std::chrono::milliseconds(10);
        s.terminate = [this] { ++terminated; };
        return s;
    }
    std::unique_ptr<AppModel> model(bool demo = false) { return std::make_unique<AppModel>(services(demo)); }
};

// Lets the model's executor jobs and their hops back run until `done` holds.
inline void settle(const std::function<bool()>& done) { ASSERT_TRUE(QTest::qWaitFor(done, Patience::milliseconds)); }
