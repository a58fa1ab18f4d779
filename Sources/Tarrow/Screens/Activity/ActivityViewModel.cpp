/*
 * Turns one snapshot of the sessions and what they started, plus the view's unfolded rows and
 * show-all choice, into the texts, figures and colours of the Activity page. build fills the page
 * from top to bottom, and the helpers here work from their arguments alone, keeping nothing
 * between calls. The Codex switch decides the wording, the number of tile rows and whether Codex
 * sessions join the table. An owned tile's figure and its note are worked out from the same items
 * and child count, so the two must be changed together.
 */
#include "Screens/Activity/ActivityViewModel.h"

#include "Kit/Fmt.h"

#include <algorithm>
#include <map>

namespace ActivitySummaries {

namespace {

using Theme::Token;
using Inputs = ActivityViewModel::Inputs;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Every count but 1 takes the plural ending, so 2 with "process" and "es" gives "2 processes".
QString counted(size_t count, const char* noun, const char* plural) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(noun) +
           (count == 1 ? QString() : QString::fromLatin1(plural));
}

// The callback picks the bytes of one item and so also decides what a missing reading counts as.
// An empty list sums to 0.
template <typename Item>
int64_t memorySum(const std::vector<Item>& items, auto memory) {
    int64_t sum = 0;
    for (const Item& item : items) sum += memory(item);
    return sum;
}

// Leftovers come first: quiet sessions are looked at only when nothing was left running, which
// keeps the page to one banner. A leftover without a memory reading adds 0, so the figure covers
// just the items that have one.
std::optional<ActivityBanner> banner(const ActivitySnapshot& a, bool codexEnabled) {
    const std::vector<TrackedResource> leftovers = a.leftovers();
    if (!leftovers.empty()) {
        const int64_t memory =
            memorySum(leftovers, [](const TrackedResource& item) { return item.resource.memory.value_or(0); });
        // With Codex on, the sessions may be either assistant's.
        return ActivityBanner{Token::red, QStringLiteral("Left running: ") + leftoverSummary(leftovers),
                              QStringLiteral("Started by ") + (codexEnabled ? QString() : QStringLiteral("Claude ")) +
                                  QStringLiteral("sessions that have since closed. They still use ") +
                                  Fmt::memory(memory) + QStringLiteral(" of memory."),
                              ActivityTarget::environments};
    }
    std::vector<SessionInfo> quiet = a.idle();
    // The limit itself is not enough: a session idle for exactly 43200 seconds is dropped and one
    // idle for 43201 stays.
    std::erase_if(quiet,
                  [](const SessionInfo& session) { return !(session.quietFor > ActivityViewModel::quietAfter); });
    if (quiet.empty()) return std::nullopt;
    const int64_t memory = memorySum(quiet, [](const SessionInfo& session) { return session.memory(); });
    return ActivityBanner{
        Token::amber,
        (quiet.size() == 1 ? QStringLiteral("1 session has")
                           : QString::number(quiet.size()) + QStringLiteral(" sessions have")) +
            QStringLiteral(" been idle for over 12 hours"),
        QStringLiteral("They hold ") + Fmt::memory(memory) + QStringLiteral(" of memory between them."),
        ActivityTarget::sessions};
}

// The child processes the sessions' rows list with a Stop button (a server a session started
// in the background stays its child while the session runs): owned as much as what the
// session started elsewhere, so the owned tiles count them too.
size_t stoppableChildren(const std::vector<SessionInfo>& sessions) {
    size_t count = 0;
    for (const SessionInfo& session : sessions) count += SessionRows::notableChildren(session.children).size();
    return count;
}

// Items and children are added for the figure, so 2 items and 1 child show "3". With neither, the
// colour is left unset and the "0" appears in the primary text colour instead of amber.
CountTile ownedTile(const QString& label, const std::vector<TrackedResource>& items, size_t children,
                    ActivityTarget target) {
    return {label, QString::number(items.size() + children), startedSummary(items, children),
            items.empty() && children == 0 ? std::nullopt : std::optional<Theme::Paint>(Token::amber), target};
}

std::vector<std::vector<CountTile>> tileRows(const ActivitySnapshot& a, const std::vector<SessionInfo>& listed,
                                             const Inputs& in) {
    // Without Codex there is a single row of two tiles. With it there are two rows, Claude's above
    // Codex's, and the started items have to be divided between them.
    const std::vector<TrackedResource> started = a.started();
    if (!in.codexEnabled)
        return {{{QStringLiteral("Sessions open"), QString::number(listed.size()), stateSummary(listed), Token::accent,
                  ActivityTarget::sessions},
                 ownedTile(QStringLiteral("Claude owned"), started, stoppableChildren(a.sessions),
                           ActivityTarget::claudeEnvironments)}};
    // Each started item lands in exactly one of the two lists, so their sizes add up to the number
    // started. An item with no link is looked up under the empty id, so the model's set decides
    // its side as well.
    std::vector<TrackedResource> claude, codex;
    for (const TrackedResource& item : started)
        (in.codexSessions.contains(item.link ? item.link->sessionId : std::string()) ? codex : claude).push_back(item);
    return {{{QStringLiteral("Claude sessions open"), QString::number(a.sessions.size()), stateSummary(a.sessions),
              Token::accent, ActivityTarget::sessions},
             ownedTile(QStringLiteral("Claude owned"), claude, stoppableChildren(a.sessions),
                       ActivityTarget::claudeEnvironments)},
            {{QStringLiteral("Codex sessions open"), QString::number(a.codexSessions.size()),
              stateSummary(a.codexSessions), Token::codex, ActivityTarget::codexSessions},
             ownedTile(QStringLiteral("Codex owned"), codex, stoppableChildren(a.codexSessions),
                       ActivityTarget::codexEnvironments)}};
}

// Where the assistants' memory goes. The resource parts count what the memory tile counts
// (what Claude's sessions started or used), so the parts add up to its figure.
std::vector<MemoryPart> memoryParts(const ActivitySnapshot& a) {
    const int64_t vms = a.startedMemoryOf(Resource::Kind::vm);
    const int64_t containers = a.startedMemoryOf(Resource::Kind::container);
    const int64_t processes = a.startedMemoryOf(Resource::Kind::process);
    // The order here is the order of the parts on the page. The legends start empty because they
    // are written below, for the parts that are kept.
    const std::vector<MemoryPart> all{
        {QStringLiteral("Sessions"), a.sessionMemory(), Token::process, {}},
        {QStringLiteral("Virtual machines"), vms, Token::vm, {}},
        {QStringLiteral("Containers"), containers, Token::container, {}},
        {QStringLiteral("Claude app"), a.appMemory, Theme::Paint(Token::gray, 0.5), {}},
        {QStringLiteral("Background processes"), processes, Token::leftover, {}},
    };
    std::vector<MemoryPart> kept;
    // The loop takes a copy because the list is const, then completes the legend and moves the
    // copy out.
    for (MemoryPart part : all) {
        if (part.bytes <= 0) continue;
        part.legend = part.label + QLatin1Char(' ') + Fmt::memory(part.bytes);
        kept.push_back(std::move(part));
    }
    return kept;
}

} // namespace

