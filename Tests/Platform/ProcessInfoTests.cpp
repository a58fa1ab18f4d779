#include "Platform/ProcessInfo.h"

#include "TestSupport/ProcessChain.h"
#include "TestSupport/TempDir.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

TEST(ProcessInfo, OwnProcess) {
    EXPECT_EQ(ProcessInfo::parentProcessId(::getpid()), ::getppid());
    auto self = ProcessInfo::executablePath(::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(*self, std::filesystem::read_symlink("/proc/self/exe").string());
    auto name = ProcessInfo::commandName(::getpid());
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, std::filesystem::path(*self).filename().string().substr(0, 15));
}

TEST(ProcessInfo, CommandNameWithParenthesesAndSpaces) {
    ProcessChain chain({"a", ") x (y) z"});
    ASSERT_GT(chain.bottom(), 0);
    EXPECT_EQ(ProcessInfo::commandName(chain.bottom()), ") x (y) z");
    EXPECT_EQ(ProcessInfo::parentProcessId(chain.bottom()), chain.top());
    EXPECT_EQ(ProcessInfo::parentProcessId(chain.top()), ::getpid());
    auto both = ProcessInfo::nameAndParent(chain.bottom());
    ASSERT_TRUE(both);
    EXPECT_EQ(both->commandName, ") x (y) z");
    EXPECT_EQ(both->parentProcessId, chain.top());
}

TEST(ProcessInfo, DeletedExecutableKeepsItsPath) {
    TempDir dir;
    std::string copy = dir / "sleeper";
    std::filesystem::copy_file("/bin/sleep", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    ProcessChain chain({"x"}, copy);
    ASSERT_GT(chain.bottom(), 0);
    ::unlink(copy.c_str());
    EXPECT_EQ(ProcessInfo::executablePath(chain.bottom()), copy);
}

TEST(ProcessInfo, MissingProcesses) {
    for (pid_t pid : {0, -1, 0x3fffffff}) {
        EXPECT_FALSE(ProcessInfo::parentProcessId(pid)) << pid;
        EXPECT_FALSE(ProcessInfo::commandName(pid)) << pid;
        EXPECT_FALSE(ProcessInfo::nameAndParent(pid)) << pid;
        EXPECT_FALSE(ProcessInfo::executablePath(pid)) << pid;
    }
}
