/*
 * Builds one picture of all containers and virtual machines from many command-line tools, asking
 * only those whose turn has come. A scan first hurries engines with new runtime processes, then
 * runs the due listings at once through gather(), and takes the rest from the last results. Each
 * fresh listing is compared with the one before it, and the schedule is told whether it changed.
 * assemble() then joins the listings and adds virtual machines that no listing claimed. The last
 * results, the known runtime pids and the schedule carry over from scan to scan.
 */
#include "Environments/EnvironmentScanner.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace {

using Environments::ProviderResult;

// The products whose tool can say what runs; each one's tool, runtime process names (a
// prefix with '*') and check.
struct Engine {
    const char* product;
    const char* tool;
    std::vector<std::string_view> runtimes;
};
const std::vector<Engine>& engines() {
    static const std::vector<Engine> list = {
        {"Docker", "docker", {"dockerd", "containerd-shim*", "docker-proxy"}},
        {"Podman", "podman", {"conmon", "podman"}},
    };
    return list;
}

// A trailing '*' is cut off before comparing: "containerd-shim*" matches containerd-shim-runc-v2,
// while "dockerd" matches that exact name only.
bool isRuntime(std::string_view name, const Engine& engine) {
    for (std::string_view runtime : engine.runtimes) {
        bool prefix = runtime.ends_with('*');
        if (prefix ? name.starts_with(runtime.substr(0, runtime.size() - 1)) : name == runtime) return true;
    }
    return false;
}

// Whether `command` holds `word` with no letter, digit, '-', '_' or '.' on either side.
bool namesWord(std::string_view command, std::string_view word) {
    // A '/' is not part of a word, so /usr/bin/docker names docker, but docker-compose and
    // docker.sock do not.
    auto partOfWord = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    };
    // A rejected hit does not end the search: in "docker-compose docker" the hit at 0 fails
    // because of the '-', and the one at 15 succeeds.
    for (size_t at = command.find(word); at != std::string_view::npos; at = command.find(word, at + 1)) {
        size_t end = at + word.size();
        if ((at == 0 || !partOfWord(command[at - 1])) && (end == command.size() || !partOfWord(command[end])))
            return true;
    }
    return false;
}

// Each product with its tool, Docker first.
const std::vector<std::pair<std::string, std::string>>& productTools() {
    // Built once, on first use. Unlike checkedProducts(), this keeps the products whose onLinux is
    // false, so their tool names are recognised too.
    static const auto list = [] {
        std::vector<std::pair<std::string, std::string>> pairs = {{"Docker", "docker"}};
        for (const auto& provider : Environments::listingProviders())
            pairs.emplace_back(provider.command.product, provider.command.tool);
        return pairs;
    }();
    return list;
}

// What tells one listing from another: the resources' identities and states, and the row.
bool sameListing(const ProviderResult& a, const ProviderResult& b) {
    if (a.second != b.second || a.first.size() != b.first.size()) return false;
    for (size_t i = 0; i < a.first.size(); ++i)
        if (a.first[i].id != b.first[i].id || a.first[i].state != b.first[i].state) return false;
    return true;
}

} // namespace

std::vector<std::pair<std::string, std::string>> Environments::checkedProducts() {
    std::vector<std::pair<std::string, std::string>> products = {{"Docker", "docker"}};
    for (const auto& provider : Environments::listingProviders())
        if (provider.onLinux) products.emplace_back(provider.command.product, provider.command.tool);
    return products;
}

// docker_ is built from engines_, so engines_ must stay declared before docker_ in the class:
// members are initialised in declaration order, whatever the order of this list.
EnvironmentScanner::EnvironmentScanner(ToolRunner& tools, std::string dockerDesktopFolder,
                                       Environments::EngineChecks engines, Environments::ExecutablePath executablePath,
                                       std::string firstSeenFile)
    : tools_(tools),
      engines_(std::move(engines)),
      executablePath_(std::move(executablePath)),
      docker_(tools, std::move(dockerDesktopFolder), engines_.docker, std::move(firstSeenFile)) {}

void EnvironmentScanner::hurryAll() { schedule_.hurryAll(); }

// One command can name several tools, and each product named is hurried.
void EnvironmentScanner::hurryNamedIn(std::string_view command) {
    for (const auto& [product, tool] : productTools())
        if (namesWord(command, tool)) schedule_.hurry(product);
}

bool EnvironmentScanner::namesAnyTool(std::string_view command) {
    for (const auto& [product, tool] : productTools())
        if (namesWord(command, tool)) return true;
    return false;
}

