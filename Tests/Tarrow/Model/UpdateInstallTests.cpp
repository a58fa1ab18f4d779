// Installing a release end to end in temporary folders: a signed 1.1 served on 127.0.0.1 over an
// installed 1.0, the swap program that waits for the app to go, exchanges the folders and starts
// the new one, paths with blanks, quotes, "$" and backquotes, and every refusal with its text,
// after which the installed folder is exactly as it was; a full disk, a stalled or trickling
// download, a second copy installing at once; and a release packed, unpacked and installed as
// the README says under a umask of 077, updated over HTTPS.

#include "UpdateRig.h"

#include "TestSupport/BuildPaths.h"
#include "TestSupport/OwnerPermissions.h"
#include "TestSupport/Patience.h"
#include "TestSupport/SmallDisk.h"
#include "TestSupport/TestArchive.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include <unistd.h>

namespace {

using Kind = Updater::State::Kind;
namespace fs = std::filesystem;

// An installed 1.0 with a `sleep` in place of the running app. The services' quit kills that
// sleep, which lets the swap program go on. The callbacks hold `this`, so a rig must stay where it
// was built and outlive its updater: tests declare the rig first, and it is destroyed last.
struct InstallRig : UpdateRig {
    std::string root;      // holds the install folder
    std::string installed; // the install folder, 1.0
    // Written by the program in an install folder when it is started: its version, and after a
    // failed swap the reason too. Reading "1.1\n" here therefore shows that the new copy was not
    // just put in place but started.
    std::string record = dir / "started";
    // `quits` counts the polite requests to end, `exits` the calls that would end the process
    // outright.
    int quits = 0, exits = 0;
    QProcess app;                            // stands in for the running app: the script waits for it
    std::unique_ptr<LocalHttpServer> https;  // for the cases that need one
    std::vector<std::string> unreadable;     // folders given back their modes at the end
    std::optional<OwnerPermissions> asOwner; // for the cases that need a user's permissions

    // The install folder in `holder`, below the test's folder or on `disk`.
    explicit InstallRig(const std::string& holder = "opt", const SmallDisk* disk = nullptr) {
        // On a small disk the install folder, and what is staged beside it, share that disk's
        // space, while releases are still built and served from `dir`.
        root = disk ? *disk / holder : dir / holder;
        installed = root + "/tarrow";
        makeInstallFolder(installed, "1.0", record);
        services.currentVersion = "1.0";
        services.installFolder = installed;
        services.swapProgram = BuildPaths::swapProgram();
        // The pid the swap program waits for. It has to be the sleep's, since the test's own
        // process doesn't end until the tests are over.
        services.processId = [this] { return app.processId(); };
        services.quit = [this] {
            ++quits;
            app.kill();
        };
        // Only counted: a real exit would end the whole test run.
        services.exitNow = [this] { ++exits; };
        // The short delays keep the order of the two, quitting at 10 ms and the forced exit at 50
        // ms, without making the tests slow.
        services.quitDelay = std::chrono::milliseconds(10);
        services.exitDelay = std::chrono::milliseconds(50);
        app.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        app.waitForStarted();
    }
    ~InstallRig() {
        // The user's permissions are lifted first, then the modes are put back. This body runs
        // before the base's members are destroyed, so a folder left at 0300, which can't be
        // listed, can be read again by the time `dir` goes.
        asOwner.reset();
        for (const std::string& folder : unreadable) ::chmod(folder.c_str(), 0700);
        app.kill();
        app.waitForFinished();
    }

    // A 1.1 release built by `change` from a clean signed folder, packed and served.
    UpdateFeed::Release serveRelease(const std::function<void(const std::string& folder)>& change = {},
                                     const std::vector<TestArchiveEntry>* entries = nullptr) {
        // Built anew on each call, so nothing of an earlier release is packed with this one.
        // `change` runs after the folder has been signed: an edit there no longer fits the
        // manifest unless `change` signs again.
        const std::string built = dir / "build/tarrow";
        fs::remove_all(dir / "build");
        makeInstallFolder(built, "1.1", record);
        if (change) change(built);
        const std::string archive = dir / "release.tar.gz";
        // Given entries take the place of the built folder, which is then not packed at all. That
        // is how archives are made that no real folder could give, such as one with ".." in a
        // path.
        if (entries) writeTestArchive(archive, *entries);
        else packTestFolder(archive, built);
        server.serve("/release.tar.gz", {{200, QByteArray::fromStdString(*Files::read(archive))}});
        UpdateFeed::Release release;
        release.version = "1.1";
        release.url = server.url(QStringLiteral("/release.tar.gz")).toStdString();
        // Digest and size are taken from the packed file itself, so the release returned fits what
        // is served. Cases that need a mismatch alter these fields afterwards.
        release.sha256 = UpdateFeed::sha256(archive);
        release.size = Files::info(archive)->size;
        return release;
    }

    // Every file of the installed folder with its digest, and what sits beside it.
    std::vector<std::string> snapshot() const {
        // The mode is part of each line, so a changed permission shows as well as changed content.
        // A folder that can't be scanned gives no lines of its own.
        std::vector<std::string> lines;
        const auto entries = InstallManifest::scan(installed);
        for (const auto& entry : entries.value_or(std::vector<InstallManifest::Entry>{}))
            lines.push_back(entry.path + " " + entry.sha256 + " " + std::to_string(entry.mode));
        // The manifest gets a line of its own, and only if it is there, since one case takes it
        // away from the running copy.
        if (Files::exists(installed + "/MANIFEST.json"))
            lines.push_back("MANIFEST " + UpdateFeed::sha256(installed + "/MANIFEST.json"));
        // Hidden names are listed too, so a staging folder left behind beside the install folder
        // makes two snapshots differ.
        for (const auto& item : fs::directory_iterator(root))
            lines.push_back("beside " + item.path().filename().string());
        return lines;
    }

