/*
 * Checks the two forms in which sidebar sessions arrive: the list or own entry delivered as JSON
 * text, and the SavedSidebar record that is written and read back. The delivered form is read
 * leniently, with defaults standing in for fields that are absent or of the wrong type. The saved
 * form is strict, and one bad field makes the whole record unreadable.
 */
#include "Usage/DesktopSidebar.h"

#include <gtest/gtest.h>

namespace {

// Dereferenced unchecked, so the literal must parse.
Instant at(const char* iso) { return *Instant::fromIso8601(iso); }

TEST(Sidebar, UnusableListsGiveNothing) {
    // An entry that is not an object makes the whole list unusable, also when its neighbours are
    // fine.
    for (const char* text : {"", "not json", "[]", "{}", R"({"sessionId": "a"})", R"([5, {}])", R"([{}, "x"])", "3"})
        EXPECT_TRUE(PlanMath::parseSessions(text).empty()) << text;
}

TEST(Sidebar, EntryFieldsAndDefaults) {
    auto sessions = PlanMath::parseSessions(R"([
        {},
        {"sessionId": "d1", "title": "Fix the build", "cwd": "/home/dev/app", "isRunning": true,
         "isArchived": true, "lastActivityAt": 1700000000000, "remoteControlActive": true,
         "group": {"name": "Work"}, "extra": 1},
        {"sessionId": 7, "title": "", "isRunning": "yes", "lastActivityAt": 1700000000, "group": "Work"},
        {"sessionId": "d1", "title": null, "lastActivityAt": "2023-11-14T22:13:20Z", "group": {"name": 3}},
        {"lastActivityAt": "yesterday"}
    ])");
    ASSERT_EQ(sessions.size(), 5u);
    // An empty object is still an entry, filled with defaults.
    EXPECT_EQ(sessions[0],
              (SidebarSession{"", "Untitled session", "", false, false, std::nullopt, false, std::nullopt}));
    EXPECT_EQ(sessions[1], (SidebarSession{"d1", "Fix the build", "/home/dev/app", true, true,
                                           at("2023-11-14T22:13:20Z"), true, "Work"}));
    // Values of the wrong type fall back to the defaults. 1700000000 is taken as seconds, and so
    // gives the same instant as the milliseconds above.
    EXPECT_EQ(sessions[2], (SidebarSession{"", "Untitled session", "", false, false, at("2023-11-14T22:13:20Z"), false,
                                           std::nullopt}));
    // Duplicates stay, in array order; text dates read as well as numbers.
    EXPECT_EQ(sessions[3].sessionId, "d1");
    EXPECT_EQ(sessions[3].title, "Untitled session");
    EXPECT_EQ(sessions[3].lastActivity, at("2023-11-14T22:13:20Z"));
    EXPECT_EQ(sessions[3].group, std::nullopt);
    // A date that cannot be read leaves the time empty but keeps the entry.
    EXPECT_EQ(sessions[4].lastActivity, std::nullopt);
}

TEST(Sidebar, OwnEntry) {
    auto own = PlanMath::parseOwnEntry(R"({"sessionId": "d9", "title": "Mine"})");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->sessionId, "d9");
    EXPECT_EQ(own->title, "Mine");
    // The own entry is a single object, not a list of one.
    EXPECT_EQ(PlanMath::parseOwnEntry(R"([{"sessionId": "d9"}])"), std::nullopt);
    EXPECT_EQ(PlanMath::parseOwnEntry("nonsense"), std::nullopt);
    EXPECT_EQ(PlanMath::parseOwnEntry(""), std::nullopt);
}

TEST(Sidebar, SavedRecordRoundTrip) {
    SavedSidebar saved{
        std::vector<SidebarSession>{{"d1", "One", "/a", true, false, Instant{1'700'000'000}, false, "Work"},
                                    {"d2", "Two", "", false, true, std::nullopt, true, std::nullopt}},
        std::vector<std::string>{"Work", "Home"}};
    const std::string text = saved.json();
    // An absent group is left out, not written as null. The search starts at d2, because d1 does
    // have a group, and the closing quote keeps "groupOrder" from matching.
    EXPECT_EQ(text.find("\"group\"", text.find("\"d2\"")), std::string::npos) << text;
    // 1,700,000,000 less the 978,307,200 s between 1970 and 2001 is 721,692,800.
    EXPECT_NE(text.find("\"lastActivity\":721692800"), std::string::npos) << text; // seconds since 2001
    EXPECT_EQ(SavedSidebar::fromJsonText(text), saved);

    EXPECT_EQ(SavedSidebar::fromJsonText("{}"), SavedSidebar{});
    EXPECT_EQ(SavedSidebar::fromJsonText(R"({"sidebar": null, "groupOrder": null})"), SavedSidebar{});
    // A saved empty order is not the same as no saved order, and reading must keep them apart.
    EXPECT_EQ(SavedSidebar::fromJsonText(R"({"groupOrder": []})"),
              (SavedSidebar{std::nullopt, std::vector<std::string>{}}));
}

TEST(Sidebar, UnreadableSavedRecords) {
    // Holds the required fields except cwd; each use adds the rest.
    const char* entry =
        R"("sessionId": "d1", "title": "t", "isRunning": false, "isArchived": false, "remoteControlActive": false)";
    // The complete entry must parse, otherwise the failures below would prove nothing. It also
    // shows that lastActivity and group may be absent.
    EXPECT_TRUE(SavedSidebar::fromJsonText(std::string(R"({"sidebar": [{)") + entry + R"(, "cwd": ""}]})"));
    // An optional field may be absent but not of the wrong type.
    for (std::string broken : {std::string(R"({"sidebar": [{)") + entry + "}]}", // no cwd
                               std::string(R"({"sidebar": [{)") + entry + R"(, "cwd": "", "group": 1}]})",
                               std::string(R"({"sidebar": [{)") + entry + R"(, "cwd": "", "lastActivity": "x"}]})",
                               std::string(R"({"sidebar": {}})"), std::string(R"({"groupOrder": [1]})"),
                               std::string(R"({"groupOrder": "Work"})"), std::string("[]"), std::string("oops")})
        EXPECT_EQ(SavedSidebar::fromJsonText(broken), std::nullopt) << broken;
}

} // namespace
