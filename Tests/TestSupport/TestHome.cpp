#include "TestSupport/TestHome.h"

#include "Platform/Files.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

TestHome::TestHome() {
    const char* base = std::getenv("TMPDIR");
    root_ = std::string(base && *base ? base : "/tmp") + "/tarrow-home-XXXXXX";
    if (::mkdtemp(root_.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    const std::string home = root_ + "/home";
    Files::makeDirectories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("CLAUDE_CONFIG_DIR", (home + "/.claude").c_str(), 1);
    ::setenv("CODEX_HOME", (home + "/.codex").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    // Without one, Qt and the sound server's client library make runtime folders of their own
    // in /tmp (runtime-<user>, pulse-…), which outlive the run. Private, as the system's is.
    const std::string runtime = root_ + "/runtime";
    if (::mkdir(runtime.c_str(), 0700) != 0) {
        std::perror("mkdir");
        std::exit(2);
    }
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // A session bus address nothing listens on: no test talks to the desktop's bus (a real
    // notification, a real file manager), and none lets libdbus start a bus of its own. That
    // start forks from a Qt thread, and in the sanitizer build the child can wait for ever on
    // an allocator lock another thread held at the fork, hanging the test that asked.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root_ + "/no-bus").c_str(), 1);
}

TestHome::~TestHome() { Files::removeAll(root_); }
