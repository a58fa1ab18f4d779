// Every test program starts here: the user's folders are pointed at a fresh temporary
// folder before any test runs, so no test reads or writes the real home.

#include "Platform/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string root = std::string(base && *base ? base : "/tmp") + "/tarrow-home-XXXXXX";
    if (::mkdtemp(root.data()) == nullptr) return 2;
    const std::string home = root + "/home";
    Files::makeDirectories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("CLAUDE_CONFIG_DIR", (home + "/.claude").c_str(), 1);
    ::setenv("CODEX_HOME", (home + "/.codex").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    Files::removeAll(root);
    return result;
}
