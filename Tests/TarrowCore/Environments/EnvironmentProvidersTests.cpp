#include "Environments/EnvironmentProviders.h"

#include "ListingTools.h"

#include <gtest/gtest.h>

namespace {

using Parser = Environments::ProviderResult (*)(std::string_view, const ProcessTable&);

// Builds the row expected for a product that is installed; the fixed `true` is the installed flag.
// There is no parameter for it because a product that is not installed gives no row at all, as the
// "Missing" case below expects.
Provider row(const std::string& product, bool running, int count, std::optional<std::string> note = std::nullopt) {
    return Provider{product, true, running, count, std::move(note)};
}

// The reader of `product`, from the scan's table.
Parser parserOf(const std::string& product) {
    // The name must be spelled exactly as in the scan's table, since it is compared as a whole
    // string.
    for (const auto& provider : Environments::listingProviders())
        if (provider.command.product == product) return provider.parse;
    // ADD_FAILURE records the failure without returning. The ASSERT macros cannot be used here,
    // because they need a function that returns void.
    ADD_FAILURE() << "no provider " << product;
    return nullptr;
}

// With the default empty process table no machine can be matched to a host process, so tests that
// leave it out see only what the listing text itself gives.
Environments::ProviderResult parse(const std::string& product, std::string_view out,
                                   const ProcessTable& processes = fakeTable({})) {
    return parserOf(product)(out, processes);
}

// One product's expectations for the shared test. The two outputs, fixture and empty, cover an
// answer with entries and an answer without them; `readsJsonDocument` is set where the whole
// output is one JSON document. Lima and Colima print one object per line and so have it false,
// like the plain text tools.
struct ProductCase {
    std::string product;
    std::string fixture;
    std::vector<std::string> listedIds; // what the fixture lists, in order
    std::string emptyOutput;
    // An answer without entries does not mean the same for every product: Podman, OrbStack and
    // Apple container still count as running, the others do not, and Parallels Desktop adds a note
    // with the number of machines set up.
    Provider emptyRow;
    bool readsJsonDocument; // unreadable output gives the failure row
};

// The cases are built on the first call and then shared by reference, so the references and loop
// variables taken from them stay valid for the whole run.
const std::vector<ProductCase>& products() {
    static const std::vector<ProductCase> cases = {
        {"Podman",
         "podman-ps.json",
         {"podman:3f1c0a9b8e7d6c5b4a39281706f5e4d3c2b1a09f8e7d6c5b4a3928170605f4e3",
          "podman:aa11bb22cc33dd44ee55ff66aa77bb88cc99dd00ee11ff22aa33bb44cc55dd66", "podman:0123456789abcdef0123"},
         "[]\n",
         row("Podman", true, 0),
         true},
        {"Parallels Desktop",
         "prlctl-list.json",
         {"parallels:{8a1c6e2b-0f3d-4b5a-9c7e-1d2f3a4b5c6d}", "parallels:{99999999-8888-7777-6666-555555555555}"},
         "[]",
         row("Parallels Desktop", false, 0, "0 VMs set up"),
         true},
        {"UTM",
         "utmctl-list.txt",
         {"utm:A1B2C3D4-0000-1111-2222-333344445555", "utm:C1B2C3D4-0000-1111-2222-333344445555"},
         "UUID                                 Status   Name\n",
         row("UTM", false, 0),
         false},
        {"VMware Workstation",
         "vmrun-list.txt",
         {"vmware:/home/me/vmware/Dev Box/Dev Box.vmx", "vmware:/home/me/vmware/build/build.vmx"},
         "Total running VMs: 0\n",
         row("VMware Workstation", false, 0),
         false},
        {"VirtualBox",
         "vboxmanage-runningvms.txt",
         {"vbox:f3b5c1d2-1111-2222-3333-444455556666", "vbox:0c0c0c0c-1111-2222-3333-444455556666",
          "vbox:1d1d1d1d-1111-2222-3333-444455556666", "vbox:e1e2e3e4-1111-2222-3333-444455556666"},
         "",
         row("VirtualBox", false, 0),
         false},
        {"Lima", "limactl-list.jsonl", {"lima:default", "lima:dev"}, "", row("Lima", false, 0), false},
        {"Colima", "colima-list.jsonl", {"colima:default", "colima:k8s"}, "", row("Colima", false, 0), false},
        {"Multipass",
         "multipass-list.json",
         {"multipass:primary", "multipass:bare"},
         "{\"list\": []}",
         row("Multipass", false, 0),
         true},
        {"Tart", "tart-list.json", {"tart:sonoma", "tart:ventura", "tart:sequoia"}, "[]", row("Tart", false, 0), true},
        {"OrbStack", "orbctl-list.json", {"orb:ubuntu", "orb:fedora"}, "[]", row("OrbStack", true, 0), true},
        {"Apple container",
         "container-list.json",
         {"container:buildkit", "container:web", "container:plain"},
         "[]",
         row("Apple container", true, 0),
         true},
    };
    return cases;
}

TEST(ListingParsers, EveryProductOnItsFixtures) {
    // A product added to the scan's table without a case here fails at this line, before the loop.
    // Both places must be extended together.
    ASSERT_EQ(products().size(), Environments::listingProviders().size());
    for (const auto& product : products()) {
        SCOPED_TRACE(product.product);
        auto [resources, provider] = parse(product.product, ListingTools::read(product.fixture));
        // The order is compared too: resources must come out in the order the fixture lists them.
        EXPECT_EQ(ids(resources), product.listedIds);
        ASSERT_TRUE(provider.has_value());
        EXPECT_EQ(provider->name, product.product);
        EXPECT_TRUE(provider->isInstalled);
        EXPECT_TRUE(provider->isRunning);
        // The count covers the listed resources, not everything the tool knows. For Parallels
        // Desktop it is 2, although six machines are set up.
        EXPECT_EQ(provider->count, static_cast<int>(product.listedIds.size()));
        for (const auto& resource : resources) {
            EXPECT_EQ(resource.provider, product.product);
            // ASSERT rather than EXPECT, because the next line dereferences the optional.
            ASSERT_TRUE(resource.stop.has_value());
            EXPECT_FALSE(resource.stop->empty());
            // Ports, context and dev container are left unset by all these readers, even for the
            // container tools Podman and Apple container.
            EXPECT_TRUE(resource.ports.empty());
            EXPECT_FALSE(resource.context.has_value());
            EXPECT_FALSE(resource.devContainer.has_value());
        }

        // A listing of nothing: the row of a tool that answered.
        std::tie(resources, provider) = parse(product.product, product.emptyOutput);
        EXPECT_TRUE(resources.empty());
        // Comparing an optional with a plain value is false when the optional is empty, so this
        // also checks that a row is there.
        EXPECT_EQ(provider, product.emptyRow);

        if (!product.readsJsonDocument) continue;
        // Four ways to be unreadable: no JSON at all, a "list" key holding an object instead of an
        // array, an array whose elements are not objects, and an object without the expected key.
        for (std::string output : {"not json", "{\"list\": {}}", "[1, 2]", "{}"}) {
            SCOPED_TRACE(output);
            std::tie(resources, provider) = parse(product.product, output);
            EXPECT_TRUE(resources.empty());
            // The row says not running and carries no note. For Podman, whose empty listing gives
            // a running row, this shows that "nothing listed" and "could not be read" are kept
            // apart; for Parallels Desktop the missing note does the same.
            EXPECT_EQ(provider, row(product.product, false, 0));
        }
    }
}

// The reader passed to `provide` here records each text it receives, so the test can tell which
// outputs were read and which were dropped.
TEST(ProviderFrame, RunsTheListingAndReadsOnlyWhatAnAnsweringToolPrinted) {
    ListingTools tools;
    tools.add("lister", {"list", "--json"}, "[1]\n");
    // The last argument is the exit status: this tool prints something but ends with 1.
    tools.add("failing", {"list"}, "[2]\n", 1);
    tools.addHanging("hanging");
    std::vector<std::string> read;
    // The row always says "Lister". A row named "Failing" or "Hanging" can therefore only have
    // been made by `provide` itself, without the reader.
    auto parse = [&](std::string_view out) {
        read.emplace_back(out);
        return Environments::ProviderResult{{}, row("Lister", true, 0)};
    };

    // Not on the search path: no row, nothing run.
    EXPECT_EQ(Environments::provide(tools.runner(), {"Missing", "missing", {}, 5}, parse),
              Environments::ProviderResult{});
    EXPECT_EQ(Environments::provide(tools.runner(), {"Lister", "lister", {"list", "--json"}, 5}, parse).second,
              row("Lister", true, 0));
    // The text arrives unchanged, with its final newline, so the readers have to cope with that
    // newline themselves.
    EXPECT_EQ(read, std::vector<std::string>{"[1]\n"});
    // A failing tool's output is not read.
    EXPECT_EQ(Environments::provide(tools.runner(), {"Failing", "failing", {"list"}, 5}, parse).second,
              row("Failing", false, 0));
    // A tool that outlives its time-out is ended and counts as failed. It would end by itself a
    // minute later, answering: only a time-out far shorter than that makes it fail.
    EXPECT_EQ(Environments::provide(tools.runner(), {"Hanging", "hanging", {}, 0.2}, parse).second,
              row("Hanging", false, 0));
    // Still one entry after four calls: the missing, failing and hanging tools added nothing.
    EXPECT_EQ(read.size(), 1u);

    // Every product's command line, as its tool answers it: any other arguments would fail.
    for (const auto& provider : Environments::listingProviders()) {
        SCOPED_TRACE(provider.command.product);
        tools.add(provider.command.tool, provider.command.arguments, "listing of " + provider.command.tool);
        EXPECT_EQ(Environments::provide(tools.runner(), provider.command, parse).second, row("Lister", true, 0));
        // The recording reader is used in place of the product's own, so this loop checks the
        // command and not the parsing.
        EXPECT_EQ(read.back(), "listing of " + provider.command.tool);
        EXPECT_EQ(tools.calls(provider.command.tool).size(), 1u);
    }
}

// Lima, Colima, OrbStack

TEST(LimaProvider, TakesTheHostProcessByQemuNameOrHostAgent) {
    const std::string out = ListingTools::read("limactl-list.jsonl");
    // The two machines are found by different rules: "default" because the QEMU command contains
    // "lima-default", "dev" because a limactl hostagent command ends with the name. `int64_t{4} <<
    // 30` is 4,294,967,296, which would not fit in a 32-bit int.
    auto table = fakeTable({
        fakeProcess(4'200'001, "/usr/bin/qemu-system-x86_64 -name lima-default -m 4096", int64_t{4} << 30, 12.5),
        fakeProcess(4'200'002, "/usr/local/bin/limactl hostagent --pidfile /home/me/.lima/dev/ha.pid dev", 50 << 20,
                    0.5),
    });
    auto [resources, provider] = parse("Lima", out, table);
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(provider, row("Lima", true, 2));

    const Resource& machine = resources[0];
    EXPECT_EQ(machine.name, "default");
    EXPECT_EQ(machine.kind, Resource::Kind::vm);
    EXPECT_EQ(machine.detail, "Lima");
    EXPECT_EQ(machine.state, "running");
    EXPECT_EQ(machine.pid, 4'200'001);
    // Memory, processor use and start time come from the matched process, not from the listing.
    EXPECT_EQ(machine.memory, int64_t{4} << 30);
    EXPECT_EQ(machine.cpu, 12.5);
    EXPECT_EQ(machine.started, table.byPID.at(4'200'001).started);
    EXPECT_EQ(machine.stop, (std::vector<std::string>{"limactl", "stop", "default"}));
    EXPECT_EQ(machine.keywords, (std::vector<std::string>{"limactl", "lima", "default"}));
    // Nothing fills in a group or a number of cores for a Lima machine.
    EXPECT_FALSE(machine.group.has_value());
    EXPECT_FALSE(machine.cores.has_value());

    EXPECT_EQ(resources[1].pid, 4'200'002); // by its host agent
}

// Each case pairs one machine, "dev", with one process, so a match or a miss comes from that
// command line alone.
TEST(LimaProvider, HostProcessRules) {
    struct Case {
        const char* what;
        std::string command;
        bool matches;
    };
    // The QEMU rule looks for "lima-" plus the name anywhere in the command, so "lima-dev2"
    // matches "dev" as well. The host agent rule needs three things at once: limactl, hostagent
    // and the name at the end.
    const std::vector<Case> cases = {
        {"no word boundary", "/usr/bin/qemu-system-x86_64 -name lima-dev2", true},
        {"host agent not ending with the name", "/usr/local/bin/limactl hostagent dev --debug", false},
        {"host agent of another program", "/usr/local/bin/other hostagent dev", false},
        {"ends with the name but no host agent", "/usr/local/bin/limactl shell dev", false},
        {"case-sensitive", "/usr/bin/qemu-system-x86_64 -name LIMA-dev", false},
    };
    const std::string out = "{\"name\":\"dev\",\"status\":\"Running\"}\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto [resources, provider] = parse("Lima", out, fakeTable({fakeProcess(4'200'010, c.command)}));
        ASSERT_EQ(resources.size(), 1u);
        // The three values go together: a matched process supplies all of them, and without a
        // match none is set.
        EXPECT_EQ(resources[0].pid.has_value(), c.matches);
        EXPECT_EQ(resources[0].memory.has_value(), c.matches);
        EXPECT_EQ(resources[0].started.has_value(), c.matches);
    }
}