    // Runs the event loop until the state is no longer `downloading`, which a refusal before the
    // download meets at once. A timeout returns from this helper only, so callers have to check
    // the state themselves.
    static void installAndWait(Updater& updater, const UpdateFeed::Release& release) {
        updater.install(release);
        QTRY_VERIFY_WITH_TIMEOUT(updater.state().kind != Kind::downloading, Patience::milliseconds);
    }
};

TEST(UpdateInstall, SwapsInTheNewFolderAfterTheAppHasGoneAndStartsIt) {
    // Blanks, quotes, "$" and backquotes in the path reach the program as arguments only.
    InstallRig rig("we ird $HOME `touch pwned` \"q\" 'a'");
    // The checks after the download, the folders' write access last among them, hash and unpack
    // a whole release: never on the GUI thread.
    const std::thread::id gui = std::this_thread::get_id();
    // Atomic because the updater calls the service below from another thread while this one runs
    // the event loop.
    std::atomic<int> checksOnTheGuiThread = 0;
    // Still gives the real answer of access(2); all it adds is a note of the thread that asked.
    rig.services.writable = [&](const std::string& folder) {
        if (std::this_thread::get_id() == gui) ++checksOnTheGuiThread;
        return ::access(folder.c_str(), W_OK) == 0;
    };
    auto updater = rig.make();
    // Whether the copy can be replaced is worked out on another thread, so canInstall() has its
    // answer only after this wait.
    UpdateRig::checkInstallAndWait(*updater);
    ASSERT_TRUE(updater->canInstall());
    // Brought up first, so that finding it closed below shows that starting the installation
    // closed it.
    updater->setShowSheet(true);
    const UpdateFeed::Release release = rig.serveRelease();
    rig.installAndWait(*updater, release);
    ASSERT_EQ(updater->state().kind, Kind::installing) << updater->state().message;
    EXPECT_EQ(checksOnTheGuiThread, 0);
    EXPECT_EQ(updater->installingVersion(), "1.1");
    EXPECT_FALSE(updater->showSheet());
    // Nothing changes while the app runs.
    EXPECT_EQ(*Files::read(rig.installed + "/share/tarrow/version"), "1.0\n");
    // Quitting comes later, from the event loop. It kills the sleep, and only then may the swap
    // program exchange the folders.
    QTRY_COMPARE_WITH_TIMEOUT(rig.quits, 1, Patience::milliseconds);

    // The file doesn't exist until the new copy starts, hence the empty default. A read that
    // catches it half written doesn't match and is tried again.
    QTRY_VERIFY_WITH_TIMEOUT(Files::read(rig.record).value_or("") == "1.1\n", Patience::milliseconds);
    EXPECT_EQ(*Files::read(rig.installed + "/share/tarrow/version"), "1.1\n");
    EXPECT_TRUE(InstallManifest::signer(rig.installed)) << "the new folder, whole";
    std::vector<std::string> beside;
    // The holder must contain the install folder alone: neither the staging folder nor the old 1.0
    // may be left in it.
    for (const auto& item : fs::directory_iterator(rig.root)) beside.push_back(item.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"tarrow"}) << "the emptied staging folder is gone too";
    // Had a shell read the path, its backquotes would have run `touch pwned`. The file would then
    // lie in the working directory of that shell, so both the test's folder and the current one
    // are looked at.
    EXPECT_FALSE(Files::exists(rig.dir / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    // The process ends itself when quitting did not.
    QTRY_COMPARE_WITH_TIMEOUT(rig.exits, 1, Patience::milliseconds);
}

TEST(UpdateInstall, TheOldFolderStaysAndStartsWhenTheNewOneIsMissing) {
    InstallRig rig("with space");
    // Calls the last step directly, without an updater or a download, because a release that
    // passed the checks would not leave the new folder missing.
    Updater::replaceAfterQuit(BuildPaths::swapProgram(), rig.app.processId(), rig.dir / "missing new folder",
                              rig.installed);
    // The swap program takes the lock first and holds it while it waits for the app to end.
    const auto swapWaits = [&] {
        // Failing to get the lock counts only with EWOULDBLOCK, which means that someone holds it;
        // any other error is no sign of the swap program. errno is read before another call can
        // change it, and a lock this probe does get is released when the lambda returns.
        const std::optional<FolderSwap::Lock> lock = FolderSwap::Lock::tryTake(rig.installed);
        return !lock && errno == EWOULDBLOCK;
    };
    QTRY_VERIFY_WITH_TIMEOUT(swapWaits(), Patience::milliseconds);
    EXPECT_EQ(*Files::read(rig.installed + "/share/tarrow/version"), "1.0\n") << "untouched while the app runs";
    // Only from here can the swap program get past its wait. It then finds no new folder, and the
    // reason it hands to the old app is the text for ENOENT.
    rig.app.kill();
    // Started again, the old app is told why.
    QTRY_VERIFY_WITH_TIMEOUT(Files::read(rig.record).value_or("") == "1.0 No such file or directory\n",
                             Patience::milliseconds);
    // The manifest still verifies, so the old folder is whole and not merely present.
    EXPECT_TRUE(InstallManifest::signer(rig.installed));
    EXPECT_EQ(Files::list(rig.root), std::vector<std::string>{"tarrow"});
}

// Each case gets a rig of its own, spoils one thing in the release or in the installed copy, and
// names the sentence that must come of it. The loop at the end then checks the same things for
// all: the state, the sheet, the folder and that the app was not asked to quit.
TEST(UpdateInstall, RefusalsNameTheirReasonAndLeaveTheInstalledFolderAsItWas) {
    const UpdateFeed::PrivateKey stranger = UpdateKey::generate();
    // 3 << 20 is 3,145,728 bytes, yet zeros pack to a small archive: small to download, large to
    // unpack.
    const std::string zeros(3 << 20, '\0');
    using Entries = std::vector<TestArchiveEntry>;
    // Counted from the folder it is unpacked in, "tarrow" goes one down and the two ".." go two
    // up, so "escaped" would land beside that folder and not in it.
    const Entries dotDot = {{"tarrow", AE_IFDIR}, {"tarrow/../../escaped", AE_IFREG, "x"}};
    // Where an absolute path would land: outside every case's folder, and this test's own.
    const TempDir outside;
    const std::string escaped = outside / "escaped";
    const Entries absolute = {{"tarrow", AE_IFDIR}, {escaped, AE_IFREG, "x"}};
    // A link's target counts from the folder the link is in. From "tarrow" the first ".." leads to
    // the folder unpacked into, and the other two lead out of it.
    const Entries escapingLink = {{"tarrow", AE_IFDIR}, {"tarrow/out", AE_IFLNK, "", "../../../escaped"}};
    const Entries device = {{"tarrow", AE_IFDIR}, {"tarrow/null", AE_IFCHR}};
    const Entries twoFolders = {{"tarrow", AE_IFDIR}, {"tarrow/a", AE_IFREG, "x"}, {"other", AE_IFDIR}};
    const Entries none = {};
    const Entries bomb = {{"tarrow", AE_IFDIR}, {"tarrow/zeros", AE_IFREG, zeros}};
    // The link points to its own folder, so nothing would leave the tree. What is refused is
    // writing "x" by way of a link the archive itself brought.
    const Entries throughLink = {
        {"tarrow", AE_IFDIR}, {"tarrow/here", AE_IFLNK, "", "."}, {"tarrow/here/x", AE_IFREG, "x"}};
    // The two contents differ, so accepting both would make the result depend on which is written
    // last.
    const Entries twice = {{"tarrow", AE_IFDIR}, {"tarrow/a", AE_IFREG, "x"}, {"tarrow/a", AE_IFREG, "y"}};
    struct Case {
        const char* what;
        std::string sentence;
        // Fills in the release and may change the rig. It runs before the updater is made, so
        // changes to the services are in place by then.
        std::function<void(InstallRig&, UpdateFeed::Release&)> arrange;
    };
    const std::vector<Case> cases = {
        {"a download shorter than signed", std::string(Updater::Refusal::mismatch),
         [](InstallRig& r, UpdateFeed::Release& release) {
             release = r.serveRelease();
             // The server sends the whole archive and ends one byte before the size the release
             // promises.
             release.size += 1;
         }},
        {"a download longer than signed", std::string(Updater::Refusal::mismatch),
         [](InstallRig& r, UpdateFeed::Release& release) {
             release = r.serveRelease();
             // Here the archive goes on for 10 bytes past the promised size.
             release.size -= 10;
         }},
        {"another digest", std::string(Updater::Refusal::mismatch),
         [](InstallRig& r, UpdateFeed::Release& release) {
             release = r.serveRelease();
             // As long as a SHA-256 in hexadecimal, so it is wrong in its value and not in its
             // form. The size still fits.
             release.sha256 = std::string(64, '0');
         }},
        {"a .. path", std::string(Updater::Refusal::unpacking),
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &dotDot); }},
        {"an absolute path", std::string(Updater::Refusal::unpacking),
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &absolute); }},
        {"an escaping link", std::string(Updater::Refusal::unpacking),
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &escapingLink); }},
        {"a device file", std::string(Updater::Refusal::unpacking),
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &device); }},
        {"two app folders", std::string(Updater::Refusal::unpacking),
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &twoFolders); }},
        {"no app folder", std::string(Updater::Refusal::unpacking),
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &none); }},
        {"a bomb over the cap", std::string(Updater::Refusal::unpacking),
         [&](InstallRig& r, auto& release) {
             // The cap of 1 << 20 is 1,048,576 bytes, a third of what the zeros unpack to.
             r.services.maximumUnpackedBytes = 1 << 20;
             release = r.serveRelease({}, &bomb);
         }},
        {"a path through a link of its own", std::string(Updater::Refusal::unpacking),
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &throughLink); }},
        {"an entry given twice", std::string(Updater::Refusal::unpacking),
         [&](InstallRig& r, auto& release) { release = r.serveRelease({}, &twice); }},
        {"an older signed release under the feed's newer version", std::string(Updater::Refusal::mismatch),
         [](InstallRig& r, auto& release) {
             // Signed again with the right key, so the signature holds and the tree fits. What
             // gives it away is that the manifest says 0.9 while the release still claims 1.1.
             // Without this check an old release could be passed off as a new one.
             release = r.serveRelease([&r](const std::string& f) { r.signManifest(f, "0.9"); });
         }},
        {"a release no newer than the running copy", std::string(Updater::Refusal::older),
         [](InstallRig& r, auto& release) {
             // Manifest and release both say 1.0 here, so they agree with each other, and it is
             // the comparison with the running 1.0 that refuses.
             release = r.serveRelease([&r](const std::string& f) { r.signManifest(f, "1.0"); });
             release.version = "1.0";
         }},
        {"a tree that differs from its manifest", std::string(Updater::Refusal::signature),
         [](InstallRig& r, auto& release) {
             // Written after the signing, so the file's digest is no longer the one in the
             // manifest. The archive's own digest is taken later and does fit.
             release =
                 r.serveRelease([](const std::string& f) { Files::writeAtomically(f + "/bin/tarrow", "evil", 0755); });
         }},
        {"no manifest in the release", std::string(Updater::Refusal::signature),
         [](InstallRig& r, auto& release) {
             release = r.serveRelease([](const std::string& f) { fs::remove(f + "/MANIFEST.json"); });
         }},
        {"a manifest signed by another key", std::string(Updater::Refusal::signer),
         [&](InstallRig& r, auto& release) {
             // The manifest fits the tree and its signature is sound in itself; only the key is
             // not the one built in.
             release = r.serveRelease([&](const std::string& f) { r.signManifest(f, "1.1", &stranger); });
         }},
        {"a running copy with no manifest", std::string(Updater::Refusal::unsignedCopy),
         [](InstallRig& r, auto& release) {
             release = r.serveRelease();
             // The release is good. It is the running copy that can't show who signed it, so there
             // is nothing to hold the new signer against.
             fs::remove(r.installed + "/MANIFEST.json");
         }},
        {"a running copy signed by another key", std::string(Updater::Refusal::unsignedCopy),
         [&](InstallRig& r, auto& release) {
             // Both sides carry the same strange key. That they agree with each other is not
             // enough: the running copy must be signed with the built-in key.
             release = r.serveRelease([&](const std::string& f) { r.signManifest(f, "1.1", &stranger); });
             r.signManifest(r.installed, "1.0", &stranger);
         }},
        {"an unwritable folder", std::string(Updater::Refusal::folder),
         [](InstallRig& r, auto& release) {
             release = r.serveRelease();
             // The answer is faked instead of changing modes, since root may write whatever the
             // modes say.
             r.services.writable = [](const std::string&) { return false; };
         }},
        {"a read-only install folder in a writable one", std::string(Updater::Refusal::folder),
         [](InstallRig& r, auto& release) {
             release = r.serveRelease();
             // The holder may be written to and the install folder not, so a check of the holder
             // alone would let this through.
             r.services.writable = [&r](const std::string& folder) { return folder != r.installed; };
         }},
        {"a stray file in the running copy's folder",
         Updater::Refusal::changedCopy("notes.txt isn\u2019t part of the release"),
         [](InstallRig& r, auto& release) {
             release = r.serveRelease();
             // A swap would take the user's file away with the old folder, so the installation is
             // refused and the sentence names the file.
             Files::writeAtomically(r.installed + "/notes.txt", "mine");
         }},
        {"a folder holding the install folder that's gone", Updater::Refusal::unlockable("No such file or directory"),
         [](InstallRig& r, auto& release) {
             release = r.serveRelease();
             // The parent "gone" doesn't exist, so there is nothing to open for the lock. The
             // snapshots still look at the rig's own folder, which this must not touch either.
             r.services.installFolder = r.dir / "gone/tarrow";
         }},
        {"a folder holding the install folder that can be written to but not opened for the lock",
         Updater::Refusal::unlockable("the folder that holds it can\u2019t be opened"),
         [](InstallRig& r, auto& release) {
             release = r.serveRelease();
             // A second install folder in a holder with mode 0300: names in it can be created and
             // reached, but opening the folder for reading fails.
             const std::string holder = r.dir / "write-only";
             r.makeInstallFolder(holder + "/tarrow", "1.0", r.record);
             ::chmod(holder.c_str(), 0300);
             r.unreadable.push_back(holder);
             r.services.installFolder = holder + "/tarrow";
             // Comes last, after all that needs the full permissions. Root would open the folder
             // in spite of its mode, and the case would show nothing.
             r.asOwner.emplace();
         }},
        {"a download sent on from HTTPS to plain HTTP", std::string(Updater::Refusal::insecure),
         [](InstallRig& r, auto& release) {
             release = r.serveRelease();
             // The order matters: the redirect is served with the plain HTTP address still in
             // `release.url`, and only then does the release get the HTTPS one. The download thus
             // starts encrypted and is sent on to a server that has the right archive, so the
             // change of scheme is all there is to refuse.
             r.https = httpsServer(r.dir.path());
             ASSERT_TRUE(r.https);
             r.https->serve(
                 "/release.tar.gz",
                 {{302, {}, LocalHttpServer::Response::Pace::whole, QByteArray::fromStdString(release.url)}});
             release.url = r.https->url(QStringLiteral("/release.tar.gz")).toStdString();
             // Lets the connection to the local HTTPS server succeed, so that the case gets as far
             // as the redirect.
             r.services.testCertificateAuthority = r.dir / "cert.pem";
         }},
        {"a failed download", "Couldn\u2019t download the update: The server answered 404.",
         [](InstallRig& r, auto& release) {
             release = r.serveRelease();
             // Nothing is served under this path, and the server's status becomes part of the
             // sentence.
             release.url = r.server.url(QStringLiteral("/missing.tar.gz")).toStdString();
         }},
    };
    for (const Case& c : cases) {
        InstallRig rig;
        UpdateFeed::Release release;
        c.arrange(rig, release);
        // Taken after `arrange`, which may itself have changed the installed folder: what counts
        // is that the attempt changed nothing more.
        const std::vector<std::string> before = rig.snapshot();
        auto updater = rig.make();
        updater->setShowSheet(true);
        rig.installAndWait(*updater, release);
        EXPECT_EQ(updater->state(), Updater::State::failure(c.sentence)) << c.what << ": " << updater->state().message;
        // A refused installation must not leave its version behind as the one being installed.
        EXPECT_EQ(updater->installingVersion(), std::nullopt) << c.what;
        // The sheet was up before and stays up, so the reason can be read there; only an
        // installation that goes ahead closes it.
        EXPECT_TRUE(updater->showSheet()) << c.what;
        EXPECT_EQ(rig.snapshot(), before) << c.what << ": the installed folder and what sits beside it";
        EXPECT_EQ(rig.quits, 0) << c.what;
        EXPECT_FALSE(Files::exists(rig.dir / "escaped")) << c.what;
        EXPECT_FALSE(Files::exists(escaped)) << c.what;
    }
}

