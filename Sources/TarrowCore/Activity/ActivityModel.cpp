/*
 * Answers questions about one snapshot of sessions and resources: filtered lists, memory and CPU
 * sums, display names, and whether a selection should be replaced. The sums build on each other: a
 * session adds its process and children, the session sums add the sessions, and the totals add the
 * app itself and the resources that ClaudesOwn accepts. Missing readings count as zero. Results
 * are computed afresh on each call, so the lists returned are copies in the snapshot's order.
 */
#include "Activity/ActivityModel.h"

#include "Platform/MachineStats.h"

namespace {

// What Claude's sessions started or used: linked, and not to a Codex session. Built once per
// question, so the sums walk the resources without copying them.
class ClaudesOwn {
public:
    // The set holds views of the snapshot's ids, not copies, so this object must not outlive the
    // snapshot or a change to its Codex ids.
    explicit ClaudesOwn(const ActivitySnapshot& snapshot)
        : codex_(snapshot.codexSessionIDs.begin(), snapshot.codexSessionIDs.end()) {}
    // The link is tested first because a resource without one has no session id to look up.
    bool operator()(const TrackedResource& r) const { return r.link && !codex_.contains(r.link->sessionId); }

private:
    std::unordered_set<std::string_view> codex_;
};

// The items of `items` that `keep` accepts, in their order.
template <typename Item, typename Keep>
std::vector<Item> where(const std::vector<Item>& items, Keep keep) {
    std::vector<Item> out;
    for (const auto& item : items)
        if (keep(item)) out.push_back(item);
    return out;
}

} // namespace

// A sort rank with working lowest. The return after the switch covers a value outside the
// enumerators, which ranks with idle.
int SessionInfo::listOrder(State state) {
    switch (state) {
    case State::working: return 0;
    case State::waiting: return 1;
    case State::background: return 2;
    case State::idle: return 3;
    }
    return 3;
}

// A session without a process of its own still counts its children.
double SessionInfo::coreCpu() const {
    double sum = process ? process->cpu : 0;
    for (const auto& child : children) sum += child.cpu;
    return sum;
}

// Unlike ownMemory(), this includes the children: a process of 200 with children of 50 and 30
// gives 280.
int64_t SessionInfo::memory() const {
    int64_t sum = ownMemory();
    for (const auto& child : children) sum += child.memory;
    return sum;
}

int64_t SessionInfo::ownMemory() const { return process ? process->memory : 0; }

const ActivitySnapshot& ActivitySnapshot::empty() {
    // Built on the first call and shared afterwards, so the machine's memory is read once for it.
    static const ActivitySnapshot value = [] {
        ActivitySnapshot snapshot;
        snapshot.date = Instant{-62135596800.0}; // 0001-01-01T00:00:00Z, the distant past
        snapshot.machineMemory = MachineStats::physicalMemory();
        return snapshot;
    }();
    return value;
}

std::string ProcessNames::of(const ProcessEntry& entry) const {
    // A name known for the process id wins; otherwise one is derived from the command alone.
    if (auto found = byPID.find(entry.pid); found != byPID.end()) return found->second;
    return ProcessEntry::nameFrom(std::nullopt, entry.command);
}

// Sessions in the background state are in none of the three lists working(), waiting() and idle(),
// so the lists need not add up to all sessions.
std::vector<SessionInfo> ActivitySnapshot::working() const {
    return where(sessions, [](const SessionInfo& s) { return s.state == SessionInfo::State::working; });
}
std::vector<SessionInfo> ActivitySnapshot::waiting() const {
    return where(sessions, [](const SessionInfo& s) { return s.state == SessionInfo::State::waiting; });
}
std::vector<SessionInfo> ActivitySnapshot::idle() const {
    return where(sessions, [](const SessionInfo& s) { return s.state == SessionInfo::State::idle; });
}

std::vector<TrackedResource> ActivitySnapshot::leftovers() const {
    return where(resources, [](const TrackedResource& r) { return r.isLeftover; });
}
// Takes a link to any session, Codex ones included, which startedByClaude() leaves out.
std::vector<TrackedResource> ActivitySnapshot::started() const {
    return where(resources, [](const TrackedResource& r) { return r.link.has_value(); });
}
std::vector<TrackedResource> ActivitySnapshot::startedByClaude() const { return where(resources, ClaudesOwn(*this)); }
std::vector<TrackedResource> ActivitySnapshot::resourcesFor(std::string_view sessionId) const {
    return where(resources, [&](const TrackedResource& r) { return r.link && r.link->sessionId == sessionId; });
}

int64_t ActivitySnapshot::sessionMemory() const {
    int64_t sum = 0;
    for (const auto& session : sessions) sum += session.memory();
    return sum;
}

double ActivitySnapshot::sessionCoreCpu() const {
    double sum = 0;
    for (const auto& session : sessions) sum += session.coreCpu();
    return sum;
}

// Say one kind has 300 linked to Claude, 200 linked to Codex and 100 unlinked. This gives 600, or
// 500 with linkedOnly, while startedMemoryOf() gives 300.
int64_t ActivitySnapshot::memoryOf(Resource::Kind kind, bool linkedOnly) const {
    int64_t sum = 0;
    for (const auto& tracked : resources)
        if (tracked.resource.kind == kind && (!linkedOnly || tracked.link)) sum += tracked.resource.memory.value_or(0);
    return sum;
}

int64_t ActivitySnapshot::startedMemoryOf(Resource::Kind kind) const {
    const ClaudesOwn claudes(*this);
    int64_t sum = 0;
    for (const auto& tracked : resources)
        if (tracked.resource.kind == kind && claudes(tracked)) sum += tracked.resource.memory.value_or(0);
    return sum;
}

int64_t ActivitySnapshot::totalMemory() const {
    const ClaudesOwn claudes(*this);
    // The sessions' memory already covers their processes and children; the loop adds just the
    // resources Claude's sessions started or used, so unlinked and Codex ones stay out of the
    // total.
    int64_t sum = sessionMemory() + appMemory;
    for (const auto& tracked : resources)
        if (claudes(tracked)) sum += tracked.resource.memory.value_or(0);
    return sum;
}

// Selects the same parts as totalMemory(), so the two totals describe the same set of things.
double ActivitySnapshot::totalCoreCpu() const {
    const ClaudesOwn claudes(*this);
    double sum = sessionCoreCpu() + appCoreCpu;
    for (const auto& tracked : resources)
        if (claudes(tracked)) sum += tracked.resource.cpu.value_or(0);
    return sum;
}

namespace Activity {

// True when nothing is selected or the selected id is in neither set. With "a" selected, live
// holding "b" and recent holding "a", the selection stays; once "a" leaves recent too, a new one
// may be chosen.
bool shouldAutoSelect(const std::optional<std::string>& selected, const std::set<std::string>& live,
                      const std::set<std::string>& recent) {
    if (!selected) return true;
    if (live.contains(*selected)) return false;
    return !recent.contains(*selected);
}

} // namespace Activity