// Stopped machines are neither listed nor counted, so the row equals the one for empty output:
// installed, not running, zero.
TEST(LimaProvider, OnlyStoppedMachinesGiveTheIdleRow) {
    const std::string out = ListingTools::read("limactl-stopped.jsonl");
    auto [resources, provider] = parse("Lima", out);
    EXPECT_TRUE(resources.empty());
    EXPECT_EQ(provider, row("Lima", false, 0));
}

TEST(ColimaProvider, NamesTheProfileAndItsRuntime) {
    const std::string out = ListingTools::read("colima-list.jsonl");
    // Colima does not look for its process: that is left to the machine-process search.
    auto [resources, provider] =
        parse("Colima", out, fakeTable({fakeProcess(4'200'020, "/usr/bin/qemu-system-x86_64 -name colima-default")}));
    // The process above carries the name "colima-default", yet the first resource must end up
    // without a process id.
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].name, "Colima (default)");
    EXPECT_EQ(resources[0].detail, "docker");
    // The profile is always passed with -p, even when it is "default". The displayed name "Colima
    // (default)" is not what the command takes.
    EXPECT_EQ(resources[0].stop, (std::vector<std::string>{"colima", "stop", "-p", "default"}));
    EXPECT_EQ(resources[0].keywords, (std::vector<std::string>{"colima"}));
    EXPECT_FALSE(resources[0].pid.has_value());
    EXPECT_EQ(resources[1].detail, "Colima"); // no runtime
}