// Decided before the button is offered, not after the whole download; the sheet says why.
TEST(UpdateInstall, OnlyACopyInASignedInstallFolderOffersToInstall) {
    using Cannot = Updater::CannotInstall;
    const UpdateFeed::PrivateKey stranger = UpdateKey::generate();
    struct Case {
        const char* what;
        // No value means that the copy may replace itself.
        std::function<std::optional<std::string>(InstallRig&)> arrange; // the reason the sheet gives
    };
    const std::vector<Case> cases = {
        {"a signed install folder", [](InstallRig&) { return std::nullopt; }},
        {"modes a umask of 077 gives",
         [](InstallRig& r) {
             // Takes the group's and others' permissions away, so 0755 becomes 0700 and 0644
             // becomes 0600. Links are passed over because fs::permissions would follow them and
             // change their targets. The copy must still count as unchanged, although its modes
             // are no longer those it was made with.
             for (const auto& item : fs::recursive_directory_iterator(r.installed))
                 if (!item.is_symlink())
                     fs::permissions(item.path(), fs::perms::group_all | fs::perms::others_all,
                                     fs::perm_options::remove);
             return std::nullopt;
         }},
        {"a development build or a packaged copy",
         [](InstallRig& r) {
             // An empty path stands for a copy that isn't in an install folder, and gets the same
             // reason as a folder signed with another key.
             r.services.installFolder.clear();
             return std::string(Cannot::notSigned);
         }},
        {"signed, but not with the key built in",
         [&](InstallRig& r) {
             r.signManifest(r.installed, "1.0", &stranger);
             return std::string(Cannot::notSigned);
         }},
        {"a file that isn't part of the release",
         [](InstallRig& r) {
             // The folder is still signed with the right key here, so the reason names the file
             // and doesn't call the copy unsigned.
             Files::writeAtomically(r.installed + "/notes.txt", "mine");
             return Cannot::changed("notes.txt isn\u2019t part of the release");
         }},
        {"a file changed since",
         [](InstallRig& r) {
             // The path is one the manifest lists, so this is told as a difference and not as a
             // file too many. It is named relative to the install folder.
             Files::writeAtomically(r.installed + "/share/tarrow/version", "edited\n");
             return Cannot::changed("share/tarrow/version differs from the release");
         }},
        {"a folder holding it that can't be written to",
         [](InstallRig& r) {
             // Both folders are reported as unwritable, and the reason names the one that holds
             // the install folder.
             r.services.writable = [](const std::string&) { return false; };
             return Cannot::unwritable(r.root);
         }},
        {"an install folder that can't be written to (chmod -R a-w)",
         [](InstallRig& r) {
             // Now only the install folder itself is unwritable, and it is the one named: the user
             // has to know which folder to change.
             r.services.writable = [&r](const std::string& folder) { return folder != r.installed; };
             return Cannot::unwritable(r.installed);
         }},
        {"a folder holding it that can be written to but not opened for the lock",
         [](InstallRig& r) {
             ::chmod(r.root.c_str(), 0300);
             // Noted so that the rig's destructor gives the folder its mode back.
             r.unreadable.push_back(r.root);
             r.asOwner.emplace();
             return Cannot::unopenable(r.root);
         }},
        {"a build without a feed",
         [](InstallRig& r) {
             r.services.feedURL.clear();
             return std::string(Cannot::noFeed);
         }},
    };
    for (const Case& c : cases) {
        InstallRig rig;
        const std::optional<std::string> reason = c.arrange(rig);
        // Asked directly on this thread first, which is where the permissions set aside by
        // `asOwner` have their effect.
        EXPECT_EQ(Updater::installProblem(rig.services), reason) << c.what;
        // The updater works it out on another thread, which has root's power when the tests
        // run as root: the case that sets it aside on this thread is left to the line above.
        if (rig.asOwner) continue;
        auto updater = rig.make();
        UpdateRig::checkInstallAndWait(*updater);
        EXPECT_EQ(updater->cannotInstall(), reason) << c.what;
        // The button is offered exactly when there is no reason against it.
        EXPECT_EQ(updater->canInstall(), !reason) << c.what;
    }
}

