// The "VMs & containers" page's rules, without widgets: filters and their picker, the split
// into tables, the orders, the compose groups, the provider chips, the leftovers block, the
// rows' texts and enabled states.

#include "Screens/Environments/EnvironmentsViewModel.h"

#include "Tarrow/Screens/Activity/ActivityFixtures.h"

#include "Environments/EnvironmentScanner.h"

#include <gtest/gtest.h>

namespace {

using ActivityFixtures::now;
using Kind = Resource::Kind;

// The id also serves as the name, so expected titles can be read off the id. With a session the
// fixture links the row by hook with the command “docker run”, as the leftovers tests expect.
// Memory must be passed as nullopt to be missing, since leaving it out means 100,000,000 bytes.
TrackedResource item(std::string id, Kind kind, std::optional<std::string> session = std::nullopt,
                     std::optional<int64_t> memory = 100'000'000) {
    TrackedResource row = ActivityFixtures::resource(id, kind, id, std::move(session), memory);
    row.resource.detail = "detail of " + id;
    return row;
}

// Passes the group on untouched, so a test can tell a missing group from an empty one. Without a
// name the id stands in for it.
TrackedResource container(std::string id, std::optional<std::string> group, std::string name = "") {
    TrackedResource row = item(id, Kind::container);
    row.resource.group = std::move(group);
    row.resource.name = name.empty() ? id : std::move(name);
    return row;
}

// The outside knowledge that rows need, made predictable: a session is Codex's when its id starts
// with “codex-”, and “claude-1” is the one session with a name. Other sessions show as “Session”
// and the first eight characters of their id.
SessionLookup lookup(bool codexEnabled = false) {
    SessionLookup lookup;
    lookup.codexEnabled = codexEnabled;
    lookup.isCodex = [](const std::string& id) { return id.starts_with("codex-"); };
    lookup.sessionName = [](const std::string& id) -> std::optional<std::string> {
        if (id == "claude-1") return "Fix the login test";
        return std::nullopt;
    };
    // A number found nowhere else in the rows, so a 777 in a processor popover can only have come
    // from here.
    lookup.dockerVMPID = 777;
    lookup.activeCores = 8;
    return lookup;
}

std::vector<std::string> ids(const std::vector<TrackedResource>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.resource.id);
    return out;
}

// An absent table and a table without rows both give an empty list. Tests for which the difference
// matters check the optional itself as well.
std::vector<std::string> ids(const std::optional<ResourceTableViewModel>& table) {
    std::vector<std::string> out;
    if (table)
        for (const auto& row : table->rows) out.push_back(row.item.resource.id);
    return out;
}

// Line ids carry their type: “g:” and the key for a group's header, “r:” and the resource's id for
// a row. One list of strings thus checks the grouping and the order together.
std::vector<QString> lineIds(const ContainerTableViewModel& table) {
    std::vector<QString> out;
    for (const auto& line : table.lines) out.push_back(line.id);
    return out;
}

// Stands in for the model: a test fills in the resources and providers, then builds the page for
// one filter after another. The leftovers are picked from the same resources by their flag, so the
// two lists cannot disagree.
struct Page {
    std::vector<TrackedResource> resources;
    std::vector<TrackedResource> leftovers() const {
        std::vector<TrackedResource> out;
        for (const auto& row : resources)
            if (row.isLeftover) out.push_back(row);
        return out;
    }
    std::vector<Provider> providers;
    bool scanned = true;

    EnvironmentsViewModel build(EnvFilter filter, bool codex = false, bool hook = true) const {
        const std::vector<TrackedResource> left = leftovers();
        EnvironmentsViewModel::Inputs in;
        in.filter = filter;
        in.resources = resources;
        in.leftovers = left;
        // Not scanned yet and scanned with nothing found are different inputs: the first leaves
        // the providers unset, the second passes an empty span.
        if (scanned) in.providers = std::span<const Provider>(providers);
        in.hookInstalled = hook;
        in.lookup = lookup(codex);
        return EnvironmentsViewModel::build(in, now);
    }
};

TEST(EnvFilter, TitlesRawValuesAndThePickersCases) {
    EXPECT_EQ(EnvFilters::title(EnvFilter::everything), "Everything");
    EXPECT_EQ(EnvFilters::title(EnvFilter::claude), "Claude owned");
    EXPECT_EQ(EnvFilters::title(EnvFilter::codex), "Codex owned");
    EXPECT_EQ(EnvFilters::title(EnvFilter::leftovers), "Left running");
    EXPECT_EQ(EnvFilters::title(EnvFilter::volumes), "Volumes");
    // Codex is put in before the last two filters, not at the end, so an index into the picker
    // means different filters with and without it: 2 is “Left running” in the first list and Codex
    // in the second.
    EXPECT_EQ(EnvFilters::shown(false),
              (std::vector{EnvFilter::everything, EnvFilter::claude, EnvFilter::leftovers, EnvFilter::volumes}));
    EXPECT_EQ(EnvFilters::shown(true), (std::vector{EnvFilter::everything, EnvFilter::claude, EnvFilter::codex,
                                                    EnvFilter::leftovers, EnvFilter::volumes}));
    EXPECT_EQ(EnvFilters::fromRaw("leftovers"), EnvFilter::leftovers);
    // Raw values match by exact case, and an unknown or empty one gives nothing instead of a
    // default filter.
    EXPECT_EQ(EnvFilters::fromRaw("Leftovers"), std::nullopt);
    EXPECT_EQ(EnvFilters::fromRaw(""), std::nullopt);
}

