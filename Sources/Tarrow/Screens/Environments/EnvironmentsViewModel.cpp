/*
 * Turns a snapshot of resources, providers and presentation flags into the text, rows and flags
 * the page shows, without touching a widget. EnvironmentsViewModel::build() drives it: it settles
 * the picker, stops there for the volumes filter, and otherwise filters the resources, splits them
 * by kind and makes one table model per kind. Leftovers arrive as a separate list and get their
 * own block. Links to sessions, their names and whether they belong to Codex are resolved through
 * the SessionLookup passed down to each helper.
 */
#include "Screens/Environments/EnvironmentsViewModel.h"

#include "Kit/Fmt.h"
#include "Kit/SessionStyles.h"

#include "Environments/EnvironmentScanner.h"

#include <algorithm>
#include <map>

namespace EnvFilters {

namespace {

// The order here is the order of the picker's segments, since shown() walks this array.
constexpr std::array<std::pair<EnvFilter, const char*>, 5> titles{{
    {EnvFilter::everything, "Everything"},
    {EnvFilter::claude, "Claude owned"},
    {EnvFilter::codex, "Codex owned"},
    {EnvFilter::leftovers, "Left running"},
    {EnvFilter::volumes, "Volumes"},
}};

} // namespace

// A filter without an entry in the table gives an empty string.
QString title(EnvFilter filter) {
    for (const auto& [each, text] : titles)
        if (each == filter) return QString::fromUtf8(text);
    return {};
}

// With Codex on all five filters are offered. Without it "Codex owned" drops out and the later
// ones move up, so "Left running" goes from index 3 to index 2.
std::vector<EnvFilter> shown(bool codex) {
    std::vector<EnvFilter> filters;
    for (const auto& [each, text] : titles)
        if (codex || each != EnvFilter::codex) filters.push_back(each);
    return filters;
}

// Matches the names used for stored values, not the titles shown in the picker. The comparison is
// exact, so a different case gives none.
std::optional<EnvFilter> fromRaw(std::string_view raw) {
    for (const auto& [each, name] : StoredJson::EnumNames<EnvFilter>::names)
        if (name == raw) return each;
    return std::nullopt;
}

} // namespace EnvFilters

namespace EnvironmentsPage {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

int64_t memoryOf(const TrackedResource& row) { return row.resource.memory.value_or(0); }

// Composes the text first, so "é" typed as one character and as "e" plus an accent compare equal.
// UTF-32 then makes the comparison go by code point; in UTF-16, characters beyond U+FFFF would
// sort before some that are below it.
std::u32string plainKey(const std::string& value) {
    return text(value).normalized(QString::NormalizationForm_C).toStdU32String();
}

// The row must have a link, which is dereferenced without a check; callers test row.link first.
// Without an isCodex callback no link counts as Codex, so every linked row falls under the Claude
// filter.
bool isCodexLink(const TrackedResource& row, const SessionLookup& lookup) {
    return lookup.isCodex && lookup.isCodex(row.link->sessionId);
}

// Sums up one group for its header line. items must not be empty, because the first one supplies
// the core count; containerTable() keeps to this, as it creates a group only when adding a
// container to it.
ContainerGroupViewModel group(const std::string& key, std::vector<TrackedResource> items, bool folded,
                              const SessionLookup& lookup, Instant now) {
    ContainerGroupViewModel model;
    model.key = text(key);
    model.folded = folded;
    const int n = static_cast<int>(items.size());
    model.count = n == 1 ? QStringLiteral("1 container") : QString::number(n) + QStringLiteral(" containers");
    int64_t memory = 0;
    double cpu = 0;
    std::optional<Instant> earliest;
    std::optional<Attribution> link;
    for (const auto& item : items) {
        // A missing memory or CPU figure counts as 0, so the sums cover only what was measured.
        // Containers of 200 MB, unknown and 100 MB give 300 MB.
        memory += memoryOf(item);
        cpu += item.resource.cpu.value_or(0);
        // The group counts as running since its earliest known start; containers without a start
        // time are passed over.
        if (item.resource.started && (!earliest || *item.resource.started < *earliest))
            earliest = item.resource.started;
        // The first container that has a link speaks for the whole group in the "Started by"
        // column.
        if (!link && item.link) link = item.link;
    }
    model.memory = Fmt::memory(memory);
    const std::optional<int> cores = items.front().resource.cores;
    // The Docker VM's process id is passed on only when the core count is known.
    const std::optional<int32_t> vmPID = cores ? lookup.dockerVMPID : std::nullopt;
    model.cpu = CpuFigures::cell({QStringLiteral("These containers"), cpu, cores, vmPID}, lookup.activeCores);
    model.running = ResourceRows::runningFor(earliest, now);
    model.who = ResourceRows::who(link, lookup);
    model.stopTitle = QStringLiteral("Stop all %1 “%2” containers?").arg(QString::number(n), model.key);
    // Moved last, since the core count above is still read from items. The stop action later
    // receives these containers in their original order, not in the sorted order of the rows.
    model.items = std::move(items);
    return model;
}

} // namespace

