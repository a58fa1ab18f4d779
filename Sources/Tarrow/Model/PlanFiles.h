#pragma once
// The plan readings' state files in Tarrow's data folder: the plan reading shown at the last
// run (last-plan.json), the last desktop-app sidebar that could be read (last-sidebar.json),
// and the kept plan readings (snapshots.json), which live in the index store instead while
// one is open. Used on the GUI thread.

#include "Model/MonitorService.h"

#include "Support/Instant.h"
#include "Usage/Plan.h"
#include "Usage/PlanReading.h"
#include "Usage/DesktopSidebar.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PlanFiles {
public:
    PlanFiles(std::string supportDir, std::shared_ptr<MonitorService> monitor);

    std::optional<Plan> lastPlan() const;
    std::optional<SavedSidebar> lastSidebar() const;
    // The kept readings. Readings the file kept while the store could not be opened move
    // into it once; the file goes only when the store has committed them.
    std::vector<PlanReading> loadReadings(Instant now);

    void saveLastPlan(const Plan& plan) const;
    void saveLastSidebar(const SavedSidebar& sidebar) const;
    void saveReadings(const std::vector<PlanReading>& list) const;
    // The uninstall began: a late result must not bring the data folder back.
    void close() { closed_ = true; }

private:
    std::string file(const char* name) const { return supportDir_ + "/" + name; }
    void write(const char* name, const std::string& text) const;

    std::string supportDir_;
    std::shared_ptr<MonitorService> monitor_;
    bool closed_ = false;
};