// The filter and the picker are separate: turning Codex off takes its segment away but leaves a
// Codex filter in force.
TEST(EnvironmentsPage, PickerSegmentsWidthAndACodexFilterHeldWhileCodexIsOff) {
    Page page;
    page.resources = {item("c1", Kind::container, "codex-1"), item("c2", Kind::container, "claude-1"),
                      item("c3", Kind::container)};
    const auto off = page.build(EnvFilter::codex, false);
    EXPECT_EQ(off.pickerTitles, (QStringList{"Everything", "Claude owned", "Left running", "Volumes"}));
    EXPECT_EQ(off.pickerWidth, 460);
    // The filter in force has no segment now, so none is selected. Falling back to 0 would mark
    // “Everything” over a list that is still narrowed.
    EXPECT_EQ(off.pickerIndex, -1);
    // Still filtered by the model's Codex test.
    ASSERT_TRUE(off.containers);
    // Just the “codex-” session's container stays; the one of “claude-1” and the one without a
    // session are filtered out.
    EXPECT_EQ(lineIds(*off.containers), (std::vector<QString>{"r:c1"}));

    const auto on = page.build(EnvFilter::codex, true);
    EXPECT_EQ(on.pickerTitles.size(), 5);
    EXPECT_EQ(on.pickerWidth, 540);
    EXPECT_EQ(on.pickerIndex, 2);
    // Without the Codex segment “Left running” moves up to the index that Codex has two lines
    // above.
    EXPECT_EQ(page.build(EnvFilter::leftovers, false).pickerIndex, 2);
}

// One set of resources goes through three filters. It holds unlinked, Claude's and Codex's rows,
// two leftovers and a dev container, so a row put in the wrong table or let through by the wrong
// filter shows up.
TEST(EnvironmentsPage, EachFilterSplitsIntoItsTables) {
    Page page;
    TrackedResource leftVM = item("vm-left", Kind::vm, "claude-gone");
    leftVM.isLeftover = true;
    TrackedResource leftProcess = item("p-left", Kind::process, "claude-gone");
    leftProcess.isLeftover = true;
    TrackedResource dev = item("dev", Kind::container, "claude-1");
    dev.resource.devContainer = DevContainer("Dev container", std::nullopt, "/home/dev/app");
    page.resources = {item("vm", Kind::vm),
                      leftVM,
                      item("ct-claude", Kind::container, "claude-1"),
                      item("ct-codex", Kind::container, "codex-1"),
                      dev,
                      item("p", Kind::process, "claude-1"),
                      leftProcess};
    struct Case {
        EnvFilter filter;
        std::vector<std::string> vms, devs, containers, processes;
        bool leftoversBlock;
    };
    // Leftovers stay in their own tables as well: “vm-left” is among the machines and also makes
    // the block appear. Under the Claude filter the unlinked “vm” drops out, and the block goes
    // although “vm-left” is still listed. A dev container is listed apart from the plain
    // containers.
    const std::vector<Case> cases{
        {EnvFilter::everything, {"vm", "vm-left"}, {"dev"}, {"ct-claude", "ct-codex"}, {"p"}, true},
        {EnvFilter::claude, {"vm-left"}, {"dev"}, {"ct-claude"}, {"p"}, false},
        {EnvFilter::codex, {}, {}, {"ct-codex"}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EnvFilters::title(c.filter).toStdString());
        const auto vm = page.build(c.filter, true);
        EXPECT_EQ(ids(vm.vms), c.vms);
        EXPECT_EQ(ids(vm.devContainers), c.devs);
        ASSERT_TRUE(vm.containers);
        std::vector<std::string> containers;
        // The lines can be read as rows without asking, because none of these containers has a
        // group. A header among them would make std::get throw.
        for (const auto& line : vm.containers->lines)
            containers.push_back(std::get<ResourceRowViewModel>(line.content).item.resource.id);
        EXPECT_EQ(containers, c.containers);
        EXPECT_EQ(ids(vm.processes), c.processes);
        EXPECT_EQ(vm.leftovers.has_value(), c.leftoversBlock);
        EXPECT_FALSE(vm.emptyNote);
    }
    // Dev containers and processes are absent, not empty, without rows; the other two stay.
    const auto codex = page.build(EnvFilter::codex, true);
    EXPECT_FALSE(codex.devContainers);
    EXPECT_FALSE(codex.processes);
    // Asserted, since the text is read through the optional on the next line.
    ASSERT_TRUE(codex.vms);
    EXPECT_EQ(codex.vms->empty, "No virtual machines running.");

    // Left running: the block and nothing else; with none, the empty note.
    const auto left = page.build(EnvFilter::leftovers);
    EXPECT_TRUE(left.leftovers);
    EXPECT_FALSE(left.vms || left.devContainers || left.containers || left.processes || left.emptyNote);
    Page calm;
    calm.resources = {item("vm", Kind::vm)};
    // The note names Claude while Codex is off and speaks of AI agents once it is on. The unlinked
    // machine on the page does not count as left running.
    EXPECT_EQ(calm.build(EnvFilter::leftovers, false).emptyNote,
              "Nothing left running. Everything Claude started belongs to a session that’s still open.");
    EXPECT_EQ(calm.build(EnvFilter::leftovers, true).emptyNote,
              "Nothing left running. Everything your AI agents started belongs to a session that’s still open.");
}