// Copies the rows that pass and keeps their order. The link is tested before isCodexLink(), which
// needs one, so rows without a link appear under neither owner filter.
std::vector<TrackedResource> filtered(std::span<const TrackedResource> resources, EnvFilter filter,
                                      const SessionLookup& lookup) {
    std::vector<TrackedResource> kept;
    for (const auto& row : resources) {
        bool keep = false;
        switch (filter) {
        case EnvFilter::everything: keep = true; break;
        case EnvFilter::claude: keep = row.link && !isCodexLink(row, lookup); break;
        case EnvFilter::codex: keep = row.link && isCodexLink(row, lookup); break;
        case EnvFilter::leftovers: keep = row.isLeftover; break;
        case EnvFilter::volumes: keep = false; break;
        }
        if (keep) kept.push_back(row);
    }
    return kept;
}

// Sorts rows into the tables by kind. A dev container that is a plain container goes only to the
// dev container list, while a virtual machine marked as one goes to both lists. Processes that are
// leftovers go to the process list under no filter.
Split split(std::vector<TrackedResource> rows) {
    Split lists;
    for (auto& row : rows) {
        const Resource::Kind kind = row.resource.kind;
        // Copied, not moved, because the same row may still be moved into the virtual machine list
        // on the next line.
        if (row.resource.devContainer) lists.devContainers.push_back(row);
        if (kind == Resource::Kind::vm) lists.vms.push_back(std::move(row));
        else if (kind == Resource::Kind::container && !row.resource.devContainer)
            lists.containers.push_back(std::move(row));
        else if (kind == Resource::Kind::process && !row.isLeftover) lists.processes.push_back(std::move(row));
    }
    return lists;
}

// Stability matters for rows with equal or missing figures: they keep their incoming order and do
// not swap places between updates.
void sortByMemory(std::vector<TrackedResource>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TrackedResource& a, const TrackedResource& b) { return memoryOf(a) > memoryOf(b); });
}

// Upper case sorts before lower case, so "Zeta" comes before "alpha".
bool plainLess(const std::string& a, const std::string& b) { return plainKey(a) < plainKey(b); }

// No providers at all means the scan has not finished, which differs from an empty list: the first
// gives "Checking…", the second lists every checked product as not installed.
ProviderChipsViewModel chips(const std::optional<std::span<const Provider>>& providers) {
    ProviderChipsViewModel model;
    if (!providers) {
        model.closing = QStringLiteral("Checking…");
        return model;
    }
    for (const auto& provider : *providers) {
        QString status;
        // A running provider with a count of 0 reads just "running", without a number.
        if (!provider.isRunning) status = QStringLiteral("not running");
        else if (provider.count > 0) status = QString::number(provider.count) + QStringLiteral(" running");
        else status = QStringLiteral("running");
        model.chips.push_back({text(provider.name), text(provider.name) + QStringLiteral(" · ") + status,
                               provider.isRunning, provider.note ? text(*provider.note) : QString()});
    }
    QStringList missing;
    QStringList tools;
    for (const auto& [product, tool] : Environments::checkedProducts()) {
        // A product counts as found when a provider has exactly its name, whether or not that
        // provider is running.
        const bool found = std::any_of(providers->begin(), providers->end(),
                                       [&](const Provider& provider) { return provider.name == product; });
        if (found) continue;
        missing << text(product);
        tools << text(tool);
    }
    // When every checked product was found, closing stays unset and the line has nothing to say.
    if (!missing.isEmpty()) {
        model.closing =
            QStringLiteral("Also checked: ") + missing.join(QStringLiteral(", ")) + QStringLiteral(". Not installed");
        model.closingOutlined = true;
        model.closingHelp =
            QStringLiteral("Looked for these command-line tools and found none: ") + tools.join(QStringLiteral(", "));
    }
    return model;
}

