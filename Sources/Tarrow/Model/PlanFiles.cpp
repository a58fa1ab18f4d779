/*
 * Keeps the last plan and sidebar as JSON files under `supportDir_`, and the readings in either a
 * file or the monitor's store, chosen at each call by `hasStore`. A file that can't be read gives
 * none rather than an error. Saves stop once `closed_` is set.
 */
#include "Model/PlanFiles.h"

#include "Platform/Files.h"
#include "Support/StoredJson.h"
#include "Usage/PlanReadings.h"

#include <nlohmann/json.hpp>

namespace {

// The plan readings as the state file holds them: one array of stored records.
std::string readingsJson(const std::vector<PlanReading>& list) {
    StoredJson::Writer writer;
    writer.beginArray();
    for (const PlanReading& reading : list) StoredJson::write(writer, reading);
    writer.endArray();
    return writer.take();
}

// None unless the text is an array of readable readings.
std::optional<std::vector<PlanReading>> readingsFromJson(std::string_view text) {
    // With exceptions off, malformed text parses to a discarded value, which is not an array, so
    // one test covers both cases.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_array()) return std::nullopt;
    std::vector<PlanReading> list;
    for (const auto& element : parsed) {
        auto reading = StoredJson::decode<PlanReading>(element);
        // One unreadable element rejects the whole list. `loadReadings` then returns before its
        // removal step, so the file stays as it is.
        if (!reading) return std::nullopt;
        list.push_back(*reading);
    }
    return list;
}

} // namespace

PlanFiles::PlanFiles(std::string supportDir, std::shared_ptr<MonitorService> monitor)
    : supportDir_(std::move(supportDir)), monitor_(std::move(monitor)) {}

std::optional<Plan> PlanFiles::lastPlan() const {
    auto text = Files::read(file("last-plan.json"), Files::documentLimit);
    if (!text) return std::nullopt;
    return Plan::fromJsonText(*text);
}

std::optional<SavedSidebar> PlanFiles::lastSidebar() const {
    auto text = Files::read(file("last-sidebar.json"), Files::documentLimit);
    if (!text) return std::nullopt;
    return SavedSidebar::fromJsonText(*text);
}

std::vector<PlanReading> PlanFiles::loadReadings(Instant now) {
    const std::string snapshots = file("snapshots.json");
    std::optional<std::vector<PlanReading>> fromFile;
    if (auto text = Files::read(snapshots, Files::documentLimit)) fromFile = readingsFromJson(*text);
    if (!monitor_->hasStore()) return fromFile.value_or(std::vector<PlanReading>{});
    if (!fromFile) return monitor_->planReadings();
    auto merged = PlanMath::merge({monitor_->planReadings(), *fromFile}, now);
    // If the save fails the file stays, and the next load merges it again.
    if (monitor_->savePlanReadings(merged)) Files::removeAll(snapshots);
    return merged;
}

void PlanFiles::saveLastPlan(const Plan& plan) const { write("last-plan.json", plan.json()); }

void PlanFiles::saveLastSidebar(const SavedSidebar& sidebar) const { write("last-sidebar.json", sidebar.json()); }

void PlanFiles::saveReadings(const std::vector<PlanReading>& list) const {
    // Checked here as well as in `write`, since the store branch never gets that far.
    if (closed_) return;
    // With the index store open the readings live there only; the file is for runs without it.
    if (monitor_->hasStore()) {
        monitor_->savePlanReadings(list);
        return;
    }
    write("snapshots.json", readingsJson(list));
}

void PlanFiles::write(const char* name, const std::string& text) const {
    if (closed_) return;
    // Creates the folder if it is missing, so the `closed_` test has to come first.
    Files::makeDirectories(supportDir_);
    Files::writeAtomically(file(name), text);
}
