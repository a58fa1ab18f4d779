/*
 * Reads the state file's JSON into plan readings, sidebar sessions and group order, then decides
 * which plan to show and which sidebar parts to carry over. Loading reads the bytes and hands them
 * to the parser, which treats each section separately, so that a malformed one leaves its defaults
 * in place. The two "read" flags tell an empty list that was read from one that was not, and the
 * functions that save and restore the sidebar rely on them. The merging functions return changed
 * copies and leave the state as it was.
 */
#include "Usage/ConnectorState.h"

#include "Platform/Files.h"
#include "Usage/PlanReadings.h"
#include "Usage/PlanText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using nlohmann::json;

namespace {

// The plug-in writes a few kilobytes; far more is not its file.
constexpr size_t maxStateBytes = 4 << 20;
// How long a reading of the desktop app's plan view outlives a state that lacks one.
constexpr double appPlanLifetime = 3'600;

const json* member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Returns a pointer into the parsed document, valid only while that document lives. A null object
// gives null, so lookups can be chained without a check between them.
const std::string* text(const json* object, const char* key) {
    const json* value = object ? member(*object, key) : nullptr;
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// A plan may be present with only a note and no windows; such a plan must not win over one that
// has figures.
bool hasWindows(const std::optional<Plan>& plan) { return plan && !plan->windows.empty(); }

std::vector<json> rateLimits(const json& top) {
    const json* session = member(top, "session");
    const json* limits = session ? member(*session, "rateLimits") : nullptr;
    if (!limits || !limits->is_array()) return {};
    // One item that is not an object discards the whole array, so no partial set of limits is
    // shown.
    if (!std::all_of(limits->begin(), limits->end(), [](const json& item) { return item.is_object(); })) return {};
    return std::vector<json>(limits->begin(), limits->end());
}

std::vector<SidebarSession> sidebarList(const json* sessions) {
    std::vector<SidebarSession> list;
    if (const std::string* listed = text(sessions, "text")) list = PlanMath::parseSessions(*listed);
    if (const std::string* self = text(sessions, "self")) {
        // The writing session may be missing from the list. It is put first in that case, and left
        // out when an entry with its id is already there, so no session gets a second entry from
        // here.
        auto own = PlanMath::parseOwnEntry(*self);
        bool listedAlready = own && std::any_of(list.begin(), list.end(), [&](const SidebarSession& entry) {
                                 return entry.sessionId == own->sessionId;
                             });
        if (own && !listedAlready) list.insert(list.begin(), std::move(*own));
    }
    return list;
}

std::vector<std::string> orderedGroups(const std::string* listed) {
    if (!listed) return {};
    // With exceptions off, malformed text gives a discarded value, which is not an array and so
    // ends in an empty list.
    json groups = json::parse(*listed, nullptr, false);
    if (!groups.is_array() || !std::all_of(groups.begin(), groups.end(), [](const json& g) { return g.is_object(); }))
        return {};
    std::vector<const json*> sorted;
    for (const json& group : groups) sorted.push_back(&group);
    // A missing or non-numeric order counts as 0. With the stable sort, orders 2, none, 1 come out
    // as none, 1, 2, and equal orders keep their place in the file.
    auto order = [](const json* group) {
        const json* value = member(*group, "order");
        return value && value->is_number() ? value->get<double>() : 0.0;
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const json* a, const json* b) { return order(a) < order(b); });
    std::vector<std::string> names;
    for (const json* group : sorted)
        if (const std::string* name = text(group, "name")) names.push_back(*name);
    return names;
}

} // namespace

std::optional<ConnectorState> ConnectorState::load(const std::string& path, Instant, bool history) {
    auto bytes = Files::read(path, maxStateBytes);
    if (!bytes) return std::nullopt;
    return parse(*bytes, history);
}