TEST(EnvironmentsPage, VolumesTakeThePageAndTheSubtitleChanges) {
    Page page;
    page.resources = {item("vm", Kind::vm)};
    // The hook is passed as not installed, so the missing hint below is due to the filter and not
    // to an installed hook.
    const auto volumes = page.build(EnvFilter::volumes, false, false);
    EXPECT_TRUE(volumes.volumes);
    EXPECT_EQ(volumes.subtitle, "The storage Docker keeps for containers, which stays behind after they’re gone");
    EXPECT_FALSE(volumes.vms || volumes.containers || volumes.leftovers || volumes.hookHint);
    EXPECT_TRUE(volumes.legend.empty());
    const auto all = page.build(EnvFilter::everything, false, false);
    EXPECT_EQ(all.subtitle,
              "Virtual machines, containers and background processes, and which session started each one");
    EXPECT_TRUE(all.hookHint);
    EXPECT_FALSE(page.build(EnvFilter::everything, false, true).hookHint);
    // Before the first scan the rows show all the same.
    page.scanned = false;
    // The table's text for having no rows is set even though it has one: it depends on whether a
    // scan has come in, not on the rows. The chips likewise say that checking is under way instead
    // of naming products as not installed.
    const auto looking = page.build(EnvFilter::everything);
    EXPECT_EQ(looking.vms->empty, "Looking…");
    EXPECT_EQ(ids(looking.vms), (std::vector<std::string>{"vm"}));
    EXPECT_EQ(looking.chips.closing, "Checking…");
    EXPECT_TRUE(looking.chips.chips.empty());
}

// Missing memory counts as 0 and equal amounts keep the order they came in. That is why “zero”
// ends up between “none-1” and “none-2”, and “big-1” before “big-2”.
TEST(EnvironmentsPage, ResourceTablesSortByMemoryWithMissingAmongTheZeros) {
    std::vector<TrackedResource> rows{item("none-1", Kind::vm, std::nullopt, std::nullopt),
                                      item("zero", Kind::vm, std::nullopt, 0),
                                      item("small", Kind::vm, std::nullopt, 10),
                                      item("none-2", Kind::vm, std::nullopt, std::nullopt),
                                      item("big-1", Kind::vm, std::nullopt, 500),
                                      item("big-2", Kind::vm, std::nullopt, 500)};
    const auto table = EnvironmentsPage::resourceTable("Virtual machines", "x", rows, lookup(), now);
    EXPECT_EQ(ids(std::optional(table)),
              (std::vector<std::string>{"big-1", "big-2", "small", "none-1", "zero", "none-2"}));
}

// Groups are ordered by code point, not by the reader's language: “Web” (W is 0x57), “api” (0x61),
// “web” (0x77), “été” (U+00E9), U+E000, U+1F600. Comparing UTF-16 units would swap the last two,
// as the emoji starts with the surrogate 0xD83D.
TEST(EnvironmentsPage, ContainerGroupsInPlainTextOrderWithTheEmptyKeyLast) {
    const std::string composed = "\xC3\xA9t\xC3\xA9";    // "été", precomposed
    const std::string decomposed = "e\xCC\x81t\xC3\xA9"; // the same with a combining accent
    const std::string emoji = "\xF0\x9F\x98\x80";        // U+1F600, above every BMP character
    const std::string privateUse = "\xEE\x80\x80";       // U+E000, whose UTF-16 unit sorts above a surrogate
    std::vector<TrackedResource> items{container("loose-b", std::nullopt, "zeta"),
                                       container("w2", "web", "b"),
                                       container("w1", "web", "B"),
                                       container("a1", "api", "x"),
                                       container("loose-a", "", "alpha"),
                                       container("W1", "Web", "y"),
                                       container("e1", emoji, "e"),
                                       container("p1", privateUse, "p"),
                                       container("n1", composed, "n"),
                                       container("w3", "web", "a")};
    const auto table = EnvironmentsPage::containerTable(items, {}, lookup(), now);
    // Names inside a group follow the same rule: “B” (w1), “a” (w3), “b” (w2). A missing and an
    // empty group are treated alike: no header, after all the groups, in the order given, so
    // “zeta” stays before “alpha”. “Web” and “web” are two groups.
    EXPECT_EQ(lineIds(table),
              (std::vector<QString>{"g:Web", "r:W1", "g:api", "r:a1", "g:web", "r:w1", "r:w3", "r:w2",
                                    "g:" + QString::fromStdString(composed), "r:n1",
                                    "g:" + QString::fromStdString(privateUse), "r:p1",
                                    "g:" + QString::fromStdString(emoji), "r:e1", "r:loose-b", "r:loose-a"}));
    // Counts the containers, grouped or not, and leaves out the six headers.
    EXPECT_EQ(table.note, "10 running");
    // Grouped rows are indented and regular; plain rows are not.
    EXPECT_EQ(std::get<ResourceRowViewModel>(table.lines[1].content).indent, 20);
    EXPECT_FALSE(std::get<ResourceRowViewModel>(table.lines[1].content).semibold);
    EXPECT_EQ(std::get<ResourceRowViewModel>(table.lines.back().content).indent, 0);

    // A decomposed key sorts as its composed form.
    EXPECT_FALSE(EnvironmentsPage::plainLess(decomposed, composed));
    EXPECT_FALSE(EnvironmentsPage::plainLess(composed, decomposed));
    EXPECT_TRUE(EnvironmentsPage::plainLess(composed, privateUse));
    EXPECT_TRUE(EnvironmentsPage::plainLess(privateUse, emoji));
    // Capitals come before small letters: Z is 0x5A and a is 0x61.
    EXPECT_TRUE(EnvironmentsPage::plainLess("Zoo", "apple"));

    // A folded group shows only its header.
    const auto folded = EnvironmentsPage::containerTable(items, {"web"}, lookup(), now);
    EXPECT_EQ(std::count_if(folded.lines.begin(), folded.lines.end(),
                            [](const ContainerLine& line) { return line.id.startsWith("r:w"); }),
              0);
    // Index 4 because “Web” and “api” come first with a header and one row each. The header keeps
    // its three items while folded, so its sums and its stop button still have the whole group to
    // work on.
    const auto& web = std::get<ContainerGroupViewModel>(folded.lines[4].content);
    EXPECT_EQ(web.key, "web");
    EXPECT_TRUE(web.folded);
    EXPECT_EQ(web.items.size(), 3u);

    // With no containers the note is left out altogether, not shown as “0 running”.
    const auto empty = EnvironmentsPage::containerTable({}, {}, lookup(), now);
    EXPECT_FALSE(empty.note);
    EXPECT_TRUE(empty.lines.empty());
}

