#pragma once
// An updater over a settings file in a test folder, a feed served by a local HTTP server and
// signed with a keypair made for the test, and a stand-in notifier that records what it posts;
// and an HTTPS server with a throwaway certificate for the cases that need one.

#include "Model/OffGuiThread.h"
#include "Model/Updater.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TempDir.h"
#include "Platform/Files.h"
#include "Update/InstallManifest.h"
#include "Update/UpdateKey.h"

#include <sys/stat.h>

#include <QProcess>
#include <QSignalSpy>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A throwaway certificate for 127.0.0.1 in `folder` (cert.pem, trusted by an updater given it as
// its test authority, and key.pem) and an HTTPS server that uses it; none if openssl failed.
inline std::unique_ptr<LocalHttpServer> httpsServer(const std::string& folder) {
    const QString certificate = QString::fromStdString(folder + "/cert.pem");
    const QString key = QString::fromStdString(folder + "/key.pem");
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
         QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
         QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate});
    if (!openssl.waitForFinished(30'000) || openssl.exitCode() != 0) return nullptr;
    return std::make_unique<LocalHttpServer>(QByteArray::fromStdString(*Files::read(certificate.toStdString())),
                                             QByteArray::fromStdString(*Files::read(key.toStdString())));
}

struct UpdateRig {
    TempDir dir;
    LocalHttpServer server;
    UpdateFeed::PrivateKey key = UpdateKey::generate();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>(dir / "settings.json");
    std::vector<std::pair<std::string, std::string>> posted;
    Instant clock{2'000'000'000};
    Updater::Services services;

    UpdateRig() {
        services.settings = settings;
        services.currentVersion = "1.2";
        services.feedURL = server.url(QStringLiteral("/updates.json")).toStdString();
        services.publicKey = UpdateKey::publicKey(key);
        services.post = [this](const std::string& title, const std::string& body) { posted.emplace_back(title, body); };
        services.now = [this] { return clock; };
        services.retryDelay = std::chrono::milliseconds(30);
    }

    // A feed for `version` signed at `signedAt` with the test's key (or `by` another).
    nlohmann::json app(const std::string& version) const {
        return {{"version", version},
                {"url", "https://releases.example/tarrow-" + version + "-linux-x86_64.tar.gz"},
                {"sha256", std::string(64, 'a')},
                {"size", 1234},
                {"notes", "**New:** faster scans."},
                {"page", "https://releases.example/" + version + "/"}};
    }
    QByteArray signedFeed(const nlohmann::json& app, Instant signedAt,
                          const UpdateFeed::PrivateKey* by = nullptr) const {
        const nlohmann::json unsignedFeed = {{"app", app}, {"signedAt", signedAt.iso8601()}};
        return QByteArray::fromStdString(UpdateFeed::sign(unsignedFeed, by ? *by : key).dump());
    }
    QByteArray feed(const std::string& version, Instant signedAt = Instant{1'900'000'000}) const {
        return signedFeed(app(version), signedAt);
    }
    void serve(QList<LocalHttpServer::Response> responses) { server.serve("/updates.json", std::move(responses)); }

    std::unique_ptr<Updater> make() { return std::make_unique<Updater>(services); }

    // An install folder of `version` at `folder`: the app (a stand-in that records its version
    // in `record` when started), the hook, the plug-in, the version file and a manifest signed
    // with the test's key (or `by` another).
    void makeInstallFolder(const std::string& folder, const std::string& version, const std::string& record,
                           const UpdateFeed::PrivateKey* by = nullptr) const {
        Files::makeDirectories(folder + "/bin");
        Files::makeDirectories(folder + "/libexec/tarrow");
        Files::makeDirectories(folder + "/share/tarrow/connector");
        // It records its version, and why the swap failed when it was started after one that did.
        Files::writeAtomically(folder + "/bin/tarrow",
                               "#!/bin/sh\necho " + version + "${" + FolderSwap::failureVariable + ":+ $" +
                                   FolderSwap::failureVariable + "} >> '" + record + "'\n",
                               0755);
        Files::writeAtomically(folder + "/libexec/tarrow/tarrow-hook", "hook " + version + "\n", 0755);
        Files::writeAtomically(folder + "/share/tarrow/connector/plugin.json", "{}\n", 0644);
        Files::writeAtomically(folder + "/share/tarrow/version", version + "\n", 0644);
        ::symlink("../share/tarrow/version", (folder + "/bin/version").c_str());
        signManifest(folder, version, by);
    }
    void signManifest(const std::string& folder, const std::string& version,
                      const UpdateFeed::PrivateKey* by = nullptr) const {
        const auto entries = InstallManifest::scan(folder);
        const nlohmann::json manifest =
            InstallManifest::sign(InstallManifest::describe(version, *entries), by ? *by : key);
        Files::writeAtomically(folder + "/" + std::string(InstallManifest::fileName), manifest.dump(2), 0644);
    }

    // Runs a check and waits for its end.
    // The updater's look at its install folder, which runs off the GUI thread, waited for.
    static void checkInstallAndWait(Updater& updater) {
        updater.checkInstall();
        OffGuiThread::settle();
    }

    static bool checkAndWait(Updater& updater, bool userInitiated) {
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.check(userInitiated);
        return finished.count() > 0 || finished.wait(10'000);
    }
};
