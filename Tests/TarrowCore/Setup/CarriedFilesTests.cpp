/*
 * Checks where CarriedFiles looks for the hook program and the connector folder, given the folder
 * of the app's own binary. Each test builds a small tree in a temporary folder and adds one
 * candidate at a time, so every new answer shows which candidate wins over those already there.
 */
#include "Setup/CarriedFiles.h"

#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

void touch(const fs::path& path) {
    // An ofstream creates no folders, so the parents have to come first.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

TEST(CarriedFiles, BesideTheAppFirstThenTheInstalledLayout) {
    TempDir root;
    const fs::path prefix = fs::path(root.path()) / "usr";
    const std::string bin = (prefix / "bin").string();
    fs::create_directories(bin);
    EXPECT_EQ(CarriedFiles::hookProgram(bin), std::nullopt);

    touch(prefix / "libexec/tarrow/tarrow-hook");
    // The answer keeps the /../ as it is, so these comparisons are of text and a tidied path would
    // fail them.
    EXPECT_EQ(CarriedFiles::hookProgram(bin), bin + "/../libexec/tarrow/tarrow-hook");
    touch(prefix / "bin/tarrow-hook");
    EXPECT_EQ(CarriedFiles::hookProgram(bin), bin + "/tarrow-hook");
    // A folder by the name is no program.
    fs::remove(prefix / "bin/tarrow-hook");
    fs::create_directories(prefix / "bin/tarrow-hook");
    EXPECT_EQ(CarriedFiles::hookProgram(bin), bin + "/../libexec/tarrow/tarrow-hook");
}

TEST(CarriedFiles, ConnectorInstalledElseFromTheSourceTree) {
    TempDir root;
    const fs::path prefix = fs::path(root.path()) / "usr";
    const std::string bin = (prefix / "bin").string();
    const fs::path resources = fs::path(root.path()) / "src/Resources";
    fs::create_directories(bin);
    EXPECT_EQ(CarriedFiles::connectorFolder(bin, resources.string()), std::nullopt);
    fs::create_directories(resources / "connector");
    EXPECT_EQ(CarriedFiles::connectorFolder(bin, resources.string()), (resources / "connector").string());
    fs::create_directories(prefix / "share/tarrow/connector");
    EXPECT_EQ(CarriedFiles::connectorFolder(bin, resources.string()), bin + "/../share/tarrow/connector");
    // With no source tree named, the installed folder is still found.
    EXPECT_EQ(CarriedFiles::connectorFolder(bin, ""), bin + "/../share/tarrow/connector");
}

} // namespace
