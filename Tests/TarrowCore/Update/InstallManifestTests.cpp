// The install folder's manifest: a folder is signed while its manifest verifies under the key it
// names and the tree matches it exactly; its signer is that key's id.

#include "Update/InstallManifest.h"

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"
#include "Update/UpdateKey.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Folder {
    TempDir dir;
    std::string root = dir / "tarrow";
    UpdateFeed::PrivateKey key = UpdateKey::generate();

    Folder() {
        Files::makeDirectories(root + "/bin");
        Files::makeDirectories(root + "/share/tarrow");
        Files::writeAtomically(root + "/bin/tarrow", "app", 0755);
        Files::writeAtomically(root + "/share/tarrow/version", "1.0\n", 0644);
        ::symlink("../share/tarrow/version", (root + "/bin/version").c_str());
    }
    void sign(const UpdateFeed::PrivateKey& by) const {
        const auto entries = InstallManifest::scan(root);
        ASSERT_TRUE(entries);
        Files::writeAtomically(root + "/MANIFEST.json",
                               InstallManifest::sign(InstallManifest::describe("1.0", *entries), by).dump(2));
    }
};

TEST(InstallManifest, ASignedFolderNamesItsKeyUntilAnythingChanges) {
    Folder f;
    f.sign(f.key);
    const std::string id = InstallManifest::keyId(UpdateKey::publicKey(f.key));
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(InstallManifest::signer(f.root), id);

    struct Change {
        const char* what;
        std::function<void(const std::string&)> apply;
    };
    const std::vector<Change> changes = {
        {"a file's bytes", [](const std::string& r) { Files::writeAtomically(r + "/bin/tarrow", "evil", 0755); }},
        {"a file's mode", [](const std::string& r) { ::chmod((r + "/share/tarrow/version").c_str(), 0666); }},
        {"a file added", [](const std::string& r) { Files::writeAtomically(r + "/bin/extra", "x"); }},
        {"a file removed", [](const std::string& r) { ::unlink((r + "/share/tarrow/version").c_str()); }},
        {"a link retargeted",
         [](const std::string& r) {
             ::unlink((r + "/bin/version").c_str());
             ::symlink("tarrow", (r + "/bin/version").c_str());
         }},
        {"the manifest edited",
         [](const std::string& r) {
             std::string text = *Files::read(r + "/MANIFEST.json");
             text.replace(text.find("\"1.0\""), 5, "\"9.9\"");
             Files::writeAtomically(r + "/MANIFEST.json", text);
         }},
        {"the manifest removed", [](const std::string& r) { ::unlink((r + "/MANIFEST.json").c_str()); }},
    };
    for (const Change& c : changes) {
        Folder changed;
        changed.sign(changed.key);
        c.apply(changed.root);
        EXPECT_EQ(InstallManifest::signer(changed.root), std::nullopt) << c.what;
    }

    // Another key signs just as validly: the signer says whose it is.
    Folder other;
    const UpdateFeed::PrivateKey stranger = UpdateKey::generate();
    other.sign(stranger);
    EXPECT_EQ(InstallManifest::signer(other.root), InstallManifest::keyId(UpdateKey::publicKey(stranger)));
    EXPECT_NE(InstallManifest::signer(other.root), id);
}

TEST(InstallManifest, LinksMustStayInside) {
    struct Case {
        const char* link;
        const char* target;
        bool inside;
    };
    const std::vector<Case> cases = {
        {"bin/version", "../share/tarrow/version", true},
        {"bin/self", "tarrow", true},
        {"bin/dot", "./tarrow", true},
        {"top", "bin/tarrow", true},
        {"bin/up", "../..", false},
        {"top", "../outside", false},
        {"bin/abs", "/etc/passwd", false},
        {"bin/late", "sub/../../..", false},
        {"bin/middle", "x/../tarrow", false},
        {"bin/empty", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstallManifest::linkStaysInside(c.link, c.target), c.inside) << c.link << " -> " << c.target;

    Folder f;
    ::symlink("/etc/passwd", (f.root + "/bin/passwd").c_str());
    EXPECT_EQ(InstallManifest::scan(f.root), std::nullopt);
    Folder pipe;
    ::mkfifo((pipe.root + "/bin/fifo").c_str(), 0600);
    EXPECT_EQ(InstallManifest::scan(pipe.root), std::nullopt);
}

} // namespace
