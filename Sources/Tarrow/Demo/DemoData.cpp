/*
 * Fills the app model with the demo's made-up data and sets up the services of three models for
 * the demo. `load` follows a fixed order: the setup state first, because the plug-in version it
 * settles on goes to the plug-in writers, then the picture and the Codex threads, because the
 * activity builder takes both. The snapshot is completed with the last samples and moved into the
 * model, and the usage figures follow. The first `install` stores a call to `load` for the model
 * to make later.
 */
#include "Demo/DemoData.h"

#include "Demo/DemoCodex.h"
#include "Demo/DemoFolder.h"
#include "Demo/DemoPicture.h"
#include "Demo/DemoReadings.h"
#include "Demo/DemoUsage.h"

#include "Model/AppModel.h"

#include "Activity/SnapshotBuilder.h"
#include "Activity/SystemSampler.h"
#include "Setup/ConnectorInstaller.h"

#include <unistd.h>

namespace DemoData {

namespace {

constexpr const char* hookVersionWithoutApp = "0.2.16";
constexpr const char* pluginVersionWithoutApp = "0.2.7";

// The hook and the companion plug-in as installed and current; returns the plug-in's version.
std::string loadSetup(AppModel& model, Instant now) {
    model.setHookInstalled(true);
    model.setHookCurrent(true);
    model.setHookVersion(model.appVersion().value_or(hookVersionWithoutApp));
    model.setConnectorInstalled(true);
    const auto source = model.connectorSource();
    model.setConnectorBundledVersion(source ? ConnectorInstaller::versionInMarketplace(*source) : std::nullopt);
    // Installed and bundled version are made equal. Without a connector source both are none, and
    // the writers and the history get `pluginVersionWithoutApp`.
    model.setConnectorVersion(model.connectorBundledVersion());
    const std::string current = model.connectorBundledVersion().value_or(pluginVersionWithoutApp);
    model.setConnectorHistory(connectorHistory(now, current));
    // Its sessions run in the Claude desktop app, which passes on the per-model limits.
    model.setDesktopAppPresent(true);
    // The demo shows Codex beside Claude, so the settings say it was found and is on.
    model.setCodexAvailable(true);
    model.setCodexBeta(true);
    return current;
}

std::optional<CodexActivity> loadCodex(AppModel& model, const Setting& setting) {
    auto codex =
        DemoData::codex(setting.codexFolder, setting.now, setting.calendar, {codexAppServer, codexCommandLine});
    // Without threads none of the setters below run, and the activity builder is handed none.
    if (!codex) return std::nullopt;
    model.setCodexSessions(codex->sessions);
    model.setCodexTitles(codex->titles);
    model.setCodexRecognised(true);
    model.setCodexPlan(codex->plan);
    model.setCodexSnapshots(codex->snapshots);
    model.setCodexAgg(codex->agg);
    model.setDemoCodexCommands(codex->commands);
    model.setSelectedCodexSession(selectedCodexThread);
    return std::move(codex->activity);
}

} // namespace

void load(AppModel& model, const Setting& setting) {
    const Instant now = setting.now;
    const std::string pluginVersion = loadSetup(model, now);
    model.setPluginWriters(pluginWriters(now, pluginVersion));

    const Picture made = picture(now, setting.uid);
    const std::optional<CodexActivity> codex = loadCodex(model, setting);
    ActivitySnapshot snapshot =
        Activity::build(now, made.table, made.live, made.records, made.environments, &made.commands, nullptr,
                        made.lastEvents, made.models, codex, host(setting.uid));

    std::vector<MetricsSample> metrics = metricsHistory(now);
    std::vector<SystemSample> system = systemHistory(now);
    // The last sample of each history becomes the current reading. This must come before the
    // vectors are moved into the model, and neither may be empty, since `back()` needs an element.
    snapshot.metrics = metrics.back();
    snapshot.system = system.back();
    snapshot.perCore = perCore();
    SystemSampler::Top top = SystemSampler::top(made.table, 8);
    snapshot.topCPU = std::move(top.cpu);
    snapshot.topMemory = std::move(top.memory);

    model.setSystemHistory(std::move(system));
    // A copy, because the snapshot is moved away next and the trails still need its sessions.
    const std::vector<SessionInfo> sessions = snapshot.sessions;
    model.setActivity(std::move(snapshot));
    model.setEnvironments(made.environments);
    model.setVolumeScan(volumes(now));
    model.setSessionRecords(made.records);
    model.setMetricHistory(std::move(metrics));
    model.setSamples(sessionTrails(sessions, now));
    // The same id as in the picture's tables; the events from `timeline` belong to this session.
    model.setSelectedSession("s1");
    model.setTimeline(timeline(now));

    Usage usage = DemoData::usage(setting.usageFolder, now, setting.calendar);
    model.setPlan(std::move(usage.plan));
    model.setSnapshots(std::move(usage.history));
    model.setAgg(std::move(usage.agg));
}

void install(ModelServices& services, const DemoFolder& folder) {
    services.machine = machine();
    services.paths = paths();
    services.coreLoads = &coreLoads;
    services.post = nullptr;
    // Clock, time zone and user id are read when the model runs this, not at installation, so the
    // made-up times count back from the actual load.
    services.loadDemo = [&folder](AppModel& model) {
        load(model, {Instant::now(), LocalCalendar::current(), static_cast<int32_t>(::getuid()), folder.usageFolder(),
                     folder.codexFolder()});
    };
}

void install(StorageModel::Services& services) {
    services.changesNothing = true;
    services.post = nullptr;
}

void install(Updater::Services& services) {
    services.feedURL.clear();
    services.publicKey.clear();
    services.installFolder.clear();
    services.swapProgram.clear();
    services.swapFailure.clear();
    services.post = nullptr;
}

// The core count comes from the list that `coreLoads` returns, so the two cannot disagree.
MachineFacts machine() { return MachineFacts{static_cast<int>(perCore().size()), home, std::string(home) + "/.codex"}; }

ClaudePaths paths() {
    const std::string folder = home;
    return {folder, folder + "/.claude", folder + "/.config/Claude", folder + "/.local/share/Tarrow"};
}

CoreLoadReader coreLoads(std::optional<int32_t> vmPID, int cores) {
    std::vector<double> loads = perCore();
    // With sixteen loads, a virtual machine with 8 cores gets the first eight. Zero cores, sixteen
    // or more, or no machine process leave the whole list; without the zero check the list would
    // end up empty.
    if (vmPID && cores > 0 && static_cast<size_t>(cores) < loads.size()) loads.resize(static_cast<size_t>(cores));
    return [loads] { return std::optional<std::vector<double>>(loads); };
}

} // namespace DemoData
