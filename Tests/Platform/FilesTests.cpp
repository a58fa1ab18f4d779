/*
 * Exercises the file helpers on real files in a temporary folder: replacing and creating files,
 * removing trees, splitting paths, and reading through open files and folders. The write functions
 * return an error when they fail and nothing when they succeed, so a false result there means
 * success.
 */
#include "Platform/Files.h"

#include "TestSupport/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include <gtest/gtest.h>

#include <map>

TEST(Files, WriteAtomicallyReplacesWithTheGivenMode) {
    TempDir dir;
    std::string path = dir / "state.json";
    ASSERT_FALSE(Files::writeAtomically(path, "one", 0600));
    // The second write meets an existing file and must replace both content and mode without
    // complaint.
    ASSERT_FALSE(Files::writeAtomically(path, "two", 0600));
    EXPECT_EQ(Files::read(path), "two");
    EXPECT_EQ(Files::linkInfo(path)->mode, 0600u);
    EXPECT_EQ(Files::list(dir.path()), std::vector<std::string>{"state.json"}); // no temporary left
    // A missing parent folder is an error; it is not created on the way.
    EXPECT_TRUE(Files::writeAtomically(dir / "missing/x", "x").has_value());
}

TEST(Files, RemoveAllNeverFollowsLinks) {
    TempDir dir;
    std::string kept = dir.write("kept/file", "keep me");
    dir.write("doomed/inner/a", "a");
    // The link inside the doomed tree points outside it. Removal has to delete the link itself and
    // leave its target's content alone.
    ASSERT_EQ(::symlink((dir / "kept").c_str(), (dir / "doomed/link").c_str()), 0);
    EXPECT_TRUE(Files::removeAll(dir / "doomed"));
    EXPECT_EQ(Files::read(kept), "keep me");
}

TEST(Files, PathHelpers) {
    EXPECT_EQ(Files::join("/a", "b"), "/a/b");
    EXPECT_EQ(Files::join("/a/", "b"), "/a/b");
    EXPECT_EQ(Files::parent("/a/b"), "/a");
    // A trailing slash does not count as a component of its own.
    EXPECT_EQ(Files::parent("/a/b/"), "/a");
    EXPECT_EQ(Files::parent("/a"), "/");
    EXPECT_EQ(Files::parent("a"), ".");
    // A missing file gives no value, which differs from an empty file, while a missing folder
    // simply lists as empty.
    EXPECT_FALSE(Files::read("/nonexistent/file"));
    EXPECT_TRUE(Files::list("/nonexistent").empty());
}

TEST(Files, WriteNewNeverReplaces) {
    TempDir dir;
    std::string path = dir / "backup.json";
    ASSERT_FALSE(Files::writeNew(path, "first", 0600));
    EXPECT_EQ(Files::linkInfo(path)->mode, 0600u);
    EXPECT_TRUE(Files::writeNew(path, "second").has_value());
    EXPECT_EQ(Files::read(path), "first");
    // The link dangles, since "elsewhere" does not exist. Writing through it would create that
    // file, so the link itself must count as something already there.
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "link").c_str()), 0);
    EXPECT_TRUE(Files::writeNew(dir / "link", "x").has_value());
    EXPECT_FALSE(Files::exists(dir / "elsewhere"));
}

TEST(Files, BirthTimeOfAnItem) {
    TempDir dir;
    std::string first = dir.write("first", "1");
    std::string second = dir.write("second", "2");
    auto a = Files::birthTime(first);
    auto b = Files::birthTime(second);
    // The absence of a creation time depends on the filesystem, so it skips the test rather than
    // failing it.
    if (!a) GTEST_SKIP() << "this filesystem keeps no creation times";
    ASSERT_TRUE(b);
    // Equal times are allowed, because two files made in quick succession can get the same
    // timestamp.
    EXPECT_LE(*a, *b);
    EXPECT_NEAR(*a, Files::info(first)->modified, 5);
    EXPECT_FALSE(Files::birthTime(dir / "absent"));
}

TEST(Files, ReadOnlyFileReadsPiecesIntoTheCallersBuffer) {
    TempDir dir;
    std::string path = dir.write("a.jsonl", "0123456789");
    ASSERT_EQ(::symlink(path.c_str(), (dir / "link.jsonl").c_str()), 0);
    // Opening a pipe for reading normally blocks until a writer comes, and none does here.
    ASSERT_EQ(::mkfifo((dir / "pipe.jsonl").c_str(), 0600), 0);

    auto file = Files::ReadOnlyFile::open(dir / "link.jsonl");
    ASSERT_TRUE(file);
    char buffer[8];
    // The arguments are offset, buffer and length: 4 bytes from offset 3 of "0123456789" are
    // "3456". From offset 8 only two bytes remain, and an offset past the end reads 0 bytes, which
    // is not a failure.
    EXPECT_EQ(file->read(3, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(file->read(8, buffer, 8), 2u); // fewer at the end
    EXPECT_EQ(file->read(20, buffer, 8), 0u);
    EXPECT_FALSE(Files::ReadOnlyFile::open(dir / "pipe.jsonl")); // refused at once, not waited on
    EXPECT_FALSE(Files::ReadOnlyFile::open(dir / "missing.jsonl"));
    EXPECT_FALSE(Files::ReadOnlyFile::open(dir.path()));
}

TEST(Files, OpenFolderLooksAtEntriesRelativeToIt) {
    TempDir dir;
    dir.write("a/b.jsonl", "12345");
    dir.write("a/sub/c.txt", "x");
    ASSERT_EQ(::symlink((dir / "a/sub").c_str(), (dir / "a/link").c_str()), 0);

    auto folder = Files::OpenFolder::open(dir / "a");
    ASSERT_TRUE(folder);
    // A directory stream is used up once read to its end, so the second pass checks that listing
    // starts over.
    for (int pass = 0; pass < 2; ++pass) { // listing again gives the same
        std::map<std::string, bool> mayBeFolder;
        for (const auto& entry : folder->entries()) mayBeFolder[entry.name] = entry.mayBeFolder;
        ASSERT_EQ(mayBeFolder.size(), 3u);
        EXPECT_TRUE(mayBeFolder.at("sub"));
        // A link's own type does not tell what it leads to, so it has to be reported as a possible
        // folder.
        EXPECT_TRUE(mayBeFolder.at("link"));
    }
    EXPECT_EQ(folder->info("b.jsonl")->size, 5);
    EXPECT_TRUE(folder->info("link")->isDirectory); // links are followed
    EXPECT_FALSE(folder->info("missing"));
    auto linked = folder->folder("link");
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->entries().size(), 1u);
    // A relative path may have more than one component.
    EXPECT_EQ(folder->info("sub/c.txt")->size, 1);
    EXPECT_FALSE(folder->folder("b.jsonl"));
    EXPECT_FALSE(Files::OpenFolder::open(dir / "a/b.jsonl"));
    EXPECT_FALSE(Files::OpenFolder::open(dir / "missing"));
}