// Three containers with gaps in different places show how a header adds up what its rows have. A
// missing value counts as nothing in a sum and does not make the whole sum unknown.
TEST(EnvironmentsPage, GroupHeaderSumsLinksAndStopTitle) {
    TrackedResource a = container("a", "shop");
    a.resource.memory = 1 << 20;
    a.resource.cpu = 30;
    a.resource.cores = 4;
    a.resource.started = now - 200;
    TrackedResource b = container("b", "shop");
    b.resource.memory = std::nullopt;
    b.resource.cpu = std::nullopt;
    b.resource.started = now - 7200;
    // The first link in the group, and a weaker one than c's hook below. The header takes the
    // first, not the most certain, hence “History”.
    b.link = Attribution{"claude-1", Attribution::How::history, true, "docker compose up", now - 7000};
    TrackedResource c = container("c", "shop");
    c.resource.memory = 2 << 20;
    c.link = Attribution{"other", Attribution::How::hook, true, std::nullopt, std::nullopt};
    const auto table = EnvironmentsPage::containerTable({a, b, c}, {}, lookup(), now);
    const auto& group = std::get<ContainerGroupViewModel>(table.lines[0].content);
    EXPECT_EQ(group.count, "3 containers");
    // 1 MB from a, none from b and 2 MB from c, with a megabyte of 1 << 20 bytes.
    EXPECT_EQ(group.memory, "3 MB");
    // 30 from a, nothing from b, and the 2 that the fixture leaves on c.
    EXPECT_EQ(group.cpu.popover->perCore, 32.0);
    EXPECT_EQ(group.cpu.popover->cores, 4);
    EXPECT_EQ(group.cpu.popover->vmPID, 777);
    EXPECT_EQ(group.cpu.popover->title, "These containers");
    // The longest-running container sets the time: b started 7200 seconds ago, a only 200.
    EXPECT_EQ(group.running, "2 h");
    EXPECT_EQ(group.who.sessionText, "Fix the login test"); // the first linked container's session
    EXPECT_EQ(group.who.pill.text, "History");
    EXPECT_EQ(group.stopTitle, "Stop all 3 “shop” containers?");
    EXPECT_EQ(ids(group.items), (std::vector<std::string>{"a", "b", "c"}));

    // A group of one, with nothing measured and no start time. Memory and running time turn into a
    // dash, while the processor's sum stays a number, 0.
    TrackedResource bare = container("d", "quiet");
    bare.resource.memory = std::nullopt;
    bare.resource.cpu = std::nullopt;
    const auto quiet =
        std::get<ContainerGroupViewModel>(EnvironmentsPage::containerTable({bare}, {}, lookup(), now).lines[0].content);
    EXPECT_EQ(quiet.memory, "–");
    EXPECT_EQ(quiet.running, "–");
    EXPECT_EQ(quiet.cpu.popover->perCore, 0.0);
    // The Docker machine's process is offered where a core count is known. This container has
    // none, unlike a in the group above.
    EXPECT_EQ(quiet.cpu.popover->vmPID, std::nullopt);
    EXPECT_EQ(quiet.count, "1 container");
    EXPECT_FALSE(quiet.who.sessionId);
    EXPECT_EQ(quiet.who.pill.text, "Not Claude");
}