// Builds sample links and styles them with the same function as real ones, so the legend cannot
// drift from the pills in the rows. The view pairs these entries with its pills by position, so
// their order and number must match between calls.
std::vector<LegendEntry> legend(bool codexEnabled) {
    Attribution recorded;
    recorded.how = Attribution::How::hook;
    recorded.started = true;
    Attribution matched = recorded;
    matched.how = Attribution::How::history;
    return {{SessionStyles::link(recorded, codexEnabled), QStringLiteral("Recorded as it ran. Certain")},
            {SessionStyles::link(matched, codexEnabled), QStringLiteral("Matched from a chat history. Likely")},
            {SessionStyles::link(std::nullopt, codexEnabled), QStringLiteral("Started by you or another app")}};
}

// Describes the leftovers block, folded or expanded. build() calls it only with at least one item.
LeftoversViewModel leftovers(std::span<const TrackedResource> items, bool expanded, const SessionLookup& lookup,
                             Instant now) {
    LeftoversViewModel model;
    const int n = static_cast<int>(items.size());
    // A set counts each session once: three items from two sessions give k = 2, and items without
    // a link add nothing to it.
    std::set<std::string> sessions;
    int64_t memory = 0;
    for (const auto& item : items) {
        if (item.link) sessions.insert(item.link->sessionId);
        memory += memoryOf(item);
    }
    const int k = static_cast<int>(sessions.size());
    // A single item is called by its name; more are counted, as in "Left running: 3 items".
    model.title = QStringLiteral("Left running: ") +
                  (n == 1 ? text(items.front().resource.name) : QString::number(n) + QStringLiteral(" items"));
    model.detail =
        QStringLiteral("Started by ") +
        (k == 1 ? QStringLiteral("a session that has") : QString::number(k) + QStringLiteral(" sessions that have")) +
        QStringLiteral(" since closed. They use ") + Fmt::memory(memory) + QStringLiteral(" of memory.");
    model.toggle = expanded ? QStringLiteral("Hide") : QStringLiteral("Show all");
    model.stopButton = n == 1 ? QStringLiteral("Stop…") : QStringLiteral("Stop all ") + QString::number(n) + "…";
    model.stopTitle = QStringLiteral("Stop ") + QString::number(n) + QStringLiteral(" item") +
                      (n == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" left running?");
    // The full list is kept even while folded, as the stop button's title and count cover all
    // items, not just the visible ones.
    model.items.assign(items.begin(), items.end());
    if (expanded) {
        for (const auto& item : items) model.rows.push_back(ResourceRows::row(item, 0, lookup, now));
    } else if (!items.empty() && items.front().link) {
        const Attribution& link = *items.front().link;
        model.summaryPill = SessionStyles::link(link, lookup.codexEnabled);
        model.summary = ResourceRows::sessionName(link.sessionId, lookup);
        if (link.command) model.summary += QStringLiteral(" ran “") + text(*link.command) + QStringLiteral("”");
    }
    return model;
}

// Takes the items by value, so sorting them by memory leaves the caller's list alone.
ResourceTableViewModel resourceTable(QString title, QString empty, std::vector<TrackedResource> items,
                                     const SessionLookup& lookup, Instant now) {
    ResourceTableViewModel table{std::move(title), std::move(empty), {}};
    sortByMemory(items);
    table.rows.reserve(items.size());
    for (const auto& item : items) table.rows.push_back(ResourceRows::row(item, 0, lookup, now));
    return table;
}

