#pragma once
// The connector state file: what the companion plug-in, running inside the user's Claude
// sessions, last saw of the plan limits (and, inside the desktop app, of its plan view and
// sidebar). Read afresh on every load; nothing here keeps state.

#include "Support/Instant.h"
#include "Usage/Plan.h"
#include "Usage/PlanReading.h"
#include "Usage/DesktopSidebar.h"

#include <optional>
#include <string>
#include <vector>

struct ConnectorState {
    Instant at; // when the plug-in wrote the file
    std::optional<std::string> version;
    std::optional<Plan> appPlan;           // the desktop app's plan view; may hold only a note
    std::optional<Plan> sessionPlan;       // the writing session's rate limits
    std::string appAccess = "unavailable"; // "ok", "needs-access" or why the plan view was not read
    std::vector<SidebarSession> sidebar;   // the writing session's own entry first when the list lacked it
    std::vector<std::string> groupOrder;
    bool sidebarRead = false;
    bool groupsRead = false;
    std::vector<PlanReading> history; // only when asked for

    // None when the file cannot be read or has no numeric "at"; every other defect costs
    // only the part it touches. `history` false skips the kept readings.
    static std::optional<ConnectorState> load(const std::string& path, Instant now, bool history);
    // The same from the file's bytes.
    static std::optional<ConnectorState> parse(std::string_view text, bool history);

    // The plan to show, given the one shown until now: the app's view, else an app reading
    // younger than an hour, else the session's reading (never below `last` within a window
    // period), else `last` unchanged.
    std::optional<Plan> plan(const std::optional<Plan>& last, Instant now) const;

    // The parts not read this time taken from `saved`.
    ConnectorState keepingSidebar(const std::optional<SavedSidebar>& saved) const;
    // Every part `saved` holds taken from it.
    ConnectorState replacingSidebar(const SavedSidebar& saved) const;
    // What this state read; a part not read is absent, even when not empty.
    SavedSidebar savedSidebar() const;
};

namespace PlanMath {

// `next` with each window raised to the percent `last` held for the same kind and the same
// minute-rounded reset, so a session reading never shows a window period going down.
Plan noLowerThan(const Plan& next, const std::optional<Plan>& last);

} // namespace PlanMath
