/*
 * Reads sidebar text in two separate forms. The stored record goes through StoredJson and the
 * field lists in the header, while the connector's array is picked apart by hand, with entry()
 * filling one session per object. That hand reader forgives single fields but not the array's
 * shape: a missing or mistyped field gets a default, whereas one element that is not an object
 * empties the whole result.
 */
#include "Usage/DesktopSidebar.h"

#include "Support/StoredJson.h"
#include "Usage/PlanReadings.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using nlohmann::json;

std::string SavedSidebar::json() const { return StoredJson::encode(*this); }

std::optional<SavedSidebar> SavedSidebar::fromJsonText(std::string_view text) {
    return StoredJson::decodeText<SavedSidebar>(text);
}

namespace PlanMath {
namespace {

const json* member(const json& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool flag(const json& object, const char* key) {
    const json* value = member(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

std::string text(const json& object, const char* key) {
    const json* value = member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

SidebarSession entry(const json& object) {
    SidebarSession session;
    session.sessionId = text(object, "sessionId");
    session.title = text(object, "title");
    // Covers a missing, mistyped or empty title alike, because text() returns an empty string for
    // all three.
    if (session.title.empty()) session.title = "Untitled session";
    session.cwd = text(object, "cwd");
    session.isRunning = flag(object, "isRunning");
    session.isArchived = flag(object, "isArchived");
    session.lastActivity = parseDate(member(object, "lastActivityAt"));
    session.remoteControlActive = flag(object, "remoteControlActive");
    if (const json* group = member(object, "group"); group && group->is_object()) {
        const json* name = member(*group, "name");
        if (name && name->is_string()) session.group = name->get<std::string>();
    }
    return session;
}

} // namespace

std::vector<SidebarSession> parseSessions(std::string_view text) {
    std::vector<SidebarSession> sessions;
    // With exceptions off, malformed text gives a discarded value, which fails the is_array() test
    // below.
    json list = json::parse(text, nullptr, false);
    if (!list.is_array() || !std::all_of(list.begin(), list.end(), [](const json& item) { return item.is_object(); }))
        return sessions;
    sessions.reserve(list.size());
    for (const json& item : list) sessions.push_back(entry(item));
    return sessions;
}

std::optional<SidebarSession> parseOwnEntry(std::string_view entry) {
    // The brackets make a one-element array, so the array's rules apply here too: "{}" gives an
    // untitled session, "1" gives none.
    auto sessions = parseSessions("[" + std::string(entry) + "]");
    if (sessions.empty()) return std::nullopt;
    return std::move(sessions.front());
}

} // namespace PlanMath
