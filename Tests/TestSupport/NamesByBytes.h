#pragma once
// File names the app must reach by their bytes, each with the siblings that a lossy reading of
// its name would reach instead: a name that is not UTF-8 beside a sibling that holds U+FFFD
// where its bytes are, and names with characters a URL gives a meaning to.

#include <string>
#include <vector>

struct NameByBytes {
    const char* name;
    std::string file; // relative to a test's folder
    std::vector<std::string> siblings;
};

inline const std::vector<NameByBytes>& namesByBytes() {
    static const std::string replaced = "\xef\xbf\xbd\xef\xbf\xbd"; // what a decoder makes of "\xff\xfe"
    static const std::vector<NameByBytes> names = {
        {"not UTF-8, alone", "\xff\xfe.png", {}},
        {"not UTF-8, beside its replaced twin", "\xff\xfe.png", {replaced + ".png"}},
        {"replaced twin itself", replaced + ".png", {"\xff\xfe.png"}},
        {"a non-UTF-8 video beside a \xef\xbf\xbd\xef\xbf\xbd.ogv", "\xff\xfe.ogv", {replaced + ".ogv"}},
        {"URL characters", "50% off #2 ?a=b&c.png", {"50% off "}},
        {"new line in a folder name", "scans\nold/caf\xe9.pdf", {}},
    };
    return names;
}
