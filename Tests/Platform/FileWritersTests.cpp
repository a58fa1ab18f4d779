/*
 * Checks which processes are reported as holding a file open for writing, using descriptors this
 * test process opens itself, and how the flags text of a descriptor is judged.
 */
#include "Platform/FileWriters.h"

#include "TestSupport/TempDir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

TEST(FileWriters, OnlyADescriptorOpenForWritingOnThatFileCounts) {
    TempDir dir;
    const std::string file = dir.write("settings.json", "{}");
    // A name that is not UTF-8, and one that ends as the file's does.
    const std::string other = dir.write("settings.json\xff", "{}");
    const std::string longer = dir.write("my-settings.json", "{}");
    const std::vector<pid_t> self = {::getpid()};
    // With nothing open, an existing file and a missing one both give an empty list.
    EXPECT_TRUE(FileWriters::of(file).empty());
    EXPECT_TRUE(FileWriters::of(dir / "missing").empty());

    const int reading = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // This name ends in "settings.json", so matching by the end of the path would wrongly count
    // it.
    const int elsewhere = ::open(longer.c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_TRUE(FileWriters::of(file).empty()) << "read only, or another file";
    const int writing = ::open(other.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    EXPECT_EQ(FileWriters::of(other), self);
    // Found by the name it has now, as a file a swap took away is.
    const std::string moved = dir / "settings.json.tarrow-1-0.tmp";
    // An open descriptor follows the file through a rename, so the writer must show under the new
    // name.
    ASSERT_EQ(std::rename(other.c_str(), moved.c_str()), 0);
    EXPECT_EQ(FileWriters::of(moved), self);
    ::close(writing);
    EXPECT_TRUE(FileWriters::of(moved).empty());
    ::close(reading);
    ::close(elsewhere);
}

TEST(FileWriters, TheDescriptorsFlagsSayWhetherItWrites) {
    // The flags are octal and their last two bits give the access mode: 1 is write only, 2 is read
    // and write, 0 is read only. Flags that are absent or unreadable count as not writing.
    EXPECT_TRUE(FileWriters::opensForWriting("pos:\t0\nflags:\t0100001\nmnt_id:\t30\n"));
    EXPECT_TRUE(FileWriters::opensForWriting("pos:\t0\nflags:\t02102002\n"));
    EXPECT_FALSE(FileWriters::opensForWriting("pos:\t0\nflags:\t0100000\n"));
    EXPECT_FALSE(FileWriters::opensForWriting("pos:\t0\n"));
    EXPECT_FALSE(FileWriters::opensForWriting("flags:\tnot a number\n"));
}