// Makes one flat list of lines: each group's header followed by its containers unless it is
// folded, then the containers without a group. The note counts all containers, folded ones
// included.
ContainerTableViewModel containerTable(const std::vector<TrackedResource>& items,
                                       const std::set<std::string>& collapsed, const SessionLookup& lookup,
                                       Instant now) {
    ContainerTableViewModel table;
    if (!items.empty()) table.note = QString::number(items.size()) + QStringLiteral(" running");
    // Keys in plain text order; the empty key, whose containers are plain rows, last.
    // Keyed by the plain order and the key itself, so two keys that compose alike stay apart.
    std::map<std::pair<std::u32string, std::string>, std::vector<TrackedResource>> groups;
    // Pointers into items are enough here, since items is not changed while the table is built.
    std::vector<const TrackedResource*> ungrouped;
    for (const auto& item : items) {
        // A missing group and an empty one are treated alike: the container becomes a plain row.
        const std::string key = item.resource.group.value_or("");
        if (key.empty()) {
            ungrouped.push_back(&item);
            continue;
        }
        groups[{plainKey(key), key}].push_back(item);
    }
    for (const auto& [order, members] : groups) {
        const std::string& key = order.second;
        const bool folded = collapsed.contains(key);
        table.lines.push_back({QStringLiteral("g:") + text(key), group(key, members, folded, lookup, now)});
        // A folded group still gets its header with full totals; only its rows are left out.
        if (folded) continue;
        std::vector<std::pair<std::u32string, const TrackedResource*>> named;
        named.reserve(members.size());
        // The sort key is computed once per container instead of at each comparison, as composing
        // the text is the costly part.
        for (const auto& member : members) named.emplace_back(plainKey(member.resource.name), &member);
        std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [name, member] : named)
            table.lines.push_back(
                {QStringLiteral("r:") + text(member->resource.id), ResourceRows::row(*member, 20, lookup, now)});
    }
    for (const TrackedResource* item : ungrouped)
        table.lines.push_back(
            {QStringLiteral("r:") + text(item->resource.id), ResourceRows::row(*item, 0, lookup, now)});
    return table;
}

} // namespace EnvironmentsPage

// Builds the whole page for one moment; now is passed in so that all running times are measured
// from the same instant.
EnvironmentsViewModel EnvironmentsViewModel::build(const Inputs& in, Instant now) {
    using namespace EnvironmentsPage;
    EnvironmentsViewModel vm;
    const bool codex = in.lookup.codexEnabled;
    vm.volumes = in.filter == EnvFilter::volumes;
    vm.subtitle = vm.volumes
                      ? QStringLiteral("The storage Docker keeps for containers, which stays behind after they’re gone")
                      : QStringLiteral(
                            "Virtual machines, containers and background processes, and which session "
                            "started each one");
    vm.pickerFilters = EnvFilters::shown(codex);
    // Stays -1 when the held filter is not offered, for example the Codex filter while Codex is
    // off.
    vm.pickerIndex = -1;
    for (size_t i = 0; i < vm.pickerFilters.size(); ++i) {
        vm.pickerTitles << EnvFilters::title(vm.pickerFilters[i]);
        if (vm.pickerFilters[i] == in.filter) vm.pickerIndex = static_cast<int>(i);
    }
    vm.pickerWidth = codex ? 540 : 460;
    // Under the volumes filter the remaining fields keep their defaults, so no table is built and
    // the hook hint stays off.
    if (vm.volumes) return vm;

    vm.chips = EnvironmentsPage::chips(in.providers);
    vm.legend = EnvironmentsPage::legend(codex);
    const bool owned = in.filter == EnvFilter::claude || in.filter == EnvFilter::codex;
    // The leftovers block shows under "Everything" and "Left running" but not under the two owner
    // filters.
    if (!in.leftovers.empty() && !owned)
        vm.leftovers = EnvironmentsPage::leftovers(in.leftovers, in.leftoversExpanded, in.lookup, now);
    if (in.filter == EnvFilter::leftovers) {
        if (in.leftovers.empty())
            vm.emptyNote = QStringLiteral("Nothing left running. Everything ") +
                           (codex ? QStringLiteral("your AI agents") : QStringLiteral("Claude")) +
                           QStringLiteral(" started belongs to a session that’s still open.");
    } else {
        Split lists = split(filtered(in.resources, in.filter, in.lookup));
        // This table is set even with no rows, so its text shows instead: "Looking…" before the
        // first scan, and afterwards that none are running.
        vm.vms =
            resourceTable(QStringLiteral("Virtual machines"),
                          in.providers ? QStringLiteral("No virtual machines running.") : QStringLiteral("Looking…"),
                          std::move(lists.vms), in.lookup, now);
        // Dev containers and processes get a table only when there are rows, which is why their
        // empty text is blank.
        if (!lists.devContainers.empty())
            vm.devContainers =
                resourceTable(QStringLiteral("Dev containers"), {}, std::move(lists.devContainers), in.lookup, now);
        vm.containers = containerTable(lists.containers, in.collapsed, in.lookup, now);
        if (!lists.processes.empty())
            vm.processes =
                resourceTable(QStringLiteral("Background processes"), {}, std::move(lists.processes), in.lookup, now);
    }
    vm.hookHint = !in.hookInstalled;
    return vm;
}
