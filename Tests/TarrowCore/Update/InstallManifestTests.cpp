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

// A small install tree with a key of its own: a program, a data file and a link from one folder to
// the other, so a scan meets folders, files and a symlink. It starts unsigned, which lets a test
// alter it before or after signing.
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
    // Scans before the manifest is written, so on a first signing the manifest does not list
    // itself. A failed scan ends only this helper, not the calling test, and leaves the folder
    // without a manifest.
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
    // Each change breaks one thing. The two execute-bit cases leave the bytes alone: 0644 takes
    // the owner's execute bit from the program, and 0744 gives it to the data file.
    const std::vector<Change> changes = {
        {"a file's bytes", [](const std::string& r) { Files::writeAtomically(r + "/bin/tarrow", "evil", 0755); }},
        {"a program's execute bit", [](const std::string& r) { ::chmod((r + "/bin/tarrow").c_str(), 0644); }},
        {"a file made a program", [](const std::string& r) { ::chmod((r + "/share/tarrow/version").c_str(), 0744); }},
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
             // The five characters replaced are the version with its quotes, and five go back in,
             // so the text is still well-formed JSON and it is the signature that no longer fits.
             text.replace(text.find("\"1.0\""), 5, "\"9.9\"");
             Files::writeAtomically(r + "/MANIFEST.json", text);
         }},
        {"the manifest removed", [](const std::string& r) { ::unlink((r + "/MANIFEST.json").c_str()); }},
    };
    for (const Change& c : changes) {
        // A folder is built and signed anew for each change, so that no earlier change can be the
        // reason there is no signer.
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

TEST(InstallManifest, ModesTheUserGaveStillMatch) {
    // What tar and cp give under a umask of 077 or 027, or a chmod in the folder: the owner's
    // execute bit is what a release says; the rest is the user's.
    for (const mode_t umask : {0077, 0027, 0002}) {
        // The changes come after signing. Mask 0077 gives the program 0700 and the data file 0600,
        // 0027 gives 0750 and 0640, and 0002 gives 0775 and 0664. None of these equals the signed
        // 0755 and 0644, yet the owner's execute bit is as it was.
        Folder f;
        f.sign(f.key);
        ::chmod((f.root + "/bin").c_str(), 0777 & ~umask);
        ::chmod((f.root + "/bin/tarrow").c_str(), 0777 & ~umask);
        ::chmod((f.root + "/share/tarrow/version").c_str(), 0666 & ~umask);
        EXPECT_EQ(InstallManifest::signer(f.root), InstallManifest::keyId(UpdateKey::publicKey(f.key)))
            << std::oct << umask;
    }
}

TEST(InstallManifest, ASignedManifestWithModesBeyond0755IsRefused) {
    const UpdateFeed::PrivateKey key = UpdateKey::generate();
    using Entry = InstallManifest::Entry;
    // The same digest serves the allowed and the refused files, so the mode is what decides
    // between them.
    const std::string digest(64, 'a');
    struct Case {
        const char* what;
        Entry entry;
        bool allowed;
    };
    // A mode is allowed when it has no bit outside 0755. For example, 0600 has none, 0664 has the
    // group's write bit 0020 left over, and 04755 has the setuid bit 04000.
    const std::vector<Case> cases = {
        {"a program", {"bin/tarrow", Entry::Type::file, 1, 0755, digest}, true},
        {"a file", {"share/version", Entry::Type::file, 1, 0644, digest}, true},
        {"a private file", {"share/version", Entry::Type::file, 1, 0600, digest}, true},
        {"a folder", {"bin", Entry::Type::folder, 0, 0755}, true},
        {"a setuid program", {"bin/tarrow", Entry::Type::file, 1, 04755, digest}, false},
        {"a setgid program", {"bin/tarrow", Entry::Type::file, 1, 02755, digest}, false},
        {"a file others can write", {"share/version", Entry::Type::file, 1, 0666, digest}, false},
        {"a file its group can write", {"share/version", Entry::Type::file, 1, 0664, digest}, false},
        {"a folder others can write", {"bin", Entry::Type::folder, 0, 0777}, false},
        {"a sticky folder", {"bin", Entry::Type::folder, 0, 01755}, false},
    };
    for (const Case& c : cases) {
        // Describing and signing accept these modes, so each manifest carries a good signature and
        // the refusal comes from reading it. The mode check alone must give the same answer as the
        // full read.
        const nlohmann::json manifest = InstallManifest::sign(InstallManifest::describe("1.0", {c.entry}), key);
        EXPECT_EQ(InstallManifest::read(manifest.dump()).has_value(), c.allowed) << c.what;
        EXPECT_EQ(InstallManifest::modeAllowed(c.entry.mode), c.allowed) << c.what;
    }
}

TEST(InstallManifest, AnAbsurdlyDeepManifestIsRefusedWithoutExhaustingTheStack) {
    // The brackets balance, so this is valid JSON of 300,000 levels and not a syntax error.
    const std::string deep = std::string(300'000, '[') + std::string(300'000, ']');
    EXPECT_EQ(InstallManifest::read(deep), std::nullopt);
    // With a key and a signature of the right sizes, as a forger would send it: the signature
    // check copies and writes the whole document first.
    const std::string deepObject = "{\"publicKey\":\"" + std::string(43, 'A') + "=\",\"signature\":\"" +
                                   std::string(86, 'A') + "==\",\"files\":" + deep + "}";
    // The filler is well-formed Base64: 43 characters and one pad decode to 32 bytes, 86 and two
    // pads to 64.
    EXPECT_EQ(InstallManifest::read(deepObject), std::nullopt);
    Folder f;
    Files::writeAtomically(f.root + "/MANIFEST.json", deepObject);
    EXPECT_EQ(InstallManifest::signer(f.root), std::nullopt);
}

TEST(InstallManifest, LinksMustStayInside) {
    struct Case {
        const char* link;
        const char* target;
        bool inside;
    };
    // A target counts from the folder the link is in: from bin, one step up is the root and a
    // second step leaves it. A step up is accepted only at the start of the target. After a name
    // it is refused even where the text would end inside, as in x/../tarrow, because the name
    // could itself be a link and lead elsewhere.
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
    // One bad link fails the whole scan; it is not passed over, so such a folder cannot be signed.
    EXPECT_EQ(InstallManifest::scan(f.root), std::nullopt);
    // A pipe is neither file, folder nor link, and it too fails the whole scan.
    Folder pipe;
    ::mkfifo((pipe.root + "/bin/fifo").c_str(), 0600);
    EXPECT_EQ(InstallManifest::scan(pipe.root), std::nullopt);
}

} // namespace
