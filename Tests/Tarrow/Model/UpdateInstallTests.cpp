// Installing a release end to end in temporary folders: a signed 1.1 served on 127.0.0.1 over an
// installed 1.0, the swap script that waits for the app to go, swaps the folders and starts the
// new one, its rollback, paths with blanks, quotes, "$" and backquotes, and every refusal with
// its text, after which the installed folder is exactly as it was.

#include "UpdateRig.h"

#include "TestSupport/TestArchive.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using Kind = Updater::State::Kind;
namespace fs = std::filesystem;

struct InstallRig : UpdateRig {
    std::string root;      // holds the install folder
    std::string installed; // the install folder, 1.0
    std::string record = dir / "started";
    int quits = 0, exits = 0;
    QProcess app; // stands in for the running app: the script waits for it

    explicit InstallRig(const std::string& holder = "opt") {
        root = dir / holder;
        installed = root + "/tarrow";
        makeInstallFolder(installed, "1.0", record);
        services.installFolder = installed;
        services.processId = [this] { return app.processId(); };
        services.quit = [this] {
            ++quits;
            app.kill();
        };
        services.exitNow = [this] { ++exits; };
        services.quitDelay = std::chrono::milliseconds(10);
        services.exitDelay = std::chrono::milliseconds(50);
        app.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        app.waitForStarted();
    }
    ~InstallRig() {
        app.kill();
        app.waitForFinished();
    }

    // A 1.1 release built by `change` from a clean signed folder, packed and served.
    UpdateFeed::Release serveRelease(const std::function<void(const std::string& folder)>& change = {},
                                     const std::vector<TestArchiveEntry>* entries = nullptr) {
        const std::string built = dir / "build/tarrow";
        fs::remove_all(dir / "build");
        makeInstallFolder(built, "1.1", record);
        if (change) change(built);
        const std::string archive = dir / "release.tar.gz";
        if (entries) writeTestArchive(archive, *entries);
        else packTestFolder(archive, built);
        server.serve("/release.tar.gz", {{200, QByteArray::fromStdString(*Files::read(archive))}});
        UpdateFeed::Release release;
        release.version = "1.1";
        release.url = server.url(QStringLiteral("/release.tar.gz")).toStdString();
        release.sha256 = UpdateFeed::sha256(archive);
        release.size = Files::info(archive)->size;
        return release;
    }

    // Every file of the installed folder with its digest, and what sits beside it.
    std::vector<std::string> snapshot() const {
        std::vector<std::string> lines;
        const auto entries = InstallManifest::scan(installed);
        for (const auto& entry : entries.value_or(std::vector<InstallManifest::Entry>{}))
            lines.push_back(entry.path + " " + entry.sha256 + " " + std::to_string(entry.mode));
        if (Files::exists(installed + "/MANIFEST.json"))
            lines.push_back("MANIFEST " + UpdateFeed::sha256(installed + "/MANIFEST.json"));
        for (const auto& item : fs::directory_iterator(root))
            lines.push_back("beside " + item.path().filename().string());
        return lines;
    }