// An exact comparison would drop the machine whose state is in capitals, and the size check would
// then fail.
TEST(OrbStackProvider, StateIsComparedInAnyCase) {
    const std::string out = ListingTools::read("orbctl-list.json");
    auto [resources, provider] = parse("OrbStack", out);
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[1].name, "fedora"); // "RUNNING"
    EXPECT_EQ(resources[0].detail, "OrbStack machine");
    // The stop command names the tool, orbctl, while the resource ids start with "orb:".
    EXPECT_EQ(resources[0].stop, (std::vector<std::string>{"orbctl", "stop", "ubuntu"}));
    EXPECT_EQ(resources[0].keywords, (std::vector<std::string>{"orb", "orbctl", "ubuntu"}));
}

// Podman, Apple container

TEST(PodmanProvider, ReadsNamesGroupsStatesAndStarts) {
    const std::string out = ListingTools::read("podman-ps.json");
    auto [resources, provider] = parse("Podman", out);
    ASSERT_EQ(resources.size(), 3u);

    const Resource& web = resources[0];
    EXPECT_EQ(web.kind, Resource::Kind::container);
    EXPECT_EQ(web.name, "shop_web_1");
    EXPECT_EQ(web.detail, "library/nginx:latest");
    EXPECT_EQ(web.group, "shop"); // Docker's compose label wins over Podman's
    EXPECT_EQ(web.state, "running");
    EXPECT_EQ(web.started, Instant{1'700'000'000.0});
    // "podman:" is seven characters long, so substr(7) leaves the full container id. The stop
    // command uses that id rather than the name.
    EXPECT_EQ(web.stop, (std::vector<std::string>{"podman", "stop", web.id.substr(7)}));
    EXPECT_EQ(web.keywords, (std::vector<std::string>{"podman", "compose", "shop_web_1"}));
    EXPECT_FALSE(web.memory.has_value());
    EXPECT_FALSE(web.pid.has_value());

    const Resource& worker = resources[1];
    // Without a usable name the first 12 characters of the id stand in: "aa11bb22cc33dd44..."
    // becomes "aa11bb22cc33".
    EXPECT_EQ(worker.name, "aa11bb22cc33"); // empty Names
    EXPECT_EQ(worker.group, "jobs");
    EXPECT_EQ(worker.state, "running"); // no State
    // The half second must survive, so the start time may not be cut to whole seconds on the way.
    EXPECT_EQ(worker.started, Instant{1'700'000'000.5});
    EXPECT_EQ(worker.detail, "team/worker:2");

    const Resource& db = resources[2];
    EXPECT_EQ(db.name, "0123456789ab");   // Names not a list
    EXPECT_FALSE(db.group.has_value());   // Labels null
    EXPECT_FALSE(db.started.has_value()); // StartedAt as text
    EXPECT_EQ(db.state, "paused");
    EXPECT_EQ(db.detail, "postgres:16");
}

// Recorded from rootful Podman 4.3: the listing asks for paused containers too.
TEST(PodmanProvider, ListsPausedContainers) {
    auto [resources, provider] = parse("Podman", ListingTools::read("recorded/podman-ps.json"));
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].name, "pplain");
    EXPECT_EQ(resources[1].name, "ppaused");
    EXPECT_EQ(resources[1].state, "paused");
    EXPECT_EQ(resources[1].detail, "localhost/busy:latest");
    EXPECT_TRUE(resources[1].started);
    // A paused container counts like a running one: one of each gives a count of 2.
    EXPECT_EQ(provider, (Provider{"Podman", true, true, 2, std::nullopt}));
}

TEST(AppleContainerProvider, TakesTheIdentityFromTheConfigurationOrTheObject) {
    const std::string out = ListingTools::read("container-list.json");
    auto [resources, provider] = parse("Apple container", out);
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(resources[0].name, "buildkit");
    EXPECT_EQ(resources[0].detail, "apple/container-builder-shim/builder:0.1.0");
    EXPECT_EQ(resources[0].state, "running");
    EXPECT_EQ(resources[0].stop, (std::vector<std::string>{"container", "stop", "buildkit"}));
    EXPECT_EQ(resources[0].keywords, (std::vector<std::string>{"container", "buildkit"}));
    EXPECT_EQ(resources[1].name, "web"); // top-level id
    // A stopped container stays in the list and is included in the count of 3, unlike stopped Lima
    // machines, which are left out.
    EXPECT_EQ(resources[1].state, "stopped");
    EXPECT_EQ(resources[1].detail, "library/alpine:latest");
    EXPECT_EQ(resources[2].detail, ""); // image is not an object
    EXPECT_EQ(resources[2].state, "running");
    EXPECT_FALSE(resources[0].group.has_value());
    EXPECT_FALSE(resources[0].started.has_value());
}

// Parallels Desktop, UTM, VMware, VirtualBox

TEST(ParallelsProvider, ListsRunningAndPausedMachinesAndCountsAllSetUp) {
    const std::string out = ListingTools::read("prlctl-list.json");
    // Both processes hold the uuid of a listed machine, but only the first is prl_vm_app, so only
    // the first machine may get a process id.
    auto table = fakeTable({
        fakeProcess(4'200'030, "/opt/prl/prl_vm_app --openvm {8a1c6e2b-0f3d-4b5a-9c7e-1d2f3a4b5c6d}", 8 << 20, 40),
        fakeProcess(4'200'031, "/opt/prl/other {99999999-8888-7777-6666-555555555555}"),
    });
    auto [resources, provider] = parse("Parallels Desktop", out, table);
    // The count and the note measure different things: 2 machines are running or paused, while the
    // note counts all 6 that are set up.
    EXPECT_EQ(provider, row("Parallels Desktop", true, 2, "6 VMs set up"));
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].name, "Windows 11");
    EXPECT_EQ(resources[0].state, "running");
    EXPECT_EQ(resources[0].detail, "Parallels");
    EXPECT_EQ(resources[0].pid, 4'200'030);
    EXPECT_EQ(resources[0].cpu, 40);
    // The machine is suspended rather than shut down, and it is addressed by its uuid with the
    // braces kept.
    EXPECT_EQ(resources[0].stop,
              (std::vector<std::string>{"prlctl", "suspend", "{8a1c6e2b-0f3d-4b5a-9c7e-1d2f3a4b5c6d}"}));
    EXPECT_EQ(resources[0].keywords, (std::vector<std::string>{"prlctl", "parallels", "prl_", "Windows 11"}));
    EXPECT_EQ(resources[1].state, "paused");
    EXPECT_FALSE(resources[1].pid.has_value()); // the process holding its uuid is not prl_vm_app
}

