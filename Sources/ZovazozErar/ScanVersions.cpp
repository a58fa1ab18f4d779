// Installed Claude Code versions: the newest, any an open session runs and the one the
// `claude` command starts are kept; the others are replaced and safe to remove.

#include "ZovazozErar/Scanner.h"

#include "ZovazozErar/Paths.h"

#include <charconv>
#include <regex>

namespace ZovazozErar {

namespace {

// The pattern is anchored at the start only: "1.2.3" and "1.2.3-beta" match, while "v1.2.3" and
// "1.2" do not. Other entries of the folder are thereby neither measured nor offered.
bool isVersionName(const std::string& name) {
    static const std::regex pattern(R"(^\d+\.\d+\.\d+)");
    return std::regex_search(name, pattern);
}

// Splits at "." and "-" and drops empty parts. A part that is not a whole number becomes 0 and
// keeps its position: "2.1.10-beta" gives 2, 1, 10, 0.
std::vector<int64_t> versionParts(std::string_view text) {
    std::vector<int64_t> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(".-", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(start, end - start);
        if (!part.empty()) {
            // std::from_chars does not accept a leading "+", so one is taken off first.
            std::string_view digits = part.front() == '+' ? part.substr(1) : part;
            int64_t value = 0;
            auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // The number must use up the whole part: "12a" stops early and counts as 0, as does a
            // number too large for 64 bits.
            bool whole = !digits.empty() && error == std::errc() && stop == digits.data() + digits.size() &&
                         digits.front() != '-';
            parts.push_back(whole ? value : 0);
        }
        // After the last part this moves past text.size() and ends the loop. When the text ends in
        // a separator, one more round sees an empty part and drops it.
        start = end + 1;
    }
    return parts;
}

// The version the `claude` command in ~/.local/bin starts, when it is a link into `folder`.
std::optional<std::string> linkedVersion(const std::string& home, const std::string& folder) {
    std::string target = Paths::real(home + "/.local/bin/claude");
    // An unchanged path means the command is not a link, and the folder itself names no version.
    // Either way no version is protected on the command's account.
    if (target == home + "/.local/bin/claude" || !Paths::isUnder(target, folder) || target == folder)
        return std::nullopt;
    // With folder "/h/versions" and target "/h/versions/1.2.3/claude", the rest is "1.2.3/claude"
    // and the result "1.2.3". The extra 1 skips the slash, unless the folder's path already ends
    // in one.
    std::string rest = target.substr(folder.size() + (folder.ends_with('/') ? 0 : 1));
    // Without a further slash, find gives npos and the whole rest is returned, which covers a
    // version that is a single file.
    return rest.substr(0, rest.find('/'));
}

} // namespace

// Compares numbers, not text, so "2.0.10" is above "2.0.9". The shorter name is filled up with
// zeros: "1.2" equals "1.2.0", and "1.2.3-beta" equals "1.2.3" because its word counts as 0.
int64_t Scanner::compareVersions(std::string_view a, std::string_view b) {
    auto left = versionParts(a);
    auto right = versionParts(b);
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        int64_t x = i < left.size() ? left[i] : 0;
        int64_t y = i < right.size() ? right[i] : 0;
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

void Scanner::scanVersions(const std::string& folder, Group group) {
    std::vector<Entry> versions;
    for (auto& entry : list(folder))
        if (isVersionName(entry.name)) versions.push_back(std::move(entry));
    // front() below needs at least one element.
    if (versions.empty()) return;
    // On a tie the first name in list order stays the newest, since only a strictly greater
    // version replaces it.
    std::string newest = versions.front().name;
    for (const auto& version : versions)
        if (compareVersions(newest, version.name) < 0) newest = version.name;
    std::string folderName = Paths::name(folder);
    std::string label = folderName == "claude-code"      ? "for the desktop app"
                        : folderName == "claude-code-vm" ? "for the app’s VM"
                                                         : "for the terminal";
    auto started = linkedVersion(loc_.home, folder);
    for (const auto& version : versions) {
        // Any one of the three reasons keeps a version. When the command links to none, started is
        // empty and equals no name, so that test simply fails.
        bool current = version.name == newest || live_.versions.contains(version.name) || started == version.name;
        // A version may be a folder or a single file; measure handles both. The item ids below
        // contain the folder, so versions installed in different places are not merged.
        Walk found = measure(version);
        if (current)
            merge("versions:" + folder + ":keep",
                  {Category::versions, group, Level::keep, "Current Claude Code " + label,
                   "Version " + version.name + ": the newest, or one an open session runs"},
                  found);
        else
            merge("versions:" + folder + ":old",
                  {Category::versions, group, Level::safe, "Old Claude Code " + label, "Replaced by a newer version"},
                  found, &version.path);
    }
}

} // namespace ZovazozErar