QString leftoverSummary(const std::vector<TrackedResource>& items) {
    // Items are grouped by name alone, so two resources of different kinds with the same name
    // count as one entry of 2.
    std::map<std::string, size_t> counts;
    for (const TrackedResource& item : items) ++counts[item.resource.name];
    std::vector<std::string> texts;
    for (const auto& [name, count] : counts) texts.push_back(count == 1 ? name : std::to_string(count) + " " + name);
    // The map is in name order, but the finished texts need their own sort because a count changes
    // where a text belongs. Two node, one api, one postgres and one redis become "2 node", "api",
    // "postgres", "redis", and the cut below leaves "2 node, api, postgres".
    std::sort(texts.begin(), texts.end()); // UTF-8 bytes sort in code-point order
    if (texts.size() > 3) texts.resize(3);
    QStringList out;
    for (const std::string& text : texts) out << qs(text);
    return out.join(QStringLiteral(", "));
}

// The three states are counted separately, so a session in some other state adds to none of them
// and the numbers can add up to less than the list's size.
QString stateSummary(const std::vector<SessionInfo>& sessions) {
    auto count = [&](SessionInfo::State state) {
        return std::count_if(sessions.begin(), sessions.end(),
                             [&](const SessionInfo& session) { return session.state == state; });
    };
    return QStringLiteral("%1 working · %2 waiting · %3 idle")
        .arg(count(SessionInfo::State::working))
        .arg(count(SessionInfo::State::waiting))
        .arg(count(SessionInfo::State::idle));
}