// Providers the scan found become chips, and the checked products without a provider are gathered
// in one closing chip.
TEST(ProviderChips, TextsAndTheProductsLookedFor) {
    const auto checked = Environments::checkedProducts();
    ASSERT_FALSE(checked.empty());
    EXPECT_EQ(checked.front(), (std::pair<std::string, std::string>{"Docker", "docker"}));

    // The two flags are followed by a count. Podman runs with a count of 0, so its chip says
    // “running” without a number; Lima's second flag is off, so its 3 is not shown at all.
    const std::vector<Provider> providers{{"Docker", true, true, 2, std::nullopt},
                                          {"Podman", true, true, 0, "Podman’s machine is up"},
                                          {"Lima", true, false, 3, std::nullopt},
                                          {"QEMU / KVM", true, true, 1, std::nullopt}};
    const auto chips = EnvironmentsPage::chips(std::span<const Provider>(providers));
    ASSERT_EQ(chips.chips.size(), 4u);
    EXPECT_EQ(chips.chips[0].text, "Docker · 2 running");
    EXPECT_EQ(chips.chips[1].text, "Podman · running");
    EXPECT_EQ(chips.chips[1].help, "Podman’s machine is up");
    EXPECT_EQ(chips.chips[2].text, "Lima · not running");
    EXPECT_FALSE(chips.chips[2].running);
    EXPECT_EQ(chips.chips[3].text, "QEMU / KVM · 1 running"); // not a checked product, still a chip
    QStringList missing;
    QStringList tools;
    // The expected texts are built from the scanner's own list, less the three products given
    // above, so a product added there needs no change here. The order is the list's too.
    for (const auto& [product, tool] : checked)
        if (product != "Docker" && product != "Podman" && product != "Lima") {
            missing << QString::fromStdString(product);
            tools << QString::fromStdString(tool);
        }
    EXPECT_EQ(chips.closing, "Also checked: " + missing.join(", ") + ". Not installed");
    EXPECT_TRUE(chips.closingOutlined);
    EXPECT_EQ(chips.closingHelp, "Looked for these command-line tools and found none: " + tools.join(", "));

    // Nothing found: every checked product is named, in the scan's order.
    const auto none = EnvironmentsPage::chips(std::span<const Provider>());
    QStringList all;
    for (const auto& [product, tool] : checked) all << QString::fromStdString(product);
    EXPECT_EQ(none.closing, "Also checked: " + all.join(", ") + ". Not installed");
    // Everything found (a name must match exactly): no closing text.
    std::vector<Provider> every;
    for (const auto& [product, tool] : checked) every.push_back({product, true, false, 0, std::nullopt});
    EXPECT_FALSE(EnvironmentsPage::chips(std::span<const Provider>(every)).closing);
    // One letter's case is enough to lose the match, so Docker is then reported as missing
    // although a provider of nearly that name is there.
    every.front().name = "docker";
    EXPECT_EQ(EnvironmentsPage::chips(std::span<const Provider>(every)).closing, "Also checked: Docker. Not installed");
}

// A single leftover is named in the title, more are counted. Folded, the block shows one summary
// line and no rows; open, it has a row for each item.
TEST(LeftoversBlock, TextsPluralsAndTheFoldedLine) {
    TrackedResource web = item("web", Kind::container, "claude-1", 1 << 30);
    web.resource.name = "web";
    const std::vector<TrackedResource> one{web};
    const auto single = EnvironmentsPage::leftovers(one, false, lookup(), now);
    EXPECT_EQ(single.title, "Left running: web");
    EXPECT_EQ(single.stopButton, "Stop…");
    EXPECT_EQ(single.stopTitle, "Stop 1 item left running?");
    EXPECT_EQ(single.toggle, "Show all");
    EXPECT_EQ(single.summary, "Fix the login test ran “docker run”");
    EXPECT_EQ(single.summaryPill->text, "Hook");
    EXPECT_TRUE(single.rows.empty());

    std::vector<TrackedResource> three{item("a", Kind::vm, "claude-gone-1234567", std::nullopt),
                                       item("b", Kind::process, "claude-1", std::nullopt),
                                       item("c", Kind::container, "claude-1", std::nullopt)};
    // Without a command the summary has no “ran” part and is just the session. That session has no
    // name, so the first eight characters of its id are shown: “claude-g”.
    three[0].link->command = std::nullopt;
    const auto many = EnvironmentsPage::leftovers(three, true, lookup(), now);
    EXPECT_EQ(many.title, "Left running: 3 items");
    EXPECT_EQ(many.stopButton, "Stop all 3…");
    EXPECT_EQ(many.stopTitle, "Stop 3 items left running?");
    EXPECT_EQ(many.toggle, "Hide");
    EXPECT_EQ(many.rows.size(), 3u);
    EXPECT_EQ(ids(many.items), (std::vector<std::string>{"a", "b", "c"}));
    const auto folded = EnvironmentsPage::leftovers(three, false, lookup(), now);
    EXPECT_EQ(folded.summary, "Session claude-g");

    three[0].link = std::nullopt;
    const auto unlinked = EnvironmentsPage::leftovers(three, false, lookup(), now);
    // The folded line speaks for the first item alone. The pill is gone although the other two
    // items still have links.
    EXPECT_FALSE(unlinked.summaryPill);
}

