/*
 * Carries out what the user asks of sessions, running items and Docker volumes. A stop takes two
 * steps: `requestStop` leaves a worded request in the model, with the start times of the processes
 * it would signal, and `perform` runs the confirmed one on a thread of its own. Volume scans and
 * deletions go through the loops' volume executor instead, one after another. The model's busy,
 * loading and deleting flags are set before the work is handed over and cleared in the step back
 * on the GUI thread.
 */
#include "Model/SessionActions.h"

#include "Model/AppModel.h"
#include "Model/DemoRefusal.h"
#include "Model/MonitorService.h"
#include "Model/OffGuiThread.h"
#include "Model/RefreshLoops.h"
#include "Model/StopWork.h"
#include "Support/ClaudePaths.h"
#include "ZovazozErar/Format.h"

#include <QPointer>

#include <algorithm>
#include <thread>

namespace {

// Looks at the session's own process first, then at its children; none when the pid belongs to
// neither.
std::optional<Instant> startOfSession(const SessionInfo& session, int32_t pid) {
    if (session.process && session.process->pid == pid) return session.process->started;
    for (const ProcessEntry& child : session.children)
        if (child.pid == pid) return child.started;
    return std::nullopt;
}

// The start of `pid` as the request itself or the snapshot the user saw has it.
std::optional<Instant> knownStart(const StopRequest& request, const ActivitySnapshot& snapshot, int32_t pid) {
    if (request.session)
        if (auto started = startOfSession(*request.session, pid)) return started;
    // The request's targets go in front, so for a pid found in both lists the request's start
    // wins. An entry without a start is passed over, and a later one may still supply it.
    std::vector<TrackedResource> resources = request.targets;
    resources.insert(resources.end(), snapshot.resources.begin(), snapshot.resources.end());
    for (const TrackedResource& tracked : resources)
        if (tracked.resource.kind == Resource::Kind::process && tracked.resource.pid == pid && tracked.resource.started)
            return tracked.resource.started;
    for (const auto* list : {&snapshot.sessions, &snapshot.codexSessions})
        for (const SessionInfo& session : *list)
            if (auto started = startOfSession(session, pid)) return started;
    return std::nullopt;
}

// Records when each process the request signals started: as shown, else as the process
// table has it now. A process that is already gone gets none and will not be signalled.
void recordStarts(StopRequest& request, const ActivitySnapshot& snapshot, const StopWork::Tools& tools) {
    // The system reuses pids, so the number alone can't tell the process the user saw from a later
    // one. The lookup in the process table is only the fallback, as it describes the present and
    // not what was shown.
    for (int32_t pid : StopWork::signalledPids(request)) {
        std::optional<Instant> started = knownStart(request, snapshot, pid);
        if (!started && tools.startOf) started = tools.startOf(pid);
        if (started) request.starts[pid] = *started;
    }
}

// "“a”", "“a” and “b”", "“a”, “b” and “c”".
std::string quotedList(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // The last name gets " and ", the others a comma. With three names, i = 1 gives ", " (2 is
        // not 3) and i = 2 gives " and ".
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += "\u201c" + names[i] + "\u201d";
    }
    return text;
}

// What a stop does to each kind of item, naming the items: virtual machines are suspended,
// containers stopped and processes ended.
std::string stopDetail(const std::vector<TrackedResource>& targets) {
    // Sorted by kind first, so each kind gets one sentence however the targets are mixed. A
    // container, a virtual machine and a second container give two sentences: the machine's, then
    // one naming both containers in their given order.
    std::vector<std::string> vms, containers, processes;
    for (const TrackedResource& target : targets) {
        switch (target.resource.kind) {
        case Resource::Kind::vm: vms.push_back(target.resource.name); break;
        case Resource::Kind::container: containers.push_back(target.resource.name); break;
        case Resource::Kind::process: processes.push_back(target.resource.name); break;
        }
    }
    std::vector<std::string> sentences;
    if (!vms.empty())
        sentences.push_back(quotedList(vms) + (vms.size() == 1
                                                   ? " is suspended, so it can carry on later where it left off."
                                                   : " are suspended, so they can carry on later where they "
                                                     "left off."));
    if (!containers.empty())
        sentences.push_back(quotedList(containers) +
                            (containers.size() == 1
                                 ? " stops: anything it holds in memory is lost, but it can be started again and its "
                                   "data in volumes is kept."
                                 : " stop: anything they hold in memory is lost, but they can be started again and "
                                   "their data in volumes is kept."));
    if (!processes.empty())
        sentences.push_back(quotedList(processes) + (processes.size() == 1
                                                         ? " ends, and anything it holds in memory is lost."
                                                         : " end, and anything they hold in memory is lost."));
    std::string detail;
    // A space goes before each sentence but the first; with no targets the text stays empty.
    for (const std::string& sentence : sentences) detail += (detail.empty() ? "" : " ") + sentence;
    return detail;
}

} // namespace

