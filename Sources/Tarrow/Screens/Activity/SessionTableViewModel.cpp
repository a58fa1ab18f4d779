/*
 * Builds the table's lines from session data and holds no state: the caller passes the clock, the
 * process names and the settings in with each call. `lines` makes the main line first, then adds
 * resources, notable children and a count of the remaining children, in that order. The main
 * line's id becomes the prefix of the ids below it, so it has to be built before them. Texts,
 * colours and stop targets are settled here, which leaves the delegate only drawing and clicks.
 */
#include "Screens/Activity/SessionTableViewModel.h"

#include "Kit/Fmt.h"
#include "Kit/SessionStyles.h"

#include <algorithm>

namespace SessionRows {

namespace {

using Theme::Token;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// 2,000,000,000 bytes give a fraction of 2e9 / 8e9 = 0.25, and 12,000,000,000 give 1.5, passed on
// as it is. An unknown amount gives an empty bar, while the text is still made from the empty
// optional.
MemoryCellViewModel memoryCell(std::optional<int64_t> bytes, Theme::Paint color) {
    return {bytes ? static_cast<double>(*bytes) / largestMemory : 0, Fmt::memory(bytes), color};
}

// How long ago a tool call finished, or how long it has been running.
QString since(const ToolEvent& event, Instant now) {
    // A call without an end is still running, so its time counts from the start; a finished one
    // counts from its end.
    if (!event.end) return QStringLiteral("Running · ") + Fmt::duration(now - event.start);
    const double ago = now - *event.end;
    // 9.9 seconds still reads "just now" and 10 is the first value shown as a duration. An end
    // slightly later than `now` gives a negative number and also lands on "just now".
    return ago < 10 ? QStringLiteral("just now") : Fmt::duration(ago) + QStringLiteral(" ago");
}

TableLine sessionLine(const SessionInfo& info, const std::vector<TrackedResource>& resources, bool expanded,
                      bool canUnfold, const std::vector<SessionInfo>& listed, const Inputs& in) {
    SessionLine line;
    line.sessionId = info.id();
    line.expanded = expanded;
    line.canUnfold = canUnfold;
    line.title = qs(info.title);
    line.toggleName = (expanded ? QStringLiteral("Hide what ") : QStringLiteral("Show what ")) + line.title +
                      QStringLiteral(" started");
    // With one assistant in use the badge would tell nothing, so it stays unset unless Codex is
    // enabled.
    if (in.codexEnabled) line.assistant = SessionStyles::assistant(info.assistant);
    QStringList subtitle{qs(info.project)};
    // The project is the only entry at this point, so the note is joined to it. This must stay
    // ahead of the "open" part, or `last()` would be that part instead.
    if (info.devContainer) subtitle.last() += QStringLiteral(" · in dev container");
    subtitle << QStringLiteral("open ") + Fmt::duration(in.now - info.live.startedAt);
    // Counts the tracked resources only; child processes are not in the number even though they
    // too make the line unfoldable.
    if (!resources.empty()) subtitle << QStringLiteral("started %1").arg(resources.size());
    line.subtitle = subtitle.join(QStringLiteral(" · "));
    if (info.lastEvent) {
        line.tool = qs(ToolEvent::prettyTool(info.lastEvent->tool));
        line.summary = qs(info.lastEvent->summary);
        line.since = since(*info.lastEvent, in.now);
    } else {
        line.summary = QStringLiteral("–");
    }
    line.cpu =
        CpuFigures::cell({QStringLiteral("This session"), info.coreCpu(), std::nullopt, std::nullopt}, in.activeCores);
    line.memory = memoryCell(info.memory(), Token::process);
    line.state = SessionStyles::state(info.state, info.quietFor);
    line.openText = info.live.entrypoint == "claude-desktop" ? QStringLiteral("Open the Claude App")
                                                             : QStringLiteral("Show Folder in File Manager");
    line.stop = SessionStop::offer(info, listed, in.names);
    return {qs(info.id()), line};
}

// Ports are joined by commas within one part, and the parts by dots: ports 80 and 443 give "port
// 80, 443" after the detail. Ports and running time are left out when unknown.
QString resourceDetail(const Resource& resource, Instant now) {
    QStringList parts{qs(resource.detail)};
    if (!resource.ports.empty()) {
        QStringList ports;
        for (const std::string& port : resource.ports) ports << qs(port);
        parts << QStringLiteral("port ") + ports.join(QStringLiteral(", "));
    }
    if (resource.started) parts << QStringLiteral("running ") + Fmt::duration(now - *resource.started);
    return parts.join(QStringLiteral(" · "));
}

// The order matters: a dev container of kind `container` would be called "This container" if the
// kind were tested before `devContainer`.
QString cpuWhat(const Resource& resource) {
    if (resource.kind == Resource::Kind::vm) return QStringLiteral("This VM");
    if (resource.devContainer) return QStringLiteral("This dev container");
    if (resource.kind == Resource::Kind::container) return QStringLiteral("This container");
    return QStringLiteral("This process");
}

Theme::Paint kindColor(Resource::Kind kind) {
    switch (kind) {
    case Resource::Kind::vm: return Token::vm;
    case Resource::Kind::container: return Token::container;
    case Resource::Kind::process: return Token::leftover;
    }
    // Reached only by a value outside the three kinds; it gives the function a result on every
    // path.
    return Token::leftover;
}

TableLine resourceLine(const QString& prefix, const TrackedResource& item, const Inputs& in) {
    const Resource& resource = item.resource;
    const bool vm = resource.kind == Resource::Kind::vm;
    ResourceLine line;
    line.resourceId = resource.id;
    line.badge = PillStyles::kind(resource.kind, item.isLeftover, resource.devContainer.has_value());
    line.name = qs(resource.name);
    line.detail = resourceDetail(resource, in.now);
    line.link = SessionStyles::link(item.link, in.codexEnabled);
    // Only a link whose `started` is false reads "used it"; a resource without a link gets the
    // other text.
    line.linkNote = item.link && !item.link->started ? QStringLiteral("used it") : QStringLiteral("started it");
    // Names the VM process behind the figure: a VM's own pid, or Docker's VM for another resource
    // that reports cores. Anything else leaves it empty.
    std::optional<int32_t> vmPID;
    if (vm) vmPID = resource.pid;
    else if (resource.cores) vmPID = in.dockerVMPID;
    line.cpu = CpuFigures::cell({cpuWhat(resource), resource.cpu, resource.cores, vmPID}, in.activeCores);
    line.memory = memoryCell(resource.memory, kindColor(resource.kind));
    line.button = vm ? QStringLiteral("Suspend") : QStringLiteral("Stop");
    // A stop command, or a process to signal; an empty command would do nothing.
    line.canStop = (resource.stop && !resource.stop->empty()) ||
                   (resource.kind == Resource::Kind::process && resource.pid && *resource.pid > 0);
    line.item = item;
    return {prefix + QStringLiteral("/r:") + qs(resource.id), line};
}

TableLine processLine(const QString& prefix, const ProcessEntry& process, const Inputs& in) {
    ProcessLine line;
    line.pid = process.pid;
    line.badge = PillStyles::kind(Resource::Kind::process, false, false);
    // The bare name is kept apart from `line.name`, because the "MCP server" prefix below is for
    // display and the stop target at the end takes the name without it.
    const std::string name = in.names.of(process);
    line.name = qs(name);
    // Looks at the whole command line in any case, so "node /srv/MCP/server.js" gets the prefix
    // through its path alone.
    if (qs(process.command).contains(QStringLiteral("mcp"), Qt::CaseInsensitive))
        line.name.prepend(QStringLiteral("MCP server · "));
    line.command = qs(process.command);
    line.note = QStringLiteral("Child process · pid %1").arg(process.pid);
    line.cpu =
        CpuFigures::cell({QStringLiteral("This process"), process.cpu, std::nullopt, std::nullopt}, in.activeCores);
    line.memory = memoryCell(process.memory, Token::process);
    line.stop = SessionStop::processTarget(process, name);
    return {prefix + QStringLiteral("/p:") + QString::number(process.pid), line};
}

} // namespace

// Either limit is enough, and both are strict: a child at exactly 20,000,000 bytes and 1.0 % stays
// out. One at 5,000,000 bytes and 3 % gets in on its CPU but sorts by its memory, below the larger
// ones.
std::vector<ProcessEntry> notableChildren(const std::vector<ProcessEntry>& children) {
    std::vector<ProcessEntry> notable;
    std::copy_if(children.begin(), children.end(), std::back_inserter(notable),
                 [](const ProcessEntry& child) { return child.memory > 20'000'000 || child.cpu > 1.0; });
    std::stable_sort(notable.begin(), notable.end(),
                     [](const ProcessEntry& a, const ProcessEntry& b) { return a.memory > b.memory; });
    return notable;
}

std::vector<TableLine> lines(const SessionInfo& info, const std::vector<TrackedResource>& resources, bool expanded,
                             const std::vector<SessionInfo>& listed, const Inputs& in) {
    const bool canUnfold = !resources.empty() || !info.children.empty();
    std::vector<TableLine> out{sessionLine(info, resources, expanded, canUnfold, listed, in)};
    if (!expanded || !canUnfold) return out;
    // A copy, not a reference: the `push_back` calls below may move the vector's elements, and a
    // reference into the first one would then dangle.
    const QString prefix = out.front().id;
    for (const TrackedResource& item : resources) out.push_back(resourceLine(prefix, item, in));
    const std::vector<ProcessEntry> notable = notableChildren(info.children);
    for (const ProcessEntry& process : notable) out.push_back(processLine(prefix, process, in));
    // `notable` is a subset of the children, so the unsigned subtraction cannot wrap. Six children
    // with two notable ones give "4 small processes: shells and helpers"; with none left over the
    // line is dropped.
    const size_t small = info.children.size() - notable.size();
    if (small > 0)
        out.push_back(
            {prefix + QStringLiteral("/small"),
             SmallProcessesLine{QString::number(small) +
                                (small == 1 ? QStringLiteral(" small process") : QStringLiteral(" small processes")) +
                                QStringLiteral(": shells and helpers")}});
    return out;
}

} // namespace SessionRows
