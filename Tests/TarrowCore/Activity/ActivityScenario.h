/*
 * Turns a scenario folder into the arguments of Activity::build, so a test can describe a moment
 * as data and check the snapshot made from it. load() fills the fields in a fixed order: the
 * instant and the host come first because later steps use them as defaults and dates, and the
 * process list comes before the two host lookups, which copy what it collected. build() then
 * passes everything on without changing the scenario, so one loaded scenario can be built several
 * times, for example with and without Codex activity.
 */
#pragma once
// A made-up moment of activity read from a small JSON file: the process table (with each
// process's executable and folder), the live sessions, records, environment resources and
// history commands, all instants as ISO 8601 text. Hook records come from a real hook log
// file read through the hook log reader.

#include "Activity/SnapshotBuilder.h"
#include "Claude/HookLogReader.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/TempDir.h"

#include "Platform/Files.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The fields are public and build() reads them when called, so a test may change them after
// load(). The exceptions are executables and folders: the host's lookups hold their own copies,
// and a later change to these maps does not reach them.
struct ActivityScenario {
    Instant now;
    Activity::Host host;
    std::vector<ProcessEntry> processes;
    std::map<int32_t, std::string> executables;
    std::map<int32_t, std::string> folders;
    std::vector<LiveSession> live;
    std::vector<SessionRecord> records;
    // Empty when the JSON has no "resources" key, which is different from a scan that found
    // nothing.
    std::optional<EnvironmentScan> environments;
    std::vector<ToolEvent> commands;
    std::optional<HookLogReader::Read> hook;

    // A text that is not a valid instant throws here and ends the test, so a typo in a scenario
    // cannot pass as some default time.
    static Instant at(const nlohmann::json& text) { return Instant::fromIso8601(text.get<std::string>()).value(); }
    template <typename T>
    static std::optional<T> optional(const nlohmann::json& object, const char* key) {
        // The key is tested first because operator[] on a const JSON object requires it to exist.
        // Only a missing key counts as absent: an explicit null goes on to get<T>(), which throws
        // for text and numbers.
        if (!object.contains(key)) return std::nullopt;
        return object[key].get<T>();
    }
    static std::optional<Instant> optionalAt(const nlohmann::json& object, const char* key) {
        if (!object.contains(key)) return std::nullopt;
        return at(object[key]);
    }