// The header names one item, counts more, and tells how many sessions started them and the
// memory they hold.
TEST(LeftoversBlock, TheHeaderCountsItemsAndTheSessionsThatStartedThem) {
    // 1 << 30 bytes show as 1 GB, so this and the half below it add up to the 1.5 GB expected for
    // the pair.
    TrackedResource web = item("web", Kind::container, "claude-1", 1 << 30);
    TrackedResource db = item("db", Kind::container, "claude-1", 1 << 29);
    TrackedResource vm = item("vm", Kind::vm, "claude-2", std::nullopt);
    TrackedResource loose = item("loose", Kind::process, std::nullopt, std::nullopt);
    struct Case {
        std::vector<TrackedResource> items;
        QString title, detail;
    };
    // Sessions are counted once however many items they started, even with another session's item
    // between them: web, vm, db make 2. The unlinked “loose” adds to the items but not to the
    // sessions. Missing memory adds nothing, and a dash appears when no item has any.
    for (const Case& c : std::vector<Case>{
             {{web}, "Left running: web", "Started by a session that has since closed. They use 1 GB of memory."},
             {{web, db},
              "Left running: 2 items",
              "Started by a session that has since closed. They use 1.5 GB of memory."},
             {{web, vm, db},
              "Left running: 3 items",
              "Started by 2 sessions that have since closed. They use 1.5 GB of memory."},
             {{vm}, "Left running: vm", "Started by a session that has since closed. They use – of memory."},
             {{vm, loose},
              "Left running: 2 items",
              "Started by a session that has since closed. They use – of memory."},
         }) {
        const auto block = EnvironmentsPage::leftovers(c.items, false, lookup(), now);
        EXPECT_EQ(block.title, c.title);
        EXPECT_EQ(block.detail, c.detail) << c.title.toStdString();
    }
}

// Machines and containers need a stop command, and a process id does not make up for it: the
// machine with pid 42 has its button disabled. A process is the reverse and needs just its pid.
TEST(ResourceRows, TextsAndButtonsPerKind) {
    struct Case {
        Kind kind;
        std::optional<std::vector<std::string>> stop;
        std::optional<int32_t> pid;
        std::optional<int> cores;
        QString button;
        bool enabled;
        std::optional<int32_t> vmPID;
        QString cpuTitle;
        std::optional<QString> tag;
    };
    // The popover's process depends on the kind. A machine gives its own pid, 42. A container
    // gives the Docker machine's 777 when its core count is known, even with no pid itself. A
    // process gives none, though it has a pid.
    const std::vector<Case> cases{
        {Kind::vm, std::nullopt, 42, 4, "Suspend", false, 42, "This VM", std::nullopt},
        {Kind::vm, std::vector<std::string>{"limactl", "stop"}, std::nullopt, std::nullopt, "Suspend", true,
         std::nullopt, "This VM", std::nullopt},
        {Kind::container, std::nullopt, std::nullopt, 4, "Stop", false, 777, "This container", "Docker"},
        {Kind::container, std::vector<std::string>{"docker", "stop"}, 9, std::nullopt, "Stop", true, std::nullopt,
         "This container", "Docker"},
        {Kind::process, std::nullopt, 9, std::nullopt, "Stop", true, std::nullopt, "This process", std::nullopt},
        {Kind::process, std::nullopt, std::nullopt, std::nullopt, "Stop", false, std::nullopt, "This process",
         std::nullopt},
    };
    for (const auto& c : cases) {
        TrackedResource row = item("r", c.kind);
        row.resource.stop = c.stop;
        row.resource.pid = c.pid;
        row.resource.cores = c.cores;
        const auto model = ResourceRows::row(row, 0, lookup(), now);
        SCOPED_TRACE(model.button.toStdString() + " " + model.cpu.popover->title.toStdString());
        EXPECT_EQ(model.button, c.button);
        EXPECT_EQ(model.canStop, c.enabled);
        EXPECT_EQ(model.cpu.popover->vmPID, c.vmPID);
        EXPECT_EQ(model.cpu.popover->title, c.cpuTitle);
        EXPECT_EQ(model.tag, c.tag);
    }
}

TEST(ResourceRows, MeasurementsPortsAndIndent) {
    // Missing, zero and negative memory all read as a dash, so a failed measurement does not show
    // up as an amount.
    for (std::optional<int64_t> memory :
         {std::optional<int64_t>(), std::optional<int64_t>(0), std::optional<int64_t>(-5)})
        EXPECT_EQ(ResourceRows::row(item("r", Kind::vm, std::nullopt, memory), 0, lookup(), now).memory, "–");
    TrackedResource row = item("r", Kind::container);
    row.resource.memory = 3 << 20;
    row.resource.ports = {"127.0.0.1:8080", "5432"};
    // 125 seconds show as “2 min”; the 5 seconds over are dropped.
    row.resource.started = now - 125;
    const auto top = ResourceRows::row(row, 0, lookup(), now);
    EXPECT_EQ(top.memory, "3 MB");
    // The word “port” comes once, in the singular, however many ports follow.
    EXPECT_EQ(top.ports, "port 127.0.0.1:8080, 5432");
    EXPECT_EQ(top.running, "2 min");
    EXPECT_TRUE(top.semibold);
    EXPECT_EQ(top.tagHelp, "Run by Docker");
    // The weight follows from the indent: the same resource is semibold at 0 and regular at 20, as
    // a row under a group's header.
    const auto grouped = ResourceRows::row(row, 20, lookup(), now);
    EXPECT_EQ(grouped.indent, 20);
    EXPECT_FALSE(grouped.semibold);
    // An empty list gives no port text at all, not the word “port” with nothing behind it.
    row.resource.ports.clear();
    row.resource.started = std::nullopt;
    const auto bare = ResourceRows::row(row, 0, lookup(), now);
    EXPECT_FALSE(bare.ports);
    EXPECT_EQ(bare.running, "–");
}

