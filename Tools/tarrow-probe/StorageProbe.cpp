// tarrow-probe storage: one storage scan of this account's assistant folders, with the totals
// per level and group, every item and the warning the app would show. With --plan, also the
// clean-up of every removable item as the app would plan it; with --clean, that clean-up
// carried out (to the Trash, or for good with --permanent). With --after FILE the clean-up
// waits until FILE exists, then reads the open sessions again as the app does on confirming,
// so a session started between the plan and the clean-up can be tried.

#include "Probe.h"

#include "ZovazozErar/LiveSessions.h"
#include "ZovazozErar/Locations.h"
#include "ZovazozErar/ProjectFolder.h"
#include "ZovazozErar/RemovalPlan.h"
#include "ZovazozErar/Remover.h"
#include "ZovazozErar/Scanner.h"
#include "ZovazozErar/Warning.h"

#include "Platform/Files.h"

#include <chrono>
#include <iostream>
#include <thread>

namespace Probe {

namespace {

using namespace ZovazozErar;

int64_t whole(const Options& options, const std::string& name, int64_t fallback) {
    auto value = options.number(name);
    return value ? static_cast<int64_t>(*value) : fallback;
}

std::string_view heldText(Remover::Held why) {
    switch (why) {
    case Remover::Held::inUse: return "inUse";
    case Remover::Held::mayBeInUse: return "mayBeInUse";
    case Remover::Held::changed: return "changed";
    case Remover::Held::protectedPath: return "protected";
    }
    return {};
}

// The clean-up of every removable item of `scan`, and with `carryOut` its result. With
// `after`, the clean-up starts once that file exists.
nlohmann::json cleanup(const Scan& scan, const Locations& locations, const LiveSessions& live, bool carryOut,
                       RemovalAction action, const std::optional<std::string>& after) {
    std::set<std::string> ids;
    for (const auto& item : scan.items)
        if (isRemovable(item.level)) ids.insert(item.id);
    RemovalPlan plan = RemovalPlan::make(scan, ids, {}, false);
    // The memories the app's clean-up sheet would list, read as the app reads them after a scan.
    for (const auto& item : plan.items)
        if (item.category == Category::memoryOnlyProjects)
            for (const auto& path : item.paths) plan.memories[path] = ProjectFolder::memories(path);
    nlohmann::json out{{"items", plan.count()}, {"bytes", plan.bytes}, {"paths", plan.paths}};
    if (!plan.memories.empty()) out["memories"] = plan.memories;
    if (!carryOut) return out;
    if (after) {
        std::cerr << "planned; waiting for " << *after << std::endl;
        while (!Files::linkInfo(*after)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const Remover::Result result =
        Remover::removeNow(plan, action, locations, live.isAppRunning, {}, live.codexIDs, false);
    out["removed"] = result.removed;
    out["failed"] = result.failed;
    out["held"] = result.held;
    nlohmann::json why = nlohmann::json::array();
    for (auto each : result.heldWhy) why.push_back(heldText(each));
    out["heldWhy"] = why;
    return out;
}

} // namespace

nlohmann::json storage(const std::vector<std::string>& arguments) {
    Options options(arguments, {"--now", "--history-days", "--limit-gb", "--free-gb", "--after"},
                    {"--json-items", "--no-codex", "--plan", "--clean", "--permanent"});
    const Instant now = options.instant("--now").value_or(Instant::now());
    const int64_t limitGB = whole(options, "--limit-gb", 20);
    const int64_t freeGB = whole(options, "--free-gb", 10);
    const bool codex = !options.has("--no-codex");
    ScanOptions scanOptions;
    scanOptions.historyDays = whole(options, "--history-days", scanOptions.historyDays);

    const Locations locations = Locations::standard(codex);
    // As the app reads them for a scan: this config folder's sessions, and what every process
    // of the account uses.
    LiveSessions live = LiveSessions::load(locations.configDir, false, {});
    live.readAccount();
    Scanner scanner(locations, live, scanOptions, now, {});
    auto started = std::chrono::steady_clock::now();
    const Scan scan = scanner.run();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    nlohmann::json levels = nlohmann::json::object();
    for (const auto& [level, bytes] : scan.totals()) levels[std::string(StoredJson::nameOf(level))] = bytes;
    nlohmann::json groups = nlohmann::json::object();
    for (const auto& item : scan.items) {
        auto& total = groups[std::string(StoredJson::nameOf(item.group))];
        total = total.is_null() ? item.bytes : total.get<int64_t>() + item.bytes;
    }
    const bool full = options.has("--json-items");
    nlohmann::json items = nlohmann::json::array();
    for (const auto& item : scan.items) {
        nlohmann::json row{{"id", item.id},
                           {"title", item.title},
                           {"level", StoredJson::nameOf(item.level)},
                           {"group", StoredJson::nameOf(item.group)},
                           {"bytes", item.bytes},
                           {"files", item.files},
                           {"paths", item.paths}};
        if (full) {
            row["category"] = StoredJson::nameOf(item.category);
            row["why"] = item.why;
            row["modified"] = item.modified ? nlohmann::json(iso(*item.modified)) : nlohmann::json();
            row["project"] = orNull(item.project);
        }
        items.push_back(std::move(row));
    }
    const Warning warning = Warning::of(scan, limitGB, freeGB, codex ? "Your AI agents’" : "Claude");
    constexpr std::array<std::string_view, 3> warningLevels{"ok", "amber", "red"};

    nlohmann::json out{{"date", iso(scan.date)},
                       {"seconds", seconds},
                       {"entries", scanner.seen()},
                       {"isPartial", scan.isPartial},
                       {"roots", scan.roots},
                       {"openSessions", live.ids},
                       {"totalBytes", scan.totalBytes},
                       {"freeBytes", orNull(scan.freeBytes)},
                       {"levels", levels},
                       {"groups", groups},
                       {"items", items},
                       {"projects", nlohmann::json::array()},
                       {"listedFiles", scan.files.size()},
                       {"warning",
                        {{"level", warningLevels[static_cast<size_t>(warning.level)]},
                         {"title", warning.title},
                         {"detail", warning.detail},
                         {"signature", warning.signature}}}};
    if (options.has("--plan") || options.has("--clean"))
        out["cleanup"] = cleanup(scan, locations, live, options.has("--clean"),
                                 options.has("--permanent") ? RemovalAction::permanent : RemovalAction::trash,
                                 options.text("--after"));
    for (const auto& project : scan.projects)
        out["projects"].push_back({{"folder", project.folder},
                                   {"name", project.name},
                                   {"cwd", orNull(project.cwd)},
                                   {"isGone", project.isGone},
                                   {"memories", project.memories},
                                   {"historyBytes", project.historyBytes},
                                   {"localBytes", project.localBytes},
                                   {"openSessions", project.openSessions}});
    if (full) {
        out["files"] = nlohmann::json::array();
        for (const auto& file : scan.files)
            out["files"].push_back({{"path", file.path},
                                    {"kind", StoredJson::nameOf(file.kind)},
                                    {"level", StoredJson::nameOf(file.level)},
                                    {"bytes", file.bytes},
                                    {"modified", iso(file.modified)},
                                    {"source", file.source},
                                    {"project", orNull(file.project)},
                                    {"isCodex", file.isCodex}});
    }
    return out;
}

} // namespace Probe