// The note says "1 VM" for exactly one machine and "VMs" otherwise, including zero. The only
// machine here is stopped, so the count stays 0 while the note still includes it.
TEST(ParallelsProvider, OneMachineSetUpIsSingular) {
    const std::string out = R"([{"uuid":"{1}","status":"stopped","name":"A"}])";
    EXPECT_EQ(parse("Parallels Desktop", out).second, row("Parallels Desktop", false, 0, "1 VM set up"));
}

// The columns are separated by runs of spaces, and the name comes last because it may contain
// spaces itself.
TEST(UtmProvider, SplitsUuidStatusAndTheRestAsName) {
    const std::string out = ListingTools::read("utmctl-list.txt");
    auto table =
        fakeTable({fakeProcess(4'200'040, "/usr/bin/qemu-aarch64 -uuid A1B2C3D4-0000-1111-2222-333344445555")});
    auto [resources, provider] = parse("UTM", out, table);
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].name, "Ubuntu Server");
    // The state here is "started", not the "running" seen with other products, so code that
    // compares states has to expect both words.
    EXPECT_EQ(resources[0].state, "started");
    EXPECT_EQ(resources[0].pid, 4'200'040); // any process holding the uuid
    EXPECT_EQ(resources[0].stop,
              (std::vector<std::string>{"utmctl", "suspend", "A1B2C3D4-0000-1111-2222-333344445555"}));
    EXPECT_EQ(resources[0].keywords, (std::vector<std::string>{"utmctl", "utm", "Ubuntu Server"}));
    EXPECT_EQ(resources[1].name, "Debian  Testing"); // leading spaces folded, inner spaces kept
    EXPECT_EQ(resources[1].state, "paused");
}

