// Parallels Desktop, UTM, VMware and VirtualBox: the running machines their tools list,
// each with its host process when one is found.

#include "Environments/EnvironmentProviders.h"
#include "Environments/ProviderSupport.h"
#include "Support/PathNames.h"
#include "Support/Text.h"

#include <array>

namespace Environments {

using namespace ProviderSupport;

namespace {

// Only the last extension goes: "/vms/dev.box.vmx" gives "dev.box". A file name whose only dot
// comes first, like ".vmx", is kept whole rather than becoming empty.
std::string fileNameWithoutExtension(std::string_view path) {
    std::string_view file = PathNames::baseName(path);
    auto dot = file.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

// "uuid status name": two words split at runs of spaces, then the rest of the line after
// the single space that ended the second word, unchanged.
std::optional<std::array<std::string, 3>> threePieces(std::string_view line) {
    // "A1 started My  VM" gives "A1", "started" and "My  VM": spaces inside a machine's name
    // survive, which splitting the whole line at spaces would not guarantee.
    std::array<std::string, 3> pieces;
    size_t at = 0;
    for (size_t i = 0; i < 2; ++i) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string_view::npos) return std::nullopt;
        size_t end = line.find(' ', at);
        // A line that ends within its first or second word has no name and gives nothing.
        if (end == std::string_view::npos) return std::nullopt;
        pieces[i] = std::string(line.substr(at, end - at));
        at = end + 1;
    }
    // `at` is one past the space after the second word, so it equals the size when the line ends
    // there.
    if (at >= line.size()) return std::nullopt;
    pieces[2] = std::string(line.substr(at));
    return pieces;
}

} // namespace

ProviderResult parseParallels(std::string_view out, const ProcessTable& processes) {
    const std::string product = "Parallels Desktop";
    auto document = parseJson(out);
    // An unreadable listing is reported as a failure, not as a product without machines.
    if (!document || !isArrayOfObjects(*document)) return failed(product);
    std::vector<ProcessEntry> entries;
    std::vector<Resource> resources;
    for (const auto& object : *document) {
        auto uuid = text(object, "uuid");
        auto name = text(object, "name");
        if (!uuid || !name) continue;
        std::string status = text(object, "status").value_or("");
        // Only these states become resources. A machine in another state, or with none given,
        // still counts in the note below.
        if (status != "running" && status != "paused" && status != "suspending") continue;
        // The process table is read when the first matching machine turns up, then reused for the
        // rest. A listing without one never asks for it.
        if (entries.empty()) entries = processes.all();
        Resource resource = machine("parallels:" + *uuid, *name, "Parallels", product, status,
                                    {"prlctl", "suspend", *uuid}, {"prlctl", "parallels", "prl_", *name});
        // The uuid alone is not enough: another process, such as a command line tool acting on the
        // machine, may carry it among its arguments. The process name settles which one is
        // measured.
        measure(resource, findProcess(entries, [&](const ProcessEntry& entry) {
                    return contains(entry.command, *uuid) && entry.name() == "prl_vm_app";
                }));
        resources.push_back(std::move(resource));
    }
    // Every machine set up is listed, stopped ones too.
    const size_t setUp = document->size();
    // Counts the array's objects, skipped ones included: one gives "1 VM set up", none or three
    // give "0 VMs set up" or "3 VMs set up".
    std::string note = std::to_string(setUp) + " VM" + (setUp == 1 ? "" : "s") + " set up";
    return answered(product, std::move(resources), Running::withResources, std::move(note));
}