// The tag normally names the runtime, with “Apple container” cut to “Apple”. On a dev container it
// names the tool that made it, and the runtime moves to the help text.
TEST(ResourceRows, RuntimeTagsAndDevContainerLines) {
    TrackedResource apple = item("a", Kind::container);
    apple.resource.provider = "Apple container";
    EXPECT_EQ(ResourceRows::runtimeTag(apple.resource), "Apple");

    TrackedResource dev = item("d", Kind::container);
    dev.resource.name = "my-dev";
    dev.resource.provider = "Podman";
    // Without a folder there is no place to add the hook to, so the line says that sessions can't
    // be reported and offers no action.
    dev.resource.devContainer = DevContainer("Dev container", std::nullopt, std::nullopt);
    auto noFolder = ResourceRows::row(dev, 0, lookup(), now);
    EXPECT_EQ(noFolder.tag, "Dev Containers");
    EXPECT_EQ(noFolder.tagHelp, "A dev container, running in Podman");
    EXPECT_EQ(noFolder.devHook->text, "Can’t report sessions");
    EXPECT_EQ(noFolder.cpu.popover->title, "This dev container");
    EXPECT_FALSE(noFolder.stopReportingFolder);

    dev.resource.devContainer = DevContainer("DevPod", std::nullopt, "/home/dev/app");
    // The folder and an installed hook together give the reporting state. Only then does the row
    // carry the folder for which reporting can be stopped.
    dev.resource.devContainer->hookInstalled = true;
    auto reporting = ResourceRows::row(dev, 0, lookup(), now);
    EXPECT_EQ(reporting.tag, "DevPod");
    EXPECT_EQ(reporting.tagHelp, "A DevPod workspace, running in Podman · /home/dev/app");
    EXPECT_EQ(reporting.devHook->kind, DevHookLineViewModel::Kind::reporting);
    EXPECT_EQ(reporting.devHook->text, "Reporting sessions");
    EXPECT_EQ(reporting.stopReportingFolder, "/home/dev/app");

    // Same folder, hook not installed: the line turns into an offer that carries the folder, and
    // the way to stop reporting goes away.
    dev.resource.devContainer->hookInstalled = false;
    auto offer = ResourceRows::row(dev, 0, lookup(), now);
    EXPECT_EQ(offer.devHook->kind, DevHookLineViewModel::Kind::offer);
    EXPECT_EQ(offer.devHook->text, "Report sessions…");
    EXPECT_EQ(offer.devHook->folder, "/home/dev/app");
    EXPECT_FALSE(offer.stopReportingFolder);
}

