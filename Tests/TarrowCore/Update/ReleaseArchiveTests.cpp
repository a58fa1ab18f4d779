// Unpacking a release archive: one top-level folder comes out; hostile archives are refused
// and write nothing outside the destination.

#include "Update/ReleaseArchive.h"

#include "Platform/Files.h"
#include "TestSupport/SmallDisk.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/TestArchive.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace {

TEST(ReleaseArchive, UnpacksTheOneFolderWithModesAndLinks) {
    TempDir dir;
    // An entry gives its path, type, content, symlink target, hard link target and mode, in that
    // order; what is left out takes the helper's default.
    writeTestArchive(dir / "release.tar.gz", {{"tarrow", AE_IFDIR},
                                              {"tarrow/bin", AE_IFDIR},
                                              {"tarrow/bin/tarrow", AE_IFREG, "#!/bin/sh\n", "", "", 0755},
                                              {"tarrow/share", AE_IFDIR},
                                              {"tarrow/share/version", AE_IFREG, "1.1\n"},
                                              {"tarrow/bin/version", AE_IFLNK, "", "../share/version"}});
    Files::makeDirectories(dir / "out");
    const std::string app = ReleaseArchive::unpack(dir / "release.tar.gz", dir / "out");
    EXPECT_EQ(app, dir / "out/tarrow");
    // Reading goes through the link, so this shows that both the link and the file it points to
    // arrived, and that the relative target still fits.
    EXPECT_EQ(Files::read(app + "/bin/version"), "1.1\n");
    EXPECT_EQ(Files::linkInfo(app + "/bin/tarrow")->mode & 0777, 0755u);
    // This looks at the link itself, where the read above followed it.
    EXPECT_TRUE(Files::linkInfo(app + "/bin/version")->isSymlink);

    // A folder named only by its entries' paths counts too.
    writeTestArchive(dir / "implicit.tar.gz", {{"./tarrow/bin/tarrow", AE_IFREG, "x"}});
    Files::makeDirectories(dir / "implicit");
    // The leading ./ does not count as a folder: the result is the path of tarrow itself.
    EXPECT_EQ(ReleaseArchive::unpack(dir / "implicit.tar.gz", dir / "implicit"), dir / "implicit/tarrow");
}

