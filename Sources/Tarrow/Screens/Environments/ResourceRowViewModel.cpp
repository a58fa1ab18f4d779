/*
 * Turns one scanned resource, with what the model knows about sessions and hook changes, into the
 * finished texts and flags of a table row. `row` is the entry point: it copies the tracked item
 * into the view model, then fills the cells through the smaller functions. `who` depends only on a
 * link and the lookup, so it serves any line that has a "Started by" cell. Nothing is kept between
 * calls, and the current time is passed in, so equal input gives an equal model that can be
 * compared with the last one.
 */
#include "Screens/Environments/ResourceRowViewModel.h"

#include "Kit/Fmt.h"
#include "Kit/SessionStyles.h"

namespace ResourceRows {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

bool isDevPod(const Resource& resource) { return resource.devContainer && resource.devContainer->tool == "DevPod"; }

} // namespace

// Either the callback may be unset or it may know no name; both end in the short form. The
// callback is tested first because calling an empty `std::function` throws. An id shorter than 8
// characters is kept whole.
QString sessionName(const std::string& sessionId, const SessionLookup& lookup) {
    if (lookup.sessionName)
        if (auto name = lookup.sessionName(sessionId)) return text(*name);
    return QStringLiteral("Session ") + text(sessionId).left(8);
}

// The pill is chosen before the early return, so a cell without a link still has one, while its
// session id and texts stay empty. An absent `sessionId` is what tells the view to show no button.
WhoCellViewModel who(const std::optional<Attribution>& link, const SessionLookup& lookup) {
    WhoCellViewModel cell;
    cell.pill = SessionStyles::link(link, lookup.codexEnabled);
    if (!link) return cell;
    if (lookup.codexEnabled) {
        // With Codex on, a session counts as Claude unless `isCodex` is set and says otherwise.
        const bool codex = lookup.isCodex && lookup.isCodex(link->sessionId);
        cell.assistant = SessionStyles::assistant(codex ? Assistant::codex : Assistant::claude);
    }
    cell.sessionId = link->sessionId;
    // Only a session that started the resource is named bare: "Fix the login test" if it did,
    // "Used by Fix the login test" if it didn't.
    cell.sessionText = (link->started ? QString() : QStringLiteral("Used by ")) + sessionName(link->sessionId, lookup);
    if (link->command) cell.sessionHelp = QStringLiteral("“") + text(*link->command) + QStringLiteral("”");
    return cell;
}

// The narrower cases come first: a DevPod workspace also has `devContainer` set, so testing that
// earlier would label it "Dev Containers". The provider's own name is the last resort.
std::optional<QString> runtimeTag(const Resource& resource) {
    if (resource.kind != Resource::Kind::container) return std::nullopt;
    if (isDevPod(resource)) return QStringLiteral("DevPod");
    if (resource.devContainer) return QStringLiteral("Dev Containers");
    if (resource.provider == "Apple container") return QStringLiteral("Apple");
    return text(resource.provider);
}

// For a DevPod workspace with provider "Docker" and folder "/work/app" this gives "A DevPod
// workspace, running in Docker · /work/app"; without a dev container, just "Run by Docker".
QString runtimeTagHelp(const Resource& resource) {
    if (!resource.devContainer) return QStringLiteral("Run by ") + text(resource.provider);
    QString help = isDevPod(resource) ? QStringLiteral("A DevPod workspace") : QStringLiteral("A dev container");
    help += QStringLiteral(", running in ") + text(resource.provider);
    if (resource.devContainer->folder) help += QStringLiteral(" · ") + text(*resource.devContainer->folder);
    return help;
}