TEST(VmwareProvider, NamesMachinesAfterTheirVmxFile) {
    const std::string out = ListingTools::read("vmrun-list.txt");
    // The first process is vmware-vmx with the path of "build". The second has the path of "Dev
    // Box" on its command line but is only tail.
    auto table = fakeTable({
        fakeProcess(4'200'050, "/usr/lib/vmware/bin/vmware-vmx -s x /home/me/vmware/build/build.vmx", 2 << 20, 3),
        fakeProcess(4'200'051, "/usr/bin/tail /home/me/vmware/Dev Box/Dev Box.vmx"),
    });
    auto [resources, provider] = parse("VMware Workstation", out, table);
    ASSERT_EQ(resources.size(), 2u);
    // The name is the file name without its folder and ".vmx". The id and the stop command keep
    // the full path, spaces included, as one argument.
    EXPECT_EQ(resources[0].name, "Dev Box");
    EXPECT_EQ(resources[0].state, "running");
    EXPECT_EQ(resources[0].stop, (std::vector<std::string>{"vmrun", "suspend", "/home/me/vmware/Dev Box/Dev Box.vmx"}));
    EXPECT_EQ(resources[0].keywords, (std::vector<std::string>{"vmrun", "vmware", "Dev Box"}));
    EXPECT_FALSE(resources[0].pid.has_value()); // only vmware-vmx processes count
    EXPECT_EQ(resources[1].name, "build");
    EXPECT_EQ(resources[1].pid, 4'200'050);
    // On Linux the product that ships `vmrun` is VMware Workstation.
    EXPECT_EQ(provider->name, "VMware Workstation");
    EXPECT_EQ(resources[0].provider, "VMware Workstation");
}