// A confirmed change of the dev-container hook shows on its row: under way, then done before the
// scan has caught up with it, or the failure (beside the offer, to try again).
TEST(ResourceRows, DevContainerLineFollowsAHookChange) {
    using Kind = DevHookLineViewModel::Kind;
    using State = ContainerHookChange::State;
    // The change's first value is true for a removal and false for an addition. Its last value is
    // the error message, which the row shows as help beside its own short failure text.
    struct Case {
        const char* name;
        bool installed; // as the scan has it
        std::optional<ContainerHookChange> change;
        Kind kind;
        QString text;
        QString failure;
        bool stopReporting;
    };
    // While under way, the change hides what the scan says. Once done it overrules the scan, so
    // the row does not jump back until the next one. After a failure the scan's state holds, with
    // the failure added.
    const Case cases[] = {
        {"adding", false, ContainerHookChange{false, State::underWay, ""}, Kind::changing, "Adding the hook…", "",
         false},
        {"removing", true, ContainerHookChange{true, State::underWay, ""}, Kind::changing, "Removing the hook…", "",
         false},
        {"added, the scan behind", false, ContainerHookChange{false, State::done, ""}, Kind::reporting,
         "Reporting sessions", "", true},
        {"removed, the scan behind", true, ContainerHookChange{true, State::done, ""}, Kind::offer, "Report sessions…",
         "", false},
        {"adding failed", false, ContainerHookChange{false, State::failed, "it broke"}, Kind::offer, "Report sessions…",
         "Couldn’t add the hook", false},
        {"removing failed", true, ContainerHookChange{true, State::failed, "it broke"}, Kind::reporting,
         "Reporting sessions", "Couldn’t remove the hook", true},
        {"another folder's change", false, std::nullopt, Kind::offer, "Report sessions…", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spelled out in full, because Kind means the hook line's states inside this test.
        TrackedResource dev = item("d", Resource::Kind::container);
        dev.resource.devContainer = DevContainer("Dev container", std::nullopt, "/home/dev/app");
        dev.resource.devContainer->realFolder = "/srv/app";
        dev.resource.devContainer->hookInstalled = c.installed;
        SessionLookup changes = lookup();
        // Changes are looked up by the dev container's folder. The last case files one under
        // another folder, which must leave this row as the scan has it.
        if (c.change) changes.hookChanges["/home/dev/app"] = *c.change;
        else changes.hookChanges["/home/dev/other"] = ContainerHookChange{false, State::underWay, ""};
        const auto row = ResourceRows::row(dev, 0, changes, now);
        EXPECT_EQ(row.devHook->kind, c.kind);
        EXPECT_EQ(row.devHook->text, c.text);
        EXPECT_EQ(row.devHook->failure, c.failure);
        EXPECT_EQ(row.devHook->failureHelp, c.failure.isEmpty() ? "" : "it broke");
        // The key for changes is the folder, but the line also passes on the real folder, which
        // differs from it here.
        EXPECT_EQ(row.devHook->realFolder, "/srv/app") << "what the request carries";
        // Follows the state shown and not the scan: it is there once adding is done, and gone
        // while a removal is under way even though the scan still has the hook.
        EXPECT_EQ(row.stopReportingFolder.has_value(), c.stopReporting);
    }
}

// Runs links of different kinds through the cell that tells who started a resource, with Codex off
// and on, and checks that the menu's entries appear just when there is something behind them.
TEST(ResourceRows, WhoCellAndContextMenuPerLink) {
    struct Case {
        std::optional<Attribution> link;
        bool codex;
        std::optional<QString> badge;
        QString pill;
        QString text;
        QString help;
        bool copy;
    };
    // The false marks a resource the session uses but did not start, which is what puts “Used by”
    // before the name.
    const Attribution usedBy{"claude-1", Attribution::How::child, false, std::nullopt, std::nullopt};
    const Attribution unnamed{"codex-1234567890", Attribution::How::history, true, "podman run x", now};
    const Attribution shortId{"abc", Attribution::How::hook, true, std::nullopt, std::nullopt};
    // The assistant's badge needs both a link and Codex turned on, as with Claude alone there is
    // nothing to tell apart. “codex-1234567890” is cut to eight characters, while “abc” is short
    // enough to stay whole. Copying needs a recorded command, not just a link.
    const std::vector<Case> cases{
        {usedBy, false, std::nullopt, "Child process", "Used by Fix the login test", "", false},
        {usedBy, true, QString("Claude"), "Child process", "Used by Fix the login test", "", false},
        {unnamed, true, QString("Codex"), "History", "Session codex-12", "“podman run x”", true},
        {shortId, false, std::nullopt, "Hook", "Session abc", "", false},
        {std::nullopt, false, std::nullopt, "Not Claude", "", "", false},
        {std::nullopt, true, std::nullopt, "Not an agent", "", "", false},
    };
    for (const auto& c : cases) {
        TrackedResource row = item("r", Kind::container);
        row.link = c.link;
        const auto model = ResourceRows::row(row, 0, lookup(c.codex), now);
        SCOPED_TRACE(model.who.pill.text.toStdString());
        EXPECT_EQ(model.who.assistant ? std::optional(model.who.assistant->label) : std::nullopt, c.badge);
        EXPECT_EQ(model.who.pill.text, c.pill);
        EXPECT_EQ(model.who.sessionText, c.text);
        EXPECT_EQ(model.who.sessionHelp, c.help);
        // The session's id and the entry that leads to it depend on the link alone, so they are
        // there for sessions without a name too.
        EXPECT_EQ(model.who.sessionId.has_value(), c.link.has_value());
        EXPECT_EQ(model.showSession.has_value(), c.link.has_value());
        EXPECT_EQ(model.copyCommand.has_value(), c.copy);
    }
    TrackedResource row = item("r", Kind::container);
    row.link = unnamed;
    // The copied text is the bare command, without the quotation marks that the help text puts
    // round it.
    EXPECT_EQ(ResourceRows::row(row, 0, lookup(), now).copyCommand, "podman run x");
}

TEST(EnvironmentsPage, LegendPillsAndTexts) {
    const auto legend = EnvironmentsPage::legend(false);
    ASSERT_EQ(legend.size(), 3u);
    EXPECT_EQ(legend[0].pill.text, "Hook");
    EXPECT_EQ(legend[0].text, "Recorded as it ran. Certain");
    EXPECT_EQ(legend[1].pill.text, "History");
    EXPECT_EQ(legend[1].text, "Matched from a chat history. Likely");
    EXPECT_EQ(legend[2].pill.text, "Not Claude");
    EXPECT_EQ(legend[2].text, "Started by you or another app");
    // Only the wording for unlinked resources changes with Codex. It matches the pill of a row
    // without a link, so the legend and the rows have to be changed together.
    EXPECT_EQ(EnvironmentsPage::legend(true)[2].pill.text, "Not an agent");
}

} // namespace