QString startedSummary(const std::vector<TrackedResource>& items, size_t children) {
    if (items.empty() && children == 0) return QStringLiteral("No VMs, containers or background processes");
    // The children start off the process count: 2 children and 1 process item read "3 processes".
    size_t vms = 0, dev = 0, containers = 0, processes = children;
    for (const TrackedResource& item : items) {
        const Resource& resource = item.resource;
        if (resource.kind == Resource::Kind::vm) ++vms;
        if (resource.devContainer) ++dev;
        if (resource.kind == Resource::Kind::container) ++containers;
        if (resource.kind == Resource::Kind::process) ++processes;
    }
    // A dev container of kind container was counted twice above, so it is taken out here: 3
    // containers, one of them a dev container, read "1 dev container · 2 containers". The min
    // keeps the unsigned count from wrapping below 0 if dev is the larger number.
    containers -= std::min(containers, dev);
    QStringList parts;
    if (vms > 0) parts << counted(vms, "VM", "s");
    if (dev > 0) parts << counted(dev, "dev container", "s");
    if (containers > 0) parts << counted(containers, "container", "s");
    if (processes > 0) parts << counted(processes, "process", "es");
    return parts.join(QStringLiteral(" · "));
}

// Candidates are tried in the order sessions, started items, desktop app. Only a strictly higher
// load replaces the leader, so the earlier one wins a tie.
QString busiest(const ActivitySnapshot& a) {
    std::optional<std::pair<std::string, double>> top;
    auto consider = [&](const std::string& name, double cpu) {
        if (!top || cpu > top->second) top.emplace(name, cpu);
    };
    for (const SessionInfo& session : a.sessions) consider(session.title, session.coreCpu());
    for (const TrackedResource& item : a.started()) consider(item.resource.name, item.resource.cpu.value_or(0));
    // The app is considered unconditionally, which guarantees that top holds a value when it is
    // read below, even with no sessions or items.
    consider("Claude app", a.appCoreCpu);
    // With node at 12 and the app at 3 this gives "mostly node". A top load of exactly 1.0 still
    // reads "quiet".
    return top->second > 1.0 ? QStringLiteral("mostly ") + qs(top->first) : QStringLiteral("quiet");
}

} // namespace ActivitySummaries

ActivityViewModel ActivityViewModel::build(const Inputs& in, Instant now) {
    using namespace ActivitySummaries;
    const ActivitySnapshot& a = in.snapshot;
    ActivityViewModel vm;
    vm.subtitle = in.codexEnabled
                      ? QStringLiteral(
                            "What each of your AI agents’ sessions is doing now, and everything they’ve started. "
                            "Graphs show Claude’s share, live")
                      : QStringLiteral(
                            "What every Claude session is doing now, and everything it has started. Graphs show "
                            "Claude’s share, live");
    // The qualified name is needed: inside this member function a bare banner would find the
    // struct's own field and hide the helper. The same goes for tileRows below.
    vm.banner = ActivitySummaries::banner(a, in.codexEnabled);

    // Codex sessions go after Claude's, so the short table fills with Claude's first. With 5 and 6
    // open, it lists all 5 of Claude's and 3 of Codex's.
    std::vector<SessionInfo> listed = a.sessions;
    if (in.codexEnabled) listed.insert(listed.end(), a.codexSessions.begin(), a.codexSessions.end());
    vm.tileRows = ActivitySummaries::tileRows(a, listed, in);
    vm.range = in.range;
    vm.live = LiveTiles::assistantTiles({a, in.chart, busiest(a), ChartRanges::span(in.range), in.activeCores, now});
    vm.memory = memoryParts(a);

    if (listed.empty()) {
        // A snapshot dated no later than the empty one counts as not read yet, so the page says it
        // is looking before it claims that no session is open.
        if (a.date <= ActivitySnapshot::empty().date) vm.emptyNote = QStringLiteral("Looking…");
        else if (in.codexEnabled) vm.emptyNote = QStringLiteral("None of your AI agents have a session open.");
        else vm.emptyNote = QStringLiteral("No Claude Code sessions are open.");
    }
    const size_t shown = in.showAll ? listed.size() : std::min(listed.size(), shortTable);
    const SessionRows::Inputs rowInputs{in.codexEnabled, in.dockerVMPID, in.activeCores, now, a.processNames};
    for (size_t i = 0; i < shown; ++i) {
        const SessionInfo& info = listed[i];
        // The rows get the whole list, including sessions beyond the cut, while the unfolded state
        // is looked up by session id and so does not depend on a session's position.
        auto lines =
            SessionRows::lines(info, a.resourcesFor(info.id()), in.expanded.contains(info.id()), listed, rowInputs);
        std::move(lines.begin(), lines.end(), std::back_inserter(vm.lines));
    }
    // Exactly 8 sessions need no button. With 12, it reads "Show all 12 sessions" or, once all are
    // listed, "Show fewer".
    if (listed.size() > shortTable)
        vm.showAllButton =
            in.showAll ? QStringLiteral("Show fewer") : QStringLiteral("Show all %1 sessions").arg(listed.size());
    return vm;
}