SessionActions::SessionActions(AppModel& model, const ModelServices& services, RefreshLoops& loops)
    : model_(model), services_(services), loops_(loops) {}

void SessionActions::show(const std::string& sessionId) {
    const auto& codexSessions = model_.codexSessions();
    // An id missing from the Codex list is taken for a Claude Code session without a further look,
    // so one that has just vanished from that list leads to the sessions screen.
    bool codex = std::any_of(codexSessions.begin(), codexSessions.end(),
                             [&](const CodexSession& session) { return session.id == sessionId; });
    if (codex) {
        if (model_.section() != AppSection::codexSessions) model_.setSection(AppSection::codexSessions);
        model_.setSelectedCodexSession(sessionId);
        return;
    }
    if (model_.section() != AppSection::sessions) model_.setSection(AppSection::sessions);
    model_.select(sessionId);
}

// ---- Stops.

void SessionActions::requestStop(const SessionInfo& session) {
    // A pid of 0 or below names no single process: on Linux a signal sent to such a number goes to
    // a process group, or with -1 to every process the user may signal.
    if (session.live.pid <= 0) return;
    StopRequest request;
    request.id = QUuid::createUuid();
    request.title = "Stop \u201c" + session.title + "\u201d?";
    request.detail =
        "This ends the Claude Code process for this session, as closing it would. Anything Claude is "
        "doing now is interrupted. Its chat history is kept, so you can resume it later.";
    request.button = "Stop session";
    request.session = session;
    // Done when the question is asked, not when it is confirmed, so the starts belong to the
    // processes on screen at that moment. It needs `session` set, since the pids are worked out
    // from the request.
    recordStarts(request, model_.activity(), services_.desktop.stop);
    model_.setStopRequest(std::move(request));
}

void SessionActions::requestStop(const std::vector<TrackedResource>& targets, const std::optional<std::string>& title) {
    if (targets.empty()) return;
    // One target is named, three become "3 items". A given title replaces the whole question,
    // label included.
    std::string label = targets.size() == 1 ? "\u201c" + targets.front().resource.name + "\u201d"
                                            : std::to_string(targets.size()) + " items";
    // One virtual machine among the targets is enough for the "Suspend" button; the detail text
    // says what happens to the rest.
    bool suspends = std::any_of(targets.begin(), targets.end(), [](const TrackedResource& target) {
        return target.resource.kind == Resource::Kind::vm;
    });
    StopRequest request;
    request.id = QUuid::createUuid();
    request.title = title.value_or("Stop " + label + "?");
    request.detail = stopDetail(targets);
    request.button = suspends ? "Suspend" : "Stop";
    request.targets = targets;
    recordStarts(request, model_.activity(), services_.desktop.stop);
    model_.setStopRequest(std::move(request));
}

void SessionActions::perform(const StopRequest& confirmed) {
    // A copy first: the request may be the pending one, which is cleared here.
    StopRequest request = confirmed;
    // Cleared ahead of the demo test, so the question goes away in the demo too.
    model_.setStopRequest(std::nullopt);
    if (model_.isDemo())
        return model_.setLastMessage(DemoRefusal::sentence("Nothing was stopped"), MessageKind::failure);
    model_.setIsBusy(true);
    QPointer<AppModel> self(&model_);
    // The thread is detached and nobody waits for it, so it takes its own copies of the request
    // and the tools. The model is held by a `QPointer`, as it may be gone before the stop has
    // finished.
    std::thread([self, loops = &loops_, request = std::move(request), tools = services_.desktop.stop] {
        StopWork::Outcome outcome = StopWork::run(request, tools);
        // The loops live as long as the model, which the hop back needs.
        OffGuiThread::handBack(self, [outcome, loops](AppModel& model) {
            model.setIsBusy(false);
            model.setLastMessage(StopWork::message(outcome),
                                 outcome.failures > 0 ? MessageKind::failure : MessageKind::result);
            // Shown at once, also while live updates are paused, and after a pass that was
            // under way, which may have read the world before the stop.
            loops->refreshActivityAfterChange();
            loops->refreshEnvironmentsAfterChange();
        });
    }).detach();
}

// ---- Where a session runs.

void SessionActions::openInClaude(const SessionInfo& session) {
    const DesktopServices& desktop = services_.desktop;
    // A dev folder wins over the entrypoint, so such a session shows its folder even when it came
    // from the desktop app.
    if (session.devFolder) return showFolder(*session.devFolder);
    // The demo's desktop-app sessions are made up: there is no app on Linux to open them in.
    if (session.live.entrypoint == "claude-desktop" && model_.isDemo())
        return model_.setLastMessage(std::string(DemoRefusal::cantOpenClaude), MessageKind::failure);
    // Both functions may be unset, and the app may not be found; each of these cases falls through
    // to showing the session's working folder.
    if (session.live.entrypoint == "claude-desktop" && desktop.findClaudeApp && desktop.launch)
        if (auto entry = desktop.findClaudeApp()) return desktop.launch(*entry);
    showFolder(session.live.cwd);
}