// Whether this copy can replace itself takes hashing its whole install folder: the updater
// works it out on another thread, once a run, and says when the answer is in.
TEST(UpdateInstall, TheInstallFolderIsLookedAtOffTheGuiThreadOnceARun) {
    InstallRig rig;
    // `looks` is filled on the updater's thread and read on this one, so both sides take the lock.
    std::mutex lock;
    std::vector<std::thread::id> looks;
    rig.services.writable = [&](const std::string& folder) {
        const std::lock_guard guard(lock);
        looks.push_back(std::this_thread::get_id());
        return ::access(folder.c_str(), W_OK) == 0;
    };
    auto updater = rig.make();
    QSignalSpy checked(updater.get(), &Updater::installCheckedChanged);
    // Asked twice before the first answer can have arrived. The second request must neither start
    // another look nor bring a second signal.
    updater->checkInstall();
    updater->checkInstall();
    OffGuiThread::settle();
    EXPECT_EQ(checked.count(), 1);
    EXPECT_TRUE(updater->installChecked());
    EXPECT_TRUE(updater->canInstall());
    const std::lock_guard guard(lock);
    // Without an entry the loop below would pass having compared nothing.
    ASSERT_FALSE(looks.empty());
    for (const auto& look : looks) EXPECT_NE(look, std::this_thread::get_id()) << "looked on the GUI thread";
}