// The cases are tried in order: no folder, a change under way, then installed or not. A failed
// change doesn't count as installed or removed: the line falls back to what the scan saw and adds
// the failure. So a failed removal with `hookInstalled` true still reads "Reporting sessions",
// with "Couldn’t remove the hook" as its failure.
DevHookLineViewModel devHookLine(const DevContainer& dev, const ContainerHookChange* change) {
    using Kind = DevHookLineViewModel::Kind;
    using State = ContainerHookChange::State;
    DevHookLineViewModel line;
    if (!dev.folder) {
        line.text = QStringLiteral("Can’t report sessions");
        line.help = QStringLiteral(
            "Its project isn’t in a folder on this computer (cloned into the container), so the hook has nowhere to "
            "go");
        return line;
    }
    line.folder = dev.folder;
    line.realFolder = dev.realFolder;
    if (change && change->state == State::underWay) {
        line.kind = Kind::changing;
        line.text = change->remove ? QStringLiteral("Removing the hook…") : QStringLiteral("Adding the hook…");
        line.help = QStringLiteral("Changing the hook in its project’s .claude folder");
        return line;
    }
    // Done, the change shows before the scan has caught up with it.
    const bool installed = change && change->state == State::done ? !change->remove : dev.hookInstalled;
    if (installed) {
        line.kind = Kind::reporting;
        line.text = QStringLiteral("Reporting sessions");
        line.help = QStringLiteral(
            "Claude sessions in this dev container report to the app, through the hook in its "
            "project’s .claude folder. Right-click the row to stop.");
    } else {
        line.kind = Kind::offer;
        line.text = QStringLiteral("Report sessions…");
        line.help = QStringLiteral("Have Claude sessions in this dev container report to the app");
    }
    if (change && change->state == State::failed) {
        line.failure =
            change->remove ? QStringLiteral("Couldn’t remove the hook") : QStringLiteral("Couldn’t add the hook");
        line.failureHelp = text(change->message);
    }
    return line;
}

// The dev container test must precede the container test, or such a container would get the
// plainer title.
QString cpuTitle(const Resource& resource) {
    if (resource.kind == Resource::Kind::vm) return QStringLiteral("This VM");
    if (resource.devContainer) return QStringLiteral("This dev container");
    if (resource.kind == Resource::Kind::container) return QStringLiteral("This container");
    return QStringLiteral("This process");
}

QString runningFor(const std::optional<Instant>& started, Instant now) {
    if (!started) return QStringLiteral("–");
    return Fmt::duration(now - *started);
}

ResourceRowViewModel row(const TrackedResource& item, int indent, const SessionLookup& lookup, Instant now) {
    const Resource& resource = item.resource;
    const bool vm = resource.kind == Resource::Kind::vm;
    ResourceRowViewModel model;
    model.item = item;
    model.indent = indent;
    model.name = text(resource.name);
    model.semibold = indent == 0;
    if (resource.devContainer) {
        const DevContainer& dev = *resource.devContainer;
        // Hook changes are keyed by project folder, so a dev container without one can't have a
        // change. `end()` stands for both "no folder" and "no change" and becomes a null pointer.
        const auto change = dev.folder ? lookup.hookChanges.find(*dev.folder) : lookup.hookChanges.end();
        model.devHook = devHookLine(dev, change == lookup.hookChanges.end() ? nullptr : &change->second);
    }
    if (!resource.ports.empty()) {
        QStringList ports;
        for (const auto& port : resource.ports) ports << text(port);
        model.ports = QStringLiteral("port ") + ports.join(QStringLiteral(", "));
    }
    model.tag = runtimeTag(resource);
    if (model.tag) model.tagHelp = runtimeTagHelp(resource);
    model.detail = text(resource.detail);
    model.memory = Fmt::memory(resource.memory);
    // A virtual machine shows its own cores; a container reports the cores of the machine that
    // runs Docker, so its per-core view shows that machine's.
    std::optional<int32_t> vmPID;
    // The VM's own pid is used even when it has no per-core figures; other resources get Docker's
    // VM only when they do have them.
    if (vm) vmPID = resource.pid;
    else if (resource.cores) vmPID = lookup.dockerVMPID;
    model.cpu = CpuFigures::cell({cpuTitle(resource), resource.cpu, resource.cores, vmPID}, lookup.activeCores);
    model.running = runningFor(resource.started, now);
    model.who = who(item.link, lookup);
    model.button = vm ? QStringLiteral("Suspend") : QStringLiteral("Stop");
    // A process needs only a pid to be stoppable, whereas a VM or container must carry its own
    // `stop`.
    model.canStop = resource.stop.has_value() || (resource.kind == Resource::Kind::process && resource.pid.has_value());
    // The menu copies the bare command, without the curly quotes that `who` puts round it for the
    // help text.
    if (item.link) {
        model.showSession = item.link->sessionId;
        if (item.link->command) model.copyCommand = text(*item.link->command);
    }
    // Set only while the line reads as reporting, so the menu entry is absent during a change and
    // comes back if a removal fails. `folder` is always filled here, since `devHookLine` returns
    // early without one.
    if (model.devHook && model.devHook->kind == DevHookLineViewModel::Kind::reporting)
        model.stopReportingFolder = model.devHook->folder;
    return model;
}

} // namespace ResourceRows