void SessionActions::showFolder(const std::string& folder) {
    const DesktopServices& desktop = services_.desktop;
    // The demo's sessions are made up, and so are their folders (this computer's storage,
    // which the storage screens show, is not).
    const std::string shown = Folder::shortPath(folder, services_.paths.home);
    // Tested on the shortened path, where a leading "~" stands for the home folder. In the demo,
    // other paths go on to `reveal` as usual.
    if (model_.isDemo() && shown.starts_with('~'))
        return model_.setLastMessage(DemoRefusal::cantShow(shown), MessageKind::failure);
    // Without a `reveal` function nothing happens and no message appears; the message is for a
    // call that returned false.
    if (desktop.reveal && !desktop.reveal(folder))
        model_.setLastMessage("Couldn\u2019t show " + shown + ": the folder no longer exists.", MessageKind::failure);
}

void SessionActions::openFile(const std::string& path) {
    if (services_.desktop.open) services_.desktop.open(path);
}

// Takes the first virtual machine in the latest scan that has a `cores` value. None before a first
// scan has arrived, or when no machine in it qualifies.
std::optional<int32_t> SessionActions::dockerVMPID() const {
    const auto& environments = model_.environments();
    if (!environments) return std::nullopt;
    for (const Resource& resource : environments->resources)
        if (resource.kind == Resource::Kind::vm && resource.cores) return resource.pid;
    return std::nullopt;
}

// ---- Docker volumes.

void SessionActions::refreshVolumes() {
    // A scan is also skipped during a deletion, which ends with a scan of its own.
    if (model_.isDemo() || loops_.closed() || model_.volumesLoading() || model_.volumesDeleting()) return;
    model_.setVolumesLoading(true);
    loops_.volumeQueue().run(
        &model_, [monitor = services_.monitor, now = services_.now] { return monitor->volumes(now()); },
        [](AppModel& model, Volumes::Scan scan) {
            model.setVolumeScan(std::move(scan));
            model.setVolumesLoading(false);
        });
}

void SessionActions::deleteVolumes(std::vector<ContainerVolume> volumes) {
    if (model_.isDemo())
        return model_.setLastMessage(DemoRefusal::sentence("Nothing was deleted"), MessageKind::failure);
    // A scan under way does not block a deletion: both use the same serial executor, so the
    // deletion waits its turn behind it. A second deletion is turned away until the first has
    // reported back.
    if (loops_.closed() || model_.volumesDeleting()) return;
    model_.setVolumesDeleting(true);
    struct Deletion {
        Volumes::Outcome outcome;
        Volumes::Scan scan;
    };
    loops_.volumeQueue().run(
        &model_,
        [monitor = services_.monitor, now = services_.now, volumes = std::move(volumes)] {
            Deletion deletion;
            deletion.outcome = monitor->deleteVolumes(volumes);
            // Scanned in the same job, right after the deletion, so no other volume job can come
            // between and the list shown reflects what the deletion left.
            deletion.scan = monitor->volumes(now());
            return deletion;
        },
        [](AppModel& model, Deletion deletion) {
            model.setVolumeScan(std::move(deletion.scan));
            model.setVolumesDeleting(false);
            // One failure is enough to mark the message as a failure, even if other volumes were
            // deleted.
            model.setLastMessage(volumeDeletionMessage(deletion.outcome),
                                 deletion.outcome.failures.empty() ? MessageKind::result : MessageKind::failure);
        });
}

// Builds up to two sentences, one for deletions and one for failures, and returns an empty text
// when there were neither. With 1 deleted and 3 failed it reads "Deleted 1 volume, freeing …" and
// then "3 couldn’t be deleted:" with the first two failure texts, joined by "; ".
std::string SessionActions::volumeDeletionMessage(const Volumes::Outcome& outcome) {
    std::string message;
    if (size_t deleted = outcome.deleted.size(); deleted > 0)
        message = "Deleted " + std::to_string(deleted) + " volume" + (deleted == 1 ? "" : "s") + ", freeing " +
                  ZovazozErar::Format::bytes(outcome.freed) + ".";
    if (size_t failed = outcome.failures.size(); failed > 0) {
        if (!message.empty()) message += " ";
        // Only the first two are shown; the count holds them all.
        message += std::to_string(failed) + " couldn’t be deleted: " + outcome.failures[0];
        if (failed > 1) message += "; " + outcome.failures[1];
    }
    return message;
}
