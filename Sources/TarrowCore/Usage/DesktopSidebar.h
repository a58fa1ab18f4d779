#pragma once
// The Claude desktop app's sidebar as the companion plug-in copies it: each session with its
// title, folder, state and user-made group. Token use is grouped the way the user grouped
// the sessions there, and the last sidebar seen is kept for when a later reading lacks it.

#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One entry of the desktop app's sidebar.
struct SidebarSession {
    std::string sessionId; // the desktop app's id of the session
    std::string title;
    std::string cwd; // empty when unknown
    bool isRunning = false;
    bool isArchived = false;
    std::optional<Instant> lastActivity;
    bool remoteControlActive = false;
    std::optional<std::string> group; // the sidebar group's name; none outside any group

    const std::string& id() const { return sessionId; }

    // The stored form (inside "last-sidebar.json"); not the connector's form, which
    // PlanMath::parseSessions reads.
    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("sessionId", &SidebarSession::sessionId, required);
        field("title", &SidebarSession::title, required);
        field("cwd", &SidebarSession::cwd, required);
        field("isRunning", &SidebarSession::isRunning, required);
        field("isArchived", &SidebarSession::isArchived, required);
        field("lastActivity", &SidebarSession::lastActivity, optional);
        field("remoteControlActive", &SidebarSession::remoteControlActive, required);
        field("group", &SidebarSession::group, optional);
    }

    bool operator==(const SidebarSession&) const = default;
};

// The last sidebar read: a part is absent when it was never read.
struct SavedSidebar {
    std::optional<std::vector<SidebarSession>> sidebar;
    std::optional<std::vector<std::string>> groupOrder;

    template <typename Field>
    static void fields(Field&& field) {
        field("sidebar", &SavedSidebar::sidebar, StoredJson::optional);
        field("groupOrder", &SavedSidebar::groupOrder, StoredJson::optional);
    }
    // The stored form, the whole content of "last-sidebar.json".
    std::string json() const;
    // None when the text is not a readable record.
    static std::optional<SavedSidebar> fromJsonText(std::string_view text);

    bool operator==(const SavedSidebar&) const = default;
};

namespace PlanMath {

// The connector's sidebar text, a JSON array of entries, one session per entry in array
// order (no entry dropped, duplicates kept); empty for anything that is not a non-empty
// array of objects.
std::vector<SidebarSession> parseSessions(std::string_view text);
// One entry given on its own (a JSON object, as the connector writes the session's own
// entry); none when it is not one.
std::optional<SidebarSession> parseOwnEntry(std::string_view entry);

} // namespace PlanMath