EnvironmentScan EnvironmentScanner::scan(const ProcessTable& processes, bool withStats,
                                         const std::optional<EnvironmentScan>& previous, Instant now) {
    for (const auto& engine : engines()) {
        std::set<int32_t> running;
        for (const auto& [pid, entry] : processes.byPID)
            if (isRuntime(ProcessEntry::nameFrom(std::nullopt, entry.command), engine)) running.insert(pid);
        std::set<int32_t>& known = runtimes_[engine.product];
        // Only a pid that was not there before hurries the product. With known pids {10, 11},
        // running {11} changes nothing, but {11, 12} does. On the first scan the known set is
        // empty, so one running runtime is enough.
        if (!std::includes(known.begin(), known.end(), running.begin(), running.end())) schedule_.hurry(engine.product);
        known = std::move(running);
    }

    // The products in their fixed order, each with its listing.
    std::vector<std::pair<std::string, std::function<ProviderResult()>>> products;
    // The calls hold references to this function's arguments and may run on other threads. That
    // works because gather() joins its threads before it returns.
    products.emplace_back("Docker", [&] { return docker_.list(withStats, previous, now); });
    for (const auto& provider : Environments::listingProviders()) {
        if (!provider.onLinux) continue;
        products.emplace_back(provider.command.product, [&] {
            // Only Podman's engine is checked here; Docker's check was handed to docker_ in the
            // constructor, and the other tools are simply run.
            bool answers = provider.command.tool != std::string("podman") ||
                           engines_.podman(processes) == Environments::EngineReach::answers;
            return Environments::provide(
                tools_, provider.command, [&](std::string_view out) { return provider.parse(out, processes); },
                answers);
        });
    }

    std::vector<size_t> due;
    std::vector<std::function<ProviderResult()>> calls;
    for (size_t i = 0; i < products.size(); ++i) {
        // A product without an earlier result is asked whatever the schedule says, since the
        // lookup with at() below needs an entry for each product.
        if (!last_.contains(products[i].first) || schedule_.due(products[i].first, now)) {
            due.push_back(i);
            calls.push_back(products[i].second);
        }
    }
    std::vector<ProviderResult> fresh = Environments::gather(calls);
    for (size_t k = 0; k < due.size(); ++k) {
        const std::string& product = products[due[k]].first;
        auto known = last_.find(product);
        // The comparison has to come before the move into last_, which replaces the old listing
        // and empties the fresh one. A first listing counts as changed.
        schedule_.listed(product, known == last_.end() || !sameListing(known->second, fresh[k]), now);
        last_[product] = std::move(fresh[k]);
    }

    std::vector<ProviderResult> results;
    results.reserve(products.size());
    // These are copies: assemble() moves the resources out of what it gets, while last_ must keep
    // them for scans in which the product is not due.
    for (const auto& [product, call] : products) results.push_back(last_.at(product));
    return Environments::assemble(std::move(results), processes, executablePath_);
}

namespace Environments {

// Results come back in the order of the calls, whichever finishes first. The calls must not throw:
// an exception leaving a worker thread ends the program.
std::vector<ProviderResult> gather(const std::vector<std::function<ProviderResult()>>& calls) {
    std::vector<ProviderResult> slots(calls.size());
    std::mutex slotsLock;
    auto fill = [&](size_t slot) {
        ProviderResult result = calls[slot]();
        std::lock_guard guard(slotsLock);
        slots[slot] = std::move(result);
    };

    // Each tool blocks its thread until it answers or times out, so they all wait at once. A
    // thread that cannot be started runs its slot here.
    std::vector<std::thread> workers;
    // With the room reserved, adding a thread never has to reallocate the vector while others
    // already run.
    workers.reserve(calls.size());
    for (size_t slot = 1; slot < calls.size(); ++slot) {
        try {
            workers.emplace_back(fill, slot);
        } catch (const std::system_error&) {
            fill(slot);
        }
    }
    // The calling thread takes slot 0 itself, so three calls need only two extra threads. It does
    // so last, once the others have started.
    if (!calls.empty()) fill(0);
    for (auto& worker : workers) worker.join();
    return slots;
}

EnvironmentScan assemble(std::vector<ProviderResult> results, const ProcessTable& processes,
                         const ExecutablePath& executablePath) {
    EnvironmentScan scan;
    std::set<int32_t> claimed;
    for (auto& [resources, row] : results) {
        for (auto& resource : resources) {
            // The claimed pids must be complete before unclaimedVMs() runs, or a machine already
            // listed by its product would appear a second time.
            if (resource.pid) claimed.insert(*resource.pid);
            scan.resources.push_back(std::move(resource));
        }
        if (row) scan.providers.push_back(std::move(*row));
    }

    auto [machines, rows] = unclaimedVMs(processes, claimed, executablePath);
    for (auto& machine : machines) scan.resources.push_back(std::move(machine));
    for (auto& row : rows) {
        auto same = std::find_if(scan.providers.begin(), scan.providers.end(),
                                 [&](const Provider& known) { return known.name == row.name; });
        if (same == scan.providers.end()) {
            scan.providers.push_back(std::move(row));
        } else {
            // A product may already have a row from its own listing. A row with count 1 and two
            // unclaimed machines of the same name becomes a single row with count 3, marked as
            // running even if the listing said otherwise.
            same->count += row.count;
            same->isRunning = true;
        }
    }
    // The date is when the scan was put together, after the tools answered, not the time the scan
    // was given for its schedule.
    scan.date = Instant::now();
    return scan;
}

} // namespace Environments