    // `folder` under Tests/Fixtures/activity: scenario.json and, when present, hook.jsonl.
    static ActivityScenario load(const std::string& folder, const TempDir& temp) {
        ActivityScenario s;
        // scenario.json is required: value() throws when it cannot be read, and parse() throws
        // when it is not valid JSON.
        auto json = nlohmann::json::parse(Files::read(fixturePath("activity/" + folder + "/scenario.json")).value());
        s.now = at(json["now"]);
        s.host.pid = json["host"]["pid"];
        s.host.uid = json["host"]["uid"];
        s.host.home = json["host"]["home"];
        s.host.physicalMemory = json["host"]["memory"];
        for (const auto& p : json["processes"]) {
            // The values follow the order of ProcessEntry's fields. The type of each default
            // decides how the number is read, so int64_t{0} keeps sizes beyond 32 bits and 0.0
            // keeps fractions. A process without "uid" belongs to the host's user, which is why
            // the host is read before this loop.
            ProcessEntry entry{p["pid"],
                               p["ppid"],
                               p.value("uid", s.host.uid),
                               p.value("cpu", 0.0),
                               p.value("memory", int64_t{0}),
                               at(p["started"]),
                               p["command"]};
            if (p.contains("exe")) s.executables[entry.pid] = p["exe"];
            if (p.contains("cwd")) s.folders[entry.pid] = p["cwd"];
            s.processes.push_back(std::move(entry));
        }
        // The map is captured by copy because s is a local that is returned: a reference to its
        // map could dangle. A pid without "exe" gives no path.
        s.host.executablePath = [executables = s.executables](int32_t pid) -> std::optional<std::string> {
            auto found = executables.find(pid);
            return found == executables.end() ? std::nullopt : std::optional(found->second);
        };
        s.host.workingDirectory = [folders = s.folders](int32_t pid) -> std::optional<std::string> {
            auto found = folders.find(pid);
            return found == folders.end() ? std::nullopt : std::optional(found->second);
        };
        // A missing list reads as an empty one, so a scenario names only what it needs.
        for (const auto& l : json.value("live", nlohmann::json::array())) {
            // "statusSince" sets both updatedAt and statusSince, so the two are equal in a loaded
            // scenario.
            s.live.push_back(LiveSession{.pid = l["pid"],
                                         .sessionId = l["sessionId"],
                                         .cwd = l["cwd"],
                                         .name = optional<std::string>(l, "name"),
                                         .status = l.value("status", "idle"),
                                         .hostSessionId = optional<std::string>(l, "hostSessionId"),
                                         .kind = optional<std::string>(l, "kind"),
                                         .bridgeSessionId = optional<std::string>(l, "bridgeSessionId"),
                                         .startedAt = at(l["startedAt"]),
                                         .updatedAt = at(l["statusSince"]),
                                         .statusSince = at(l["statusSince"])});
        }
        for (const auto& r : json.value("records", nlohmann::json::array())) {
            SessionRecord record;
            record.id = r["id"];
            record.desktopId = optional<std::string>(r, "desktopId");
            record.title = r["title"];
            record.model = optional<std::string>(r, "model");
            record.remoteControl = r.value("remoteControl", false);
            s.records.push_back(std::move(record));
        }
        // An empty array still makes a scan, dated at the scenario's instant, while a missing key
        // leaves environments without a value.
        if (json.contains("resources")) {
            EnvironmentScan scan;
            scan.date = s.now;
            for (const auto& r : json["resources"]) {
                // An unknown kind throws through value(). The state is fixed to "running", so a
                // scenario cannot describe a stopped resource. Memory, cpu, start and pid stay
                // empty when left out, which is not the same as 0.
                Resource resource{.id = r["id"],
                                  .kind = StoredJson::enumNamed<Resource::Kind>(r["kind"].get<std::string>()).value(),
                                  .name = r["name"],
                                  .provider = r.value("provider", "Docker"),
                                  .group = optional<std::string>(r, "group"),
                                  .state = "running",
                                  .memory = optional<int64_t>(r, "memory"),
                                  .cpu = optional<double>(r, "cpu"),
                                  .started = optionalAt(r, "started"),
                                  .pid = optional<int32_t>(r, "pid"),
                                  .keywords = r.value("keywords", std::vector<std::string>{})};
                if (r.contains("devContainer")) {
                    const auto& d = r["devContainer"];
                    DevContainer container("Dev container", optional<std::string>(d, "name"),
                                           optional<std::string>(d, "folder"));
                    container.hookInstalled = d.value("hookInstalled", false);
                    // Stays empty when left out: an unknown count, not a count of 0 processes.
                    container.claudeProcesses = optional<int>(d, "claudeProcesses");
                    resource.devContainer = container;
                }
                scan.resources.push_back(std::move(resource));
            }
            s.environments = std::move(scan);
        }
        for (const auto& c : json.value("commands", nlohmann::json::array())) s.commands.push_back(command(c));
        std::string hookLog = fixturePath("activity/" + folder + "/hook.jsonl");
        // The hook log is optional, and without it hook stays empty. The reader is given a copy in
        // the temporary folder, so it works on that and not on the fixture itself; temp has to
        // exist until the reading is done.
        if (auto text = Files::read(hookLog)) {
            std::string copy = temp.write("hook/events.jsonl", *text);
            HookLogReader reader;
            s.hook = reader.refresh(std::vector<std::string>{copy}, s.now);
        }
        return s;
    }

    // Reads one command. Without "end" the event has no end, and any source other than "hook"
    // counts as history, also a misspelt one.
    static ToolEvent command(const nlohmann::json& c) {
        ToolEvent event;
        event.id = c["id"];
        event.sessionId = c["session"];
        event.tool = c.value("tool", "Bash");
        event.summary = c["command"];
        event.start = at(c["start"]);
        event.end = optionalAt(c, "end");
        event.isBackground = c.value("background", false);
        event.cwd = optional<std::string>(c, "cwd");
        event.source = c.value("source", "history") == "hook" ? ToolEvent::Source::hook : ToolEvent::Source::history;
        return event;
    }

    ProcessTable table() const { return ProcessTable(now, processes); }

    // The commands are passed as a pointer to this scenario's own vector, while the hook records
    // are copied into a shared object. Without a hook log the pointer is null, so the build is
    // told that there is none and not that it was empty.
    ActivitySnapshot build(const std::optional<CodexActivity>& codex = std::nullopt) const {
        return Activity::build(now, table(), live, records, environments, &commands,
                               hook ? std::make_shared<const HookLogReader::Read>(*hook) : nullptr, {}, {}, codex,
                               host);
    }
};
