#include "Setup/UserPath.h"

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using Folders = std::vector<std::string>;

TEST(UserPath, KeepsAbsoluteFoldersOnceInOrder) {
    EXPECT_EQ(UserPath::folders("/a/bin:/usr/bin:/a/bin"), (Folders{"/a/bin", "/usr/bin"}));
    EXPECT_EQ(UserPath::folders(":.:bin:/usr/bin::"),
              (Folders{"/usr/bin"})); // relative entries name the current folder
    EXPECT_EQ(UserPath::folders(""), Folders{});
    ScopedEnvironment path("PATH", "/x/bin:rel:/y/bin");
    EXPECT_EQ(UserPath::fromEnvironment(), (Folders{"/x/bin", "/y/bin"}));
}

TEST(UserPath, AsksTheLoginShell) {
    TempDir dir;
    // A stand-in shell: start-up files that print, then the PATH they set up.
    auto shell = [&](const std::string& name, const std::string& body) {
        std::string path = dir.write(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    };
    const std::string login = shell("login", R"([ "$1 $2 $3" = "-l -i -c" ] || exit 9
echo 'Welcome <tarrow-path> back'
PATH=/home/u/.nvm/versions/node/v22/bin:relative:/usr/bin exec /bin/sh -c "$4")");
    EXPECT_EQ(UserPath::fromLoginShell(login, 10), (Folders{"/home/u/.nvm/versions/node/v22/bin", "/usr/bin"}));
    EXPECT_EQ(UserPath::fromLoginShell(shell("broken", "exit 1"), 10), Folders{});
    EXPECT_EQ(UserPath::fromLoginShell(shell("silent", "exit 0"), 10), Folders{});
    EXPECT_EQ(UserPath::fromLoginShell(shell("hangs", "exec /bin/sleep 30"), 0.2), Folders{});
    EXPECT_EQ(UserPath::fromLoginShell("sh", 10), Folders{});

    // The app looks in the PATH it was started with first: a terminal's `export PATH=…` or a
    // version manager's per-shell shim that the login shell doesn't set up.
    ScopedEnvironment path("PATH", "/home/u/.asdf/shims:/usr/bin");
    EXPECT_EQ(UserPath::ofApp(login, 10),
              (Folders{"/home/u/.asdf/shims", "/usr/bin", "/home/u/.nvm/versions/node/v22/bin"}));
    EXPECT_EQ(UserPath::ofApp(shell("broken", "exit 1"), 10), (Folders{"/home/u/.asdf/shims", "/usr/bin"}));
}
