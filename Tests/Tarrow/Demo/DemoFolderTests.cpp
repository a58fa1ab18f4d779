// The demo's files go into a folder of this user's alone, with a fresh name, and go with it.

#include "Demo/DemoFolder.h"

#include "TestSupport/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Where the folder goes for each kind of runtime folder: inside it only when it is a private
// folder of this user; otherwise (shared, a link, missing) inside the temporary folder.
TEST(DemoFolder, PrivateFreshlyNamedAndGoneAfterwards) {
    TempDir dir;
    const std::string privateRuntime = dir / "runtime";
    std::filesystem::create_directory(privateRuntime);
    ::chmod(privateRuntime.c_str(), 0700);
    const std::string sharedRuntime = dir / "shared";
    std::filesystem::create_directory(sharedRuntime);
    ::chmod(sharedRuntime.c_str(), 0777);
    const std::string linkedRuntime = dir / "link";
    std::filesystem::create_directory_symlink(privateRuntime, linkedRuntime);
    const std::string temporary = QDir::tempPath().toStdString();
    struct Case {
        std::string runtime;
        std::string parent;
    };
    for (const Case& c : {Case{privateRuntime, privateRuntime}, Case{sharedRuntime, temporary},
                          Case{linkedRuntime, temporary}, Case{dir / "missing", temporary}, Case{"", temporary}}) {
        SCOPED_TRACE(c.runtime);
        std::string path;
        {
            DemoFolder first(QString::fromStdString(c.runtime));
            DemoFolder second(QString::fromStdString(c.runtime));
            ASSERT_TRUE(first.isValid());
            path = first.path();
            EXPECT_EQ(std::filesystem::path(path).parent_path(), c.parent);
            EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("tarrow-demo-"));
            EXPECT_NE(first.path(), second.path()) << "every demo gets a fresh name";
            EXPECT_EQ(modeOf(path), 0700u);
            EXPECT_EQ(first.usageFolder(), path + "/tarrow-demo");
            EXPECT_EQ(first.codexFolder(), path + "/tarrow-demo-codex");
            std::filesystem::create_directories(first.codexFolder() + "/sessions");
        }
        EXPECT_FALSE(std::filesystem::exists(path)) << "removed with everything in it";
    }
}

// A private runtime folder named by a relative path counts as unset: the demo's folder would
// lie below wherever the app was started.
TEST(DemoFolder, ARelativeRuntimeFolderCountsAsUnset) {
    TempDir dir;
    std::filesystem::create_directory(dir / "runtime");
    ::chmod((dir / "runtime").c_str(), 0700);
    const auto testCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        DemoFolder folder(QStringLiteral("runtime"));
        ASSERT_TRUE(folder.isValid());
        EXPECT_EQ(std::filesystem::path(folder.path()).parent_path(), QDir::tempPath().toStdString());
    }
    std::filesystem::current_path(testCwd);
}

} // namespace
