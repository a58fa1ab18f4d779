// tarrow-probe usage: one token scan of the Claude transcripts, totals per UTC day and model.

#include "Probe.h"

#include "Store/IndexStore.h"
#include "Usage/ConnectorState.h"
#include "Usage/DayTotals.h"
#include "Usage/UsageScanner.h"

#include <chrono>
#include <limits>

namespace Probe {

nlohmann::json usage(const std::vector<std::string>& arguments) {
    Options options(arguments, {"--now", "--budget-mb", "--store"}, {"--no-budget"});
    // Options checks names one at a time and knows nothing of combinations, so this pair is
    // refused here.
    if (options.has("--budget-mb") && options.has("--no-budget"))
        throw UsageError("--budget-mb and --no-budget exclude each other");
    const Instant now = options.instant("--now").value_or(Instant::now());
    const bool unlimited = options.has("--no-budget");
    // Megabytes are decimal and the result is cut to whole bytes: --budget-mb 1.5 gives 1500000.
    const uint64_t budget = unlimited                    ? std::numeric_limits<uint64_t>::max()
                            : options.has("--budget-mb") ? static_cast<uint64_t>(*options.number("--budget-mb") * 1e6)
                                                         : UsageScanner::standardBudget;
    // Stays null without --store, and the scanner then runs without one. A file that was named but
    // cannot be opened ends the run instead of falling back to that.
    std::shared_ptr<IndexStore> store;
    if (auto file = options.text("--store")) {
        store = IndexStore::open(*file);
        if (!store) throw UsageError("cannot open the index store " + *file);
    }

    const ClaudePaths paths = ClaudePaths::standard();
    UsageScanner scanner(store, now);
    const auto start = std::chrono::steady_clock::now();
    UsageScanner::Refresh done = scanner.refresh(paths, now, budget);
    uint64_t bytesRead = done.bytesRead;
    // With a budget there is just the one refresh above, and moreToRead reports whether anything
    // is left. Without one, refreshes repeat until nothing is.
    while (unlimited && done.moreToRead) {
        done = scanner.refresh(paths, now, budget);
        // Each pass replaces the previous result, so the bytes are summed separately. The "files"
        // and "moreToRead" values printed below are those of the last pass.
        bytesRead += done.bytesRead;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Counts of an earlier format stay in view until the re-count is done.
    UsageScanner::Counted counted = scanner.counted();
    // This works on a local copy, so the scanner's own counts do not change. It has to come before
    // the day totals, which are built from these buckets.
    counted.buckets = UsageSummary::withEarlier(std::move(counted.buckets), counted.earlier);

    // "plan" starts as null and stays so if no connector state loads or the state yields no plan;
    // the key is therefore present in either case.
    nlohmann::json out{{"files", done.files},
                       {"bytesRead", bytesRead},
                       {"seconds", seconds},
                       {"moreToRead", done.moreToRead},
                       {"skippedPieces", counted.skipped},
                       {"days", DayTotalsJson::write(DayTotalsJson::of(counted.buckets))},
                       {"plan", nullptr}};
    // The plan the connector state gives now, with no plan shown before.
    if (auto state = ConnectorState::load(paths.connectorFile(), now, false)) {
        if (auto plan = state->plan(std::nullopt, now)) {
            // Begun as an array so that a plan without windows prints [] rather than null.
            nlohmann::json windows = nlohmann::json::array();
            for (const PlanWindow& window : plan->windows)
                windows.push_back(
                    {{"kind", window.kind},
                     {"label", window.label},
                     {"percentUsed", window.percentUsed},
                     {"resetsAt", window.resetsAt ? nlohmann::json(window.resetsAt->iso8601()) : nullptr}});
            out["plan"] = {{"source", StoredJson::nameOf(plan->source)},
                           {"plan", orNull(plan->plan)},
                           {"windows", windows},
                           {"note", orNull(plan->note)},
                           {"at", plan->at.iso8601()}};
        }
    }
    return out;
}

} // namespace Probe
