#pragma once
// What an action says when the demo does not carry it out. The demo shows made-up sessions
// beside this computer's storage and the user's settings, and changes nothing of any of them:
// each action that would write, remove, stop, install or open something says so instead.

#include <string>
#include <string_view>

namespace DemoRefusal {

// "Nothing was removed: the demo changes nothing on this computer."
inline std::string sentence(std::string_view nothingWas) {
    return std::string(nothingWas) + ": the demo changes nothing on this computer.";
}

// "Open Claude" on one of the demo's desktop-app sessions.
inline constexpr std::string_view cantOpenClaude =
    "The demo can\u2019t open Claude: the Claude desktop app has no Linux version.";

// A folder of the demo's made-up user ("~/Code/storefront").
inline std::string cantShow(std::string_view shortPath) {
    return "The demo can\u2019t show " + std::string(shortPath) + ": its folders are made up.";
}

// Where the update rows and command say that no check is made.
inline constexpr std::string_view noUpdateChecks = "The demo doesn\u2019t check for updates";

} // namespace DemoRefusal