TEST(ReleaseArchive, HostileArchivesAreRefused) {
    struct Case {
        const char* what;
        std::vector<TestArchiveEntry> entries;
    };
    // Three mebibytes of zeros against the cap of one passed below. Packed they take far less than
    // the cap, so it has to count the bytes that come out.
    const std::string bomb(3 << 20, '\0');
    // Where an absolute path would land: outside every case's folder, and this test's own.
    const TempDir outside;
    const std::string absolute = outside / "escaped";
    // Apart from the empty archive, these are readable archives whose entries break a rule; a file
    // that is no archive at all is tried after the loop.
    const std::vector<Case> cases = {
        {"a .. path", {{"tarrow", AE_IFDIR}, {"tarrow/../escaped", AE_IFREG, "x"}}},
        {"a leading ..", {{"../escaped", AE_IFREG, "x"}}},
        {"an absolute path", {{"tarrow", AE_IFDIR}, {absolute, AE_IFREG, "x"}}},
        {"a link out of the folder", {{"tarrow", AE_IFDIR}, {"tarrow/out", AE_IFLNK, "", "../../escaped"}}},
        {"an absolute link", {{"tarrow", AE_IFDIR}, {"tarrow/passwd", AE_IFLNK, "", "/etc/passwd"}}},
        {"a hard link",
         {{"tarrow", AE_IFDIR}, {"tarrow/a", AE_IFREG, "x"}, {"tarrow/b", AE_IFREG, "", "", "tarrow/a"}}},
        {"a device", {{"tarrow", AE_IFDIR}, {"tarrow/null", AE_IFCHR}}},
        {"a pipe", {{"tarrow", AE_IFDIR}, {"tarrow/fifo", AE_IFIFO}}},
        {"two app folders", {{"tarrow", AE_IFDIR}, {"tarrow/a", AE_IFREG, "x"}, {"other", AE_IFDIR}}},
        {"a folder and a file", {{"tarrow", AE_IFDIR}, {"README", AE_IFREG, "x"}}},
        {"nothing", {}},
        {"over the size cap", {{"tarrow", AE_IFDIR}, {"tarrow/zeros", AE_IFREG, bomb}}},
        {"a setuid program", {{"tarrow", AE_IFDIR}, {"tarrow/su", AE_IFREG, "x", "", "", 04755}}},
        {"a setgid program", {{"tarrow", AE_IFDIR}, {"tarrow/sg", AE_IFREG, "x", "", "", 02755}}},
        {"a file others can write", {{"tarrow", AE_IFDIR}, {"tarrow/w", AE_IFREG, "x", "", "", 0646}}},
        {"a folder others can write", {{"tarrow", AE_IFDIR}, {"tarrow/shared", AE_IFDIR, "", "", "", 0777}}},
        {"a sticky folder", {{"tarrow", AE_IFDIR, "", "", "", 01755}}},
        // Refused by libarchive's own guards while writing: the archive's doing, not the disk's.
        {"a path through a link of its own",
         {{"tarrow", AE_IFDIR}, {"tarrow/here", AE_IFLNK, "", "."}, {"tarrow/here/x", AE_IFREG, "x"}}},
        {"an entry given twice", {{"tarrow", AE_IFDIR}, {"tarrow/a", AE_IFREG, "x"}, {"tarrow/a", AE_IFREG, "y"}}},
    };
    for (const Case& c : cases) {
        // A new folder for each case, with the destination two levels down. A path that climbs out
        // then lands where the checks below look: ../escaped from stage/out would become
        // stage/escaped.
        TempDir dir;
        writeTestArchive(dir / "release.tar.gz", c.entries);
        Files::makeDirectories(dir / "stage/out");
        // The third argument caps the unpacked size at 1 MiB. Only the exact exception type counts
        // here, so an archive reported as a failed write would fail the case.
        EXPECT_THROW(ReleaseArchive::unpack(dir / "release.tar.gz", dir / "stage/out", 1 << 20),
                     ReleaseArchive::Refused)
            << c.what;
        EXPECT_FALSE(Files::exists(dir / "stage/escaped")) << c.what;
        EXPECT_FALSE(Files::exists(dir / "escaped")) << c.what;
    }
    // The absolute path is the same for all cases, so one look after the loop is enough.
    EXPECT_FALSE(Files::exists(absolute));
    TempDir dir;
    Files::writeAtomically(dir / "garbage.tar.gz", "not an archive");
    Files::makeDirectories(dir / "out");
    EXPECT_THROW(ReleaseArchive::unpack(dir / "garbage.tar.gz", dir / "out"), ReleaseArchive::Refused);
}

TEST(ReleaseArchiveAsRoot, AFullDiskIsAFailedWriteWithItsReasonNeverATruncatedFile) {
    // The disk holds 64 KiB and the first file needs 1 MiB, sixteen times as much. The archive
    // itself lies in the ordinary temporary folder, so only the unpacked output meets the limit.
    SmallDisk disk(64 << 10);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempDir dir;
    // A megabyte of zeros packs into a few kilobytes.
    writeTestArchive(dir / "release.tar.gz", {{"tarrow", AE_IFDIR},
                                              {"tarrow/zeros", AE_IFREG, std::string(1 << 20, '\0')},
                                              {"tarrow/after", AE_IFREG, "x"}});
    Files::makeDirectories(disk / "out");
    // Only a failed write is caught. A refusal would leave the block uncaught and fail the test,
    // which keeps a full disk apart from a bad archive.
    try {
        ReleaseArchive::unpack(dir / "release.tar.gz", disk / "out");
        FAIL() << "unpacked onto a full disk";
    } catch (const ReleaseArchive::WriteFailed& failure) {
        EXPECT_EQ(failure.error(), ENOSPC) << failure.what();
    }
    // This entry follows the large one and would need just one byte, so its absence shows that
    // unpacking ended there and did not go on to the next entry.
    EXPECT_FALSE(Files::exists(disk / "out/tarrow/after")) << "stopped at the first failed write";
}

} // namespace