std::optional<ConnectorState> ConnectorState::parse(std::string_view bytes, bool history) {
    // Malformed JSON does not throw here; it gives a discarded value, which fails the object test
    // below.
    json top = json::parse(bytes, nullptr, false);
    if (!top.is_object() || top.empty()) return std::nullopt;
    const json* at = member(top, "at");
    if (!at || !at->is_number()) return std::nullopt;

    ConnectorState state;
    state.at = Instant::fromMilliseconds(at->get<double>());
    if (const std::string* version = text(&top, "version")) state.version = *version;

    const json* app = member(top, "app");
    // A section of the wrong type is treated as absent: both lookups below then give null, and the
    // access text stays "unavailable".
    if (app && !app->is_object()) app = nullptr;
    if (const std::string* view = text(app, "text")) state.appPlan = PlanMath::parseApp(*view, state.at);
    if (const std::string* status = text(app, "status")) state.appAccess = *status;

    if (auto limits = rateLimits(top); !limits.empty())
        state.sessionPlan = PlanMath::planFromRateLimits(limits, state.at);

    const json* sessions = member(top, "sessions");
    if (sessions && sessions->is_object()) {
        state.sidebar = sidebarList(sessions);
        const std::string* status = text(sessions, "status");
        // An "ok" status without the list's text does not count as read, so a saved sidebar can
        // still stand in for it.
        state.sidebarRead = status && *status == "ok" && text(sessions, "text");
    }

    const json* groups = member(top, "groups");
    if (groups && groups->is_object()) {
        state.groupOrder = orderedGroups(text(groups, "text"));
        const std::string* status = text(groups, "status");
        state.groupsRead = status && *status == "ok";
    }

    if (history) state.history = PlanMath::snapshots(member(top, "history"));
    return state;
}

std::optional<Plan> ConnectorState::plan(const std::optional<Plan>& last, Instant now) const {
    if (hasWindows(appPlan)) return appPlan;
    // Only a reading that itself came from the app view is held, and only for 3,600 seconds: at
    // 3,599 it still wins over the session's limits, at 3,600 it no longer does.
    if (hasWindows(last) && last->source == Plan::Source::app && now - last->at < appPlanLifetime) return last;
    if (hasWindows(sessionPlan)) return PlanMath::noLowerThan(*sessionPlan, last);
    return last;
}

// Fills gaps only: a part this state read itself stays, even when it is empty. Sessions and groups
// are judged separately, so one can be fresh and the other saved.
ConnectorState ConnectorState::keepingSidebar(const std::optional<SavedSidebar>& saved) const {
    ConnectorState copy = *this;
    if (!saved) return copy;
    if (!sidebarRead && saved->sidebar) {
        copy.sidebar = *saved->sidebar;
        copy.sidebarRead = true;
    }
    if (!groupsRead && saved->groupOrder) {
        copy.groupOrder = *saved->groupOrder;
        copy.groupsRead = true;
    }
    return copy;
}

// Unlike keepingSidebar, this lets the saved parts win even over parts that were read.
ConnectorState ConnectorState::replacingSidebar(const SavedSidebar& saved) const {
    ConnectorState copy = *this;
    if (saved.sidebar) {
        copy.sidebar = *saved.sidebar;
        copy.sidebarRead = true;
    }
    if (saved.groupOrder) {
        copy.groupOrder = *saved.groupOrder;
        copy.groupsRead = true;
    }
    return copy;
}

// Depends on the flags, not on the lists being empty: an empty list that was read is saved as an
// empty list and can later replace an older one.
SavedSidebar ConnectorState::savedSidebar() const {
    SavedSidebar saved;
    if (sidebarRead) saved.sidebar = sidebar;
    if (groupsRead) saved.groupOrder = groupOrder;
    return saved;
}

namespace PlanMath {

Plan noLowerThan(const Plan& next, const std::optional<Plan>& last) {
    if (!last) return next;
    Plan raised = next;
    for (PlanWindow& window : raised.windows) {
        // The reset must match as well as the kind. If the last plan held 42 percent and the next
        // says 40 for the same reset, 42 stays; with a new reset the 40 stands, so usage can drop
        // when a new period begins. Windows found only in `last` are not added.
        auto same = std::find_if(last->windows.begin(), last->windows.end(), [&](const PlanWindow& earlier) {
            return earlier.kind == window.kind && stableReset(earlier.resetsAt) == stableReset(window.resetsAt);
        });
        if (same != last->windows.end() && same->percentUsed > window.percentUsed)
            window.percentUsed = same->percentUsed;
    }
    return raised;
}

} // namespace PlanMath