TEST(VirtualBoxProvider, ReadsQuotedNamesAndBracedUuids) {
    const std::string out = ListingTools::read("vboxmanage-runningvms.txt");
    // VBoxHeadless and VirtualBoxVM both count as a machine's process when they hold its uuid. The
    // grep process holds one too but must not be taken.
    auto table = fakeTable({
        fakeProcess(4'200'060,
                    "/usr/lib/virtualbox/VBoxHeadless --comment Ubuntu --startvm f3b5c1d2-1111-2222-3333-444455556666"),
        fakeProcess(4'200'061, "/usr/lib/virtualbox/VirtualBoxVM --startvm e1e2e3e4-1111-2222-3333-444455556666"),
        fakeProcess(4'200'062, "/usr/bin/grep 0c0c0c0c-1111-2222-3333-444455556666"),
    });
    auto [resources, provider] = parse("VirtualBox", out, table);
    ASSERT_EQ(resources.size(), 4u);
    EXPECT_EQ(resources[0].name, "Ubuntu 22");
    EXPECT_EQ(resources[0].pid, 4'200'060);
    // The uuid stands between "controlvm" and "savestate", so this command does not end with the
    // machine as the other stop commands do.
    EXPECT_EQ(resources[0].stop, (std::vector<std::string>{"VBoxManage", "controlvm",
                                                           "f3b5c1d2-1111-2222-3333-444455556666", "savestate"}));
    EXPECT_EQ(resources[0].keywords, (std::vector<std::string>{"vboxmanage", "virtualbox", "vagrant", "Ubuntu 22"}));
    // Braces inside a name never make the uuid.
    EXPECT_EQ(resources[1].name, "Win }odd{");
    EXPECT_FALSE(resources[1].pid.has_value());
    EXPECT_EQ(resources[2].name, "Lab {old}");
    EXPECT_EQ(resources[2].id, "vbox:1d1d1d1d-1111-2222-3333-444455556666");
    EXPECT_EQ(resources[3].pid, 4'200'061);
}