TEST(UpdateInstallAsRoot, AFullDiskSaysSoWhileDownloadingAndWhileUnpacking) {
    // A fixed seed gives the same bytes on each run, so the size of the packed release doesn't
    // vary from run to run.
    std::mt19937 random(7);
    std::string noise(1 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    struct Case {
        const char* what;
        std::string content; // a file in the release
    };
    // Noise packs to as much as it is, so the download fills the disk; zeros pack to almost
    // nothing, so the download fits and the unpacking fills it.
    const std::vector<Case> cases = {{"while downloading", noise}, {"while unpacking", std::string(4 << 20, '\0')}};
    for (const Case& c : cases) {
        // 512 << 10 is 524,288 bytes. The 1,048,576 bytes of noise don't fit even while packed;
        // the 4,194,304 zeros fit packed but not unpacked. The disk is declared before the rig, so
        // it outlives the rig that works on it.
        SmallDisk disk(512 << 10);
        // Mounting is tried and its result asked for, so without the permission the test is
        // skipped and doesn't fail.
        if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
        InstallRig rig("opt", &disk);
        // "big" is added after the signing and so isn't in the manifest. That doesn't matter here,
        // since the disk is full before the tree can be compared with it.
        const UpdateFeed::Release release =
            rig.serveRelease([&](const std::string& folder) { Files::writeAtomically(folder + "/big", c.content); });
        const std::vector<std::string> before = rig.snapshot();
        auto updater = rig.make();
        rig.installAndWait(*updater, release);
        EXPECT_EQ(updater->state(), Updater::State::failure(std::string(Updater::Refusal::diskFull)))
            << c.what << ": " << updater->state().message;
        // The snapshot lists what is beside the install folder, so a half-written archive or tree
        // left on the full disk would show.
        EXPECT_EQ(rig.snapshot(), before) << c.what << ": the staging folder is gone, the app untouched";
    }
}

TEST(UpdateInstall, AStalledOrTricklingDownloadEndsAtItsTimeLimits) {
    using Pace = LocalHttpServer::Response::Pace;
    for (const Pace pace : {Pace::stall, Pace::trickle}) {
        InstallRig rig;
        // The limit for silence is well below the one for the whole download. A server that falls
        // silent meets the 300 ms; one that keeps sending a little is ended by the 1,500 ms at the
        // latest.
        rig.services.downloadStallTimeout = std::chrono::milliseconds(300);
        rig.services.downloadDeadline = std::chrono::milliseconds(1'500);
        UpdateFeed::Release release = rig.serveRelease();
        // Takes the place of the archive under the same path, so the digest in `release` no longer
        // belongs to what is served. The download ends at a time limit before that could matter.
        rig.server.serve("/release.tar.gz", {{200, QByteArray(1'000, 'x'), pace}});
        // Set to the 1,000 bytes served, so that the response isn't turned down for its length.
        release.size = 1'000;
        const std::vector<std::string> before = rig.snapshot();
        auto updater = rig.make();
        rig.installAndWait(*updater, release);
        EXPECT_EQ(updater->state(),
                  Updater::State::failure("Couldn\u2019t download the update: " + std::string(Updater::tooSlow)))
            << updater->state().message;
        EXPECT_EQ(rig.snapshot(), before);
    }
}

// Two copies that staged and swapped at once could move each other's folders away. The lock keeps
// them apart, and the one that comes second is told so instead of waiting.
TEST(UpdateInstall, ASecondCopyDoesNotInstallWhileOneIs) {
    InstallRig rig;
    const UpdateFeed::Release release = rig.serveRelease();
    const std::vector<std::string> before = rig.snapshot();
    {
        // The other copy, which runs when it sees another runtime folder, holds the lock.
        std::optional<FolderSwap::Lock> other = FolderSwap::Lock::tryTake(rig.installed);
        ASSERT_TRUE(other);
        auto updater = rig.make();
        rig.installAndWait(*updater, release);
        EXPECT_EQ(updater->state(), Updater::State::failure(std::string(Updater::Refusal::busy)));
        EXPECT_EQ(rig.snapshot(), before);
        // Not one request: the lock is tried before the download, so a second copy doesn't fetch a
        // whole release in vain.
        EXPECT_EQ(rig.server.count("/release.tar.gz"), 0);
    }
    // Once it is done, this one installs.
    auto updater = rig.make();
    // The other lock was released at the end of the block above. The release is still served, so
    // the same one can be installed now.
    rig.installAndWait(*updater, release);
    EXPECT_EQ(updater->state().kind, Kind::installing) << updater->state().message;
    // Waits for the swap program to finish its work, which would otherwise go on in the folders
    // while the rig is being taken down.
    QTRY_VERIFY_WITH_TIMEOUT(Files::read(rig.record).value_or("") == "1.1\n", Patience::milliseconds);
}

TEST(UpdateInstall, StartTidiesWhatAnInterruptedUpdateLeft) {
    InstallRig rig;
    // Two kinds of leftovers are known by their names, ".tarrow-update-" and ".tarrow-install-",
    // each followed by an ending that differs. All of them lie beside the install folder.
    Files::makeDirectories(rig.root + "/.tarrow-update-k1ll3d/unpacked/tarrow/bin");
    Files::writeAtomically(rig.root + "/.tarrow-update-k1ll3d/release.tar.gz", "part");
    Files::makeDirectories(rig.root + "/.tarrow-install-k1ll3d/tarrow/bin");
    // An old folder the swap couldn't remove, with a folder the user made read-only.
    const std::string old = rig.root + "/.tarrow-update-0ld/unpacked/tarrow";
    // The two folders set to 0555 below can't have entries removed from them by their owner, so
    // tidying has to make them writable before it can empty them.
    rig.makeInstallFolder(old, "0.9", rig.record);
    ::chmod((old + "/share/tarrow/connector").c_str(), 0555);
    ::chmod((old + "/share/tarrow").c_str(), 0555);
    // Puts off what start() does only after its delay until long after the test, so the state seen
    // below comes from the tidying alone.
    rig.services.startDelay = std::chrono::hours(1);
    auto updater = rig.make();
    // Set after the folders are made and before start(): with root's permissions the read-only
    // folders would be no obstacle.
    rig.asOwner.emplace();
    updater->start();
    // Looked at directly after start(), without running the event loop: the tidying is done by the
    // time start() returns.
    EXPECT_EQ(Files::list(rig.root), std::vector<std::string>{"tarrow"});
    EXPECT_EQ(updater->state().kind, Kind::idle) << updater->state().message;
}

// What a tidy can't remove is told in the update rows and the sheet (and on standard error),
// without bringing the sheet up.
TEST(UpdateInstallAsRoot, StartTellsOfWhatItCouldNotTidy) {
    // Only root may give a file away with chown.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    InstallRig rig;
    const std::string left = rig.root + "/.tarrow-update-Theirs";
    Files::makeDirectories(left + "/unpacked/share");
    Files::writeAtomically(left + "/unpacked/share/file", "x");
    // Once the folder belongs to another user and is set to 0555, a user can neither remove the
    // file in it nor change its mode. The trick that works on one's own read-only folders fails
    // here.
    ASSERT_EQ(::chown((left + "/unpacked/share").c_str(), 65534, 65534), 0);
    ::chmod((left + "/unpacked/share").c_str(), 0555);
    rig.services.startDelay = std::chrono::hours(1);
    auto updater = rig.make();
    rig.asOwner.emplace();
    updater->start();
    // The sentence names the leftover folder and the system's reason, so the user can remove it by
    // hand.
    EXPECT_EQ(updater->state(), Updater::State::failure(Updater::Refusal::leftBehind(left, "Permission denied")));
    // The leftover does no harm to the installed copy, so it isn't worth interrupting the user
    // for. A failed swap, in the test below, does bring the sheet up.
    EXPECT_FALSE(updater->showSheet());
    EXPECT_EQ(*Files::read(rig.installed + "/share/tarrow/version"), "1.0\n");
}

// The swap program starts the old folder again when the swap failed and says why: the copy it
// starts tells the user at once, and the updater is ready for the next try.
TEST(UpdateInstall, StartSaysWhenTheLastSwapFailed) {
    InstallRig rig;
    rig.services.startDelay = std::chrono::hours(1);
    // The reason as the swap program hands it to the copy it starts again. It is set by hand here,
    // so no swap has to fail.
    rig.services.swapFailure = "Permission denied";
    auto updater = rig.make();
    updater->start();
    EXPECT_EQ(updater->state(), Updater::State::failure(Updater::Refusal::swapFailed("Permission denied")));
    EXPECT_TRUE(updater->showSheet());
}

// A release folder as `Scripts/dev package` stages it, packed with the same tar line.
void packRelease(UpdateRig& rig, const std::string& stage, const std::string& version, const std::string& record,
                 const std::string& archive) {
    const std::string folder = stage + "/tarrow";
    // Makes a signed folder first; the files added below are not in its manifest yet.
    rig.makeInstallFolder(folder, version, record);
    const std::string source = std::string(BuildPaths::fixtures()) + "/../..";
    Files::makeDirectories(folder + "/share/applications");
    Files::writeAtomically(folder + "/share/applications/tarrow.desktop",
                           *Files::read(source + "/Resources/tarrow.desktop"), 0644);
    Files::writeAtomically(folder + "/install.sh", *Files::read(source + "/Scripts/install.sh"), 0755);
    // The real swap program goes into the release, so that the installed copy can be replaced by
    // the one it brought along.
    Files::writeAtomically(folder + "/libexec/tarrow/tarrow-swap", *Files::read(BuildPaths::swapProgram()), 0755);
    // Signed again, and last: the manifest has to cover the desktop file, the install script and
    // the swap program. With the first manifest the folder would be refused as differing from its
    // release.
    rig.signManifest(folder, version);
    QProcess tar;
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-C"), QString::fromStdString(stage), QStringLiteral("--sort=name"),
               QStringLiteral("--owner=0"), QStringLiteral("--group=0"), QStringLiteral("--numeric-owner"),
               QStringLiteral("-czf"), QString::fromStdString(archive), QStringLiteral("tarrow")});
    // A failure here returns from this function only, not from the test that called it.
    ASSERT_TRUE(tar.waitForFinished(30'000) && tar.exitCode() == 0) << tar.readAllStandardError().toStdString();
}

TEST(UpdateInstall, APackedReleaseInstalledUnderUmask077UpdatesOverHttps) {
    UpdateRig rig;
    const std::string record = rig.dir / "started";
    std::unique_ptr<LocalHttpServer> https = httpsServer(rig.dir.path());
    ASSERT_TRUE(https);

    // Each version has a stage of its own, because the top folder in both archives must be called
    // "tarrow".
    packRelease(rig, rig.dir / "stage-1.0", "1.0", record, rig.dir / "tarrow-1.0.tar.gz");
    packRelease(rig, rig.dir / "stage-1.1", "1.1", record, rig.dir / "tarrow-1.1.tar.gz");

    // Installed as the README says, by a user whose umask is 077 (tar applies it for any user
    // but root, hence --no-same-permissions when the tests run as root).
    const std::string installed = rig.dir / "home/.local/opt/tarrow";
    // The script runs with the home and data folders moved into the temporary folder, so it
    // doesn't touch those of the user who runs the tests.
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(rig.dir / "home"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(rig.dir / "home/.local/share"));
    install.setProcessEnvironment(environment);
    // The commands name the archive as "../tarrow-1.0.tar.gz" from within "unpacked", which is
    // right only if they start here.
    install.setWorkingDirectory(QString::fromStdString(rig.dir.path()));
    Files::makeDirectories(rig.dir / "home");
    install.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("umask 077 && mkdir unpacked && cd unpacked "
                                                        "&& tar --no-same-permissions -xzf ../tarrow-1.0.tar.gz && "
                                                        "./tarrow/install.sh")});
    ASSERT_TRUE(install.waitForFinished(30'000) && install.exitCode() == 0)
        << install.readAllStandardError().toStdString();
    ASSERT_EQ(Files::linkInfo(installed + "/bin")->mode & 0777, 0700u) << "the user's modes, not the release's";

    const std::string archive = rig.dir / "tarrow-1.1.tar.gz";
    nlohmann::json app = rig.app("1.1");
    // Address, digest and size are put in before the feed is signed, since the signature has to
    // cover them. They come from the archive really served, so the updater's own checks apply to
    // true values.
    app["url"] = https->url(QStringLiteral("/tarrow-1.1.tar.gz")).toStdString();
    app["sha256"] = UpdateFeed::sha256(archive);
    app["size"] = Files::info(archive)->size;
    https->serve("/updates.json", {{200, rig.signedFeed(app, Instant{1'900'000'000})}});
    https->serve("/tarrow-1.1.tar.gz", {{200, QByteArray::fromStdString(*Files::read(archive))}});

    QProcess running; // stands in for the app: the swap waits for it
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    running.waitForStarted();
    rig.services.currentVersion = "1.0";
    rig.services.feedURL = https->url(QStringLiteral("/updates.json")).toStdString();
    rig.services.testCertificateAuthority = rig.dir / "cert.pem";
    rig.services.installFolder = installed;
    // The program is run from the very folder it is to replace, as in a real installation, and not
    // from the build folder as in the other tests.
    rig.services.swapProgram = installed + "/libexec/tarrow/tarrow-swap";
    rig.services.processId = [&running] { return running.processId(); };
    rig.services.quit = [&running] { running.kill(); };
    rig.services.exitNow = [] {};
    rig.services.quitDelay = std::chrono::milliseconds(10);
    auto updater = rig.make();
    // Two questions have to be answered before installing: whether this copy can be replaced, and
    // further down whether the feed offers something newer.
    UpdateRig::checkInstallAndWait(*updater);
    EXPECT_TRUE(updater->canInstall()) << "offered to a folder with the user's modes";
    ASSERT_TRUE(UpdateRig::checkAndWait(*updater, true));
    ASSERT_EQ(updater->state().kind, Kind::available) << updater->state().message;
    // The release comes from the signed feed as the updater read it, while the other tests put
    // theirs together by hand.
    updater->install(*updater->available());
    QTRY_VERIFY_WITH_TIMEOUT(updater->state().kind != Kind::downloading, Patience::milliseconds);
    ASSERT_EQ(updater->state().kind, Kind::installing) << updater->state().message;

    QTRY_VERIFY_WITH_TIMEOUT(Files::read(record).value_or("") == "1.1\n", Patience::milliseconds);
    EXPECT_EQ(*Files::read(installed + "/share/tarrow/version"), "1.1\n");
    // The key found in the swapped-in folder is the built-in one, so the new copy could itself be
    // updated again.
    EXPECT_EQ(Updater::teamID(installed, rig.services.publicKey), InstallManifest::keyId(rig.services.publicKey));
    EXPECT_EQ(Files::list(Files::parent(installed)), std::vector<std::string>{"tarrow"});
    // Quitting has normally killed it already. Waiting for it here lets the process be reaped
    // before its QProcess goes.
    running.kill();
    running.waitForFinished();
}

} // namespace