    static void installAndWait(Updater& updater, const UpdateFeed::Release& release) {
        updater.install(release);
        QTRY_VERIFY_WITH_TIMEOUT(updater.state().kind != Kind::downloading, 10'000);
    }
};

TEST(UpdateInstall, SwapsInTheNewFolderAfterTheAppHasGoneAndStartsIt) {
    // Blanks, quotes, "$" and backquotes in the path reach the script as arguments only.
    InstallRig rig("we ird $HOME `touch pwned` \"q\" 'a'");
    Files::makeDirectories(rig.installed + ".old/leftover"); // an earlier attempt's
    auto updater = rig.make();
    ASSERT_TRUE(updater->canInstall());
    updater->setShowSheet(true);
    const UpdateFeed::Release release = rig.serveRelease();
    rig.installAndWait(*updater, release);
    ASSERT_EQ(updater->state().kind, Kind::installing) << updater->state().message;
    EXPECT_EQ(updater->installingVersion(), "1.1");
    EXPECT_FALSE(updater->showSheet());
    // Nothing changes while the app runs.
    EXPECT_EQ(*Files::read(rig.installed + "/share/tarrow/version"), "1.0\n");
    QTRY_COMPARE_WITH_TIMEOUT(rig.quits, 1, 5'000);

    QTRY_VERIFY_WITH_TIMEOUT(Files::read(rig.record).value_or("") == "1.1\n", 10'000);
    EXPECT_EQ(*Files::read(rig.installed + "/share/tarrow/version"), "1.1\n");
    EXPECT_TRUE(InstallManifest::signer(rig.installed)) << "the new folder, whole";
    EXPECT_FALSE(Files::exists(rig.installed + ".old"));
    std::vector<std::string> beside;
    for (const auto& item : fs::directory_iterator(rig.root)) beside.push_back(item.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"tarrow"}) << "the emptied staging folder is gone too";
    EXPECT_FALSE(Files::exists(rig.dir / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    // The process ends itself when quitting did not.
    QTRY_COMPARE_WITH_TIMEOUT(rig.exits, 1, 5'000);
}

TEST(UpdateInstall, TheOldFolderComesBackWhenTheNewOneCannotBeMoved) {
    InstallRig rig("with space");
    Updater::replaceAfterQuit(rig.app.processId(), rig.dir / "missing new folder", rig.installed);
    QTest::qWait(300);
    EXPECT_EQ(*Files::read(rig.installed + "/share/tarrow/version"), "1.0\n") << "untouched while the app runs";
    rig.app.kill();
    QTRY_VERIFY_WITH_TIMEOUT(Files::read(rig.record).value_or("") == "1.0\n", 10'000);
    EXPECT_TRUE(InstallManifest::signer(rig.installed));
    EXPECT_FALSE(Files::exists(rig.installed + ".old"));
    EXPECT_FALSE(Files::exists(rig.installed + "/tarrow.old")) << "never moved into another folder";
}

TEST(UpdateInstall, RefusalsNameTheirReasonAndLeaveTheInstalledFolderAsItWas) {
    const UpdateFeed::PrivateKey stranger = UpdateKey::generate();
    const std::string zeros(3 << 20, '\0');
    using Entries = std::vector<TestArchiveEntry>;
    const Entries dotDot = {{"tarrow", AE_IFDIR}, {"tarrow/../../escaped", AE_IFREG, "x"}};
    const Entries absolute = {{"tarrow", AE_IFDIR}, {"/tmp/tarrow-install-escaped", AE_IFREG, "x"}};
    const Entries escapingLink = {{"tarrow", AE_IFDIR}, {"tarrow/out", AE_IFLNK, "", "../../../escaped"}};
    const Entries device = {{"tarrow", AE_IFDIR}, {"tarrow/null", AE_IFCHR}};
    const Entries twoFolders = {{"tarrow", AE_IFDIR}, {"tarrow/a", AE_IFREG, "x"}, {"other", AE_IFDIR}};
    const Entries none = {};
    const Entries bomb = {{"tarrow", AE_IFDIR}, {"tarrow/zeros", AE_IFREG, zeros}};
    struct Case {
        const char* what;
        std::string_view sentence;
        std::function<void(InstallRig&, UpdateFeed::Release&)> arrange;
    };
    const std::vector<Case> cases = {
        {"a download shorter than signed", Updater::Refusal::mismatch,
         [](InstallRig& r, UpdateFeed::Release& release) {
             release = r.serveRelease();
             release.size += 1;
         }},
        {"a download longer than signed", Updater::Refusal::mismatch,
         [](InstallRig& r, UpdateFeed::Release& release) {
             release = r.serveRelease();
             release.size -= 10;
         }},
        {"another digest", Updater::Refusal::mismatch,
         [](InstallRig& r, UpdateFeed::Release& release) {
             release = r.serveRelease();
             release.sha256 = std::string(64, '0');
         }},
        {"a .. path", Updater::Refusal::unpacking,
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &dotDot); }},
        {"an absolute path", Updater::Refusal::unpacking,
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &absolute); }},
        {"an escaping link", Updater::Refusal::unpacking,
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &escapingLink); }},
        {"a device file", Updater::Refusal::unpacking,
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &device); }},
        {"two app folders", Updater::Refusal::unpacking,
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &twoFolders); }},
        {"no app folder", Updater::Refusal::unpacking,
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &none); }},
        {"a bomb over the cap", Updater::Refusal::unpacking,
         [&](InstallRig& r, auto& release) {
             r.services.maximumUnpackedBytes = 1 << 20;
             release = r.serveRelease({}, &bomb);
         }},
        {"a tree that differs from its manifest", Updater::Refusal::signature,
         [](InstallRig& r, auto& release) {
             release =
                 r.serveRelease([](const std::string& f) { Files::writeAtomically(f + "/bin/tarrow", "evil", 0755); });
         }},
        {"no manifest in the release", Updater::Refusal::signature,
         [](InstallRig& r, auto& release) {
             release = r.serveRelease([](const std::string& f) { fs::remove(f + "/MANIFEST.json"); });
         }},
        {"a manifest signed by another key", Updater::Refusal::signer,
         [&](InstallRig& r, auto& release) {
             release = r.serveRelease([&](const std::string& f) { r.signManifest(f, "1.1", &stranger); });
         }},
        {"a running copy with no manifest", Updater::Refusal::unsignedCopy,
         [](InstallRig& r, auto& release) {
             release = r.serveRelease();
             fs::remove(r.installed + "/MANIFEST.json");
         }},
        {"a running copy signed by another key", Updater::Refusal::unsignedCopy,
         [&](InstallRig& r, auto& release) {
             release = r.serveRelease([&](const std::string& f) { r.signManifest(f, "1.1", &stranger); });
             r.signManifest(r.installed, "1.0", &stranger);
         }},
        {"an unwritable folder", Updater::Refusal::folder,
         [](InstallRig& r, auto& release) {
             release = r.serveRelease();
             r.services.writable = [](const std::string&) { return false; };
         }},
        {"a failed download", "Couldn\u2019t check for updates: The server answered 404.",
         [](InstallRig& r, auto& release) {
             release = r.serveRelease();
             release.url = r.server.url(QStringLiteral("/missing.tar.gz")).toStdString();
         }},
    };
    for (const Case& c : cases) {
        InstallRig rig;
        UpdateFeed::Release release;
        c.arrange(rig, release);
        const std::vector<std::string> before = rig.snapshot();
        auto updater = rig.make();
        updater->setShowSheet(true);
        rig.installAndWait(*updater, release);
        EXPECT_EQ(updater->state(), Updater::State::failure(std::string(c.sentence)))
            << c.what << ": " << updater->state().message;
        EXPECT_EQ(updater->installingVersion(), std::nullopt) << c.what;
        EXPECT_TRUE(updater->showSheet()) << c.what;
        EXPECT_EQ(rig.snapshot(), before) << c.what << ": the installed folder and what sits beside it";
        EXPECT_EQ(rig.quits, 0) << c.what;
        EXPECT_FALSE(Files::exists(rig.dir / "escaped")) << c.what;
        EXPECT_FALSE(Files::exists("/tmp/tarrow-install-escaped")) << c.what;
    }
}

TEST(UpdateInstall, OnlyACopyInASignedInstallFolderOffersToInstall) {
    InstallRig rig;
    EXPECT_TRUE(rig.make()->canInstall());
    rig.services.installFolder.clear();
    EXPECT_FALSE(rig.make()->canInstall()) << "a development build or a packaged copy";
    UpdateRig other;
    other.services.installFolder = other.dir / "opt/tarrow";
    const UpdateFeed::PrivateKey stranger = UpdateKey::generate();
    other.makeInstallFolder(other.services.installFolder, "1.0", other.dir / "started", &stranger);
    EXPECT_FALSE(other.make()->canInstall()) << "signed, but not with the key built in";
}

} // namespace