ProviderResult parseUtm(std::string_view out, const ProcessTable& processes) {
    const std::string product = "UTM";
    auto rows = Text::split(out, '\n');
    std::vector<ProcessEntry> entries;
    std::vector<Resource> resources;
    for (size_t i = 1; i < rows.size(); ++i) { // the first line is the column header
        // Lines without all three pieces are skipped, so blank or cut-off lines do no harm to the
        // rest.
        auto pieces = threePieces(rows[i]);
        if (!pieces) continue;
        const auto& [uuid, status, name] = *pieces;
        if (status != "started" && status != "paused") continue;
        if (entries.empty()) entries = processes.all();
        Resource resource =
            machine("utm:" + uuid, name, "UTM", product, status, {"utmctl", "suspend", uuid}, {"utmctl", "utm", name});
        // Here the uuid in the command line decides alone, with no test of the process name.
        measure(resource,
                findProcess(entries, [&](const ProcessEntry& entry) { return contains(entry.command, uuid); }));
        resources.push_back(std::move(resource));
    }
    return answered(product, std::move(resources));
}

ProviderResult parseVmware(std::string_view out, const ProcessTable& processes) {
    const std::string product = "VMware Workstation";
    auto rows = Text::split(out, '\n');
    std::vector<ProcessEntry> entries;
    std::vector<Resource> resources;
    for (size_t i = 1; i < rows.size(); ++i) { // the first line counts the machines
        // Only lines ending in the machine file's extension are taken as machines; other text the
        // tool prints is passed over.
        if (!rows[i].ends_with(".vmx")) continue;
        std::string path(rows[i]);
        std::string name = fileNameWithoutExtension(path);
        if (entries.empty()) entries = processes.all();
        // This listing gives no uuid, so the file's path identifies the machine in the resource
        // id, the suspend command and the process search. The state is fixed, as the lines hold
        // only paths.
        Resource resource = machine("vmware:" + path, name, "VMware Workstation", product, "running",
                                    {"vmrun", "suspend", path}, {"vmrun", "vmware", name});
        measure(resource, findProcess(entries, [&](const ProcessEntry& entry) {
                    return contains(entry.command, path) && entry.name() == "vmware-vmx";
                }));
        resources.push_back(std::move(resource));
    }
    return answered(product, std::move(resources));
}

ProviderResult parseVirtualbox(std::string_view out, const ProcessTable& processes) {
    const std::string product = "VirtualBox";
    std::vector<ProcessEntry> entries;
    std::vector<Resource> resources;
    for (auto line : Text::split(out, '\n')) { // "name" {uuid}
        size_t open = line.find('"');
        // A missing first quote passes its npos on, so the single test below covers a line with no
        // quote and one with an unclosed name.
        size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
        if (close == std::string_view::npos) continue;
        // The uuid's braces are looked for after the quoted name, which may hold braces of
        // its own: taken from the name they would make the stop command act on another machine.
        size_t braceOpen = line.find('{', close + 1);
        size_t braceClose = braceOpen == std::string_view::npos ? braceOpen : line.find('}', braceOpen + 1);
        if (braceClose == std::string_view::npos) continue;
        // For `"Dev {1}" {ab-12}` the quotes are at 0 and 8 and the search for a brace starts at
        // 9, giving the name "Dev {1}" and the uuid "ab-12".
        std::string name(line.substr(open + 1, close - open - 1));
        std::string uuid(line.substr(braceOpen + 1, braceClose - braceOpen - 1));
        if (entries.empty()) entries = processes.all();
        Resource resource =
            machine("vbox:" + uuid, name, "VirtualBox", product, "running",
                    {"VBoxManage", "controlvm", uuid, "savestate"}, {"vboxmanage", "virtualbox", "vagrant", name});
        measure(resource, findProcess(entries, [&](const ProcessEntry& entry) {
                    if (!contains(entry.command, uuid)) return false;
                    std::string processName = entry.name();
                    // "VirtualBoxVM" is compared separately because it does not begin with "VBox".
                    // The uuid test comes first, so names are read only for processes that mention
                    // this machine.
                    return processName.starts_with("VBox") || processName == "VirtualBoxVM";
                }));
        resources.push_back(std::move(resource));
    }
    return answered(product, std::move(resources));
}

} // namespace Environments