// Multipass, Tart

TEST(MultipassProvider, ListsOnlyExactlyRunningInstances) {
    const std::string out = ListingTools::read("multipass-list.json");
    // The process has the instance's name on its command line, so a search by name would have
    // found it.
    auto [resources, provider] =
        parse("Multipass", out, fakeTable({fakeProcess(4'200'070, "/snap/bin/qemu-system-x86_64 -name primary")}));
    ASSERT_EQ(resources.size(), 2u);
    EXPECT_EQ(resources[0].name, "primary");
    EXPECT_EQ(resources[0].detail, "Ubuntu 24.04 LTS");
    // The state comes out in lower case, although the tool's own word for it is "Running".
    EXPECT_EQ(resources[0].state, "running");
    EXPECT_EQ(resources[0].stop, (std::vector<std::string>{"multipass", "suspend", "primary"}));
    EXPECT_EQ(resources[0].keywords, (std::vector<std::string>{"multipass", "primary"}));
    EXPECT_FALSE(resources[0].pid.has_value());  // no process search
    EXPECT_EQ(resources[1].detail, "Multipass"); // no release
}

TEST(TartProvider, ReadsEitherKeySpellingAndTheRunningFlag) {
    const std::string out = ListingTools::read("tart-list.json");
    // Both commands name a listed machine, but only the one containing " run " hosts it; the clone
    // command merely uses "ventura" as its source.
    auto table = fakeTable({
        fakeProcess(4'200'080, "/usr/local/bin/tart run sonoma --no-graphics", 6 << 20, 80),
        fakeProcess(4'200'081, "/usr/local/bin/tart clone ventura ventura2"),
    });
    auto [resources, provider] = parse("Tart", out, table);
    ASSERT_EQ(resources.size(), 3u);
    EXPECT_EQ(resources[0].name, "sonoma");
    EXPECT_EQ(resources[0].detail, "Tart");
    EXPECT_EQ(resources[0].pid, 4'200'080);
    EXPECT_EQ(resources[0].cpu, 80);
    EXPECT_EQ(resources[0].stop, (std::vector<std::string>{"tart", "stop", "sonoma"}));
    EXPECT_EQ(resources[0].keywords, (std::vector<std::string>{"tart", "sonoma"}));
    EXPECT_FALSE(resources[1].pid.has_value()); // a tart process without " run "
}

} // namespace
