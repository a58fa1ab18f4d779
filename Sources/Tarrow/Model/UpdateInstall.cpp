// Installing a release: the download, its size and digest against the signed feed, the
// unpacking beside the install folder, the new folder's manifest and signer against the
// running copy's, the folder's write access, and the relaunch script that swaps the folders
// once the app has quit.

#include "Model/Updater.h"

#include "Platform/Files.h"
#include "Update/InstallManifest.h"
#include "Update/ReleaseArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// Staging sits beside the install folder, so the swap is a rename on one filesystem.
std::string makeStaging(const std::string& installFolder) {
    std::string pattern = Files::join(Files::parent(installFolder), ".tarrow-update-XXXXXX");
    if (!::mkdtemp(pattern.data())) {
        const int error = errno;
        if (error == EACCES || error == EROFS || error == EPERM)
            throw Updater::Problem(std::string(Updater::Refusal::folder));
        throw UserError(std::strerror(error));
    }
    return pattern;
}

} // namespace

// The new folder was unpacked into <staging>/unpacked/; once it has moved out, both are empty and
// go too (rmdir takes nothing that still holds something).
const char* const Updater::swapScript =
    "pid=$1 dest=$2 new=$3\n"
    "while kill -0 \"$pid\" 2>/dev/null; do sleep 0.2; done\n"
    "rm -rf -- \"$dest.old\"\n"
    "if mv -- \"$dest\" \"$dest.old\"; then\n"
    "  if mv -- \"$new\" \"$dest\"; then\n"
    "    rm -rf -- \"$dest.old\"\n"
    "    rmdir -- \"${new%/*}\" \"${new%/*/*}\" 2>/dev/null\n"
    "  else\n"
    "    mv -- \"$dest.old\" \"$dest\"\n"
    "  fi\n"
    "fi\n"
    "exec \"$dest/bin/tarrow\"\n";

bool Updater::canInstall() const {
    if (services_.installFolder.empty()) return false;
    std::optional<std::string> text =
        Files::read(Files::join(services_.installFolder, InstallManifest::fileName), InstallManifest::maximumBytes);
    if (!text) return false;
    std::optional<InstallManifest::Manifest> manifest = InstallManifest::read(*text);
    return manifest && InstallManifest::keyId(manifest->publicKey) == InstallManifest::keyId(services_.publicKey);
}

std::optional<std::string> Updater::teamID(const std::string& folder, const std::optional<std::string>& builtInKey) {
    std::optional<std::string> signer = InstallManifest::signer(folder);
    if (signer && builtInKey && *signer != InstallManifest::keyId(*builtInKey)) return std::nullopt;
    return signer;
}

void Updater::replaceAfterQuit(int64_t pid, const std::string& app, const std::string& dest) {
    const QStringList arguments = {QStringLiteral("-c"), QString::fromUtf8(swapScript), QStringLiteral("sh"),
                                   QString::number(pid), QString::fromStdString(dest),  QString::fromStdString(app)};
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), arguments))
        throw UserError("The relaunch script couldn\u2019t be started.");
}

void Updater::install(const UpdateFeed::Release& release) {
    setState(State::offering(State::Kind::downloading, release));
    std::string staging;
    try {
        if (services_.installFolder.empty()) throw Problem(std::string(Refusal::unsignedCopy));
        staging = makeStaging(services_.installFolder);
    } catch (const std::exception& error) {
        failInstall(error, staging);
        return;
    }
    const std::string archive = Files::join(staging, "release.tar.gz");
    auto file = std::make_shared<QFile>(QString::fromStdString(archive));
    if (!file->open(QIODevice::WriteOnly)) {
        failInstall(UserError(file->errorString().toStdString()), staging);
        return;
    }
    QNetworkReply* reply = network_->get(QNetworkRequest(QUrl(QString::fromStdString(release.url))));
    auto tooLong = std::make_shared<bool>(false);
    // Streamed to disk; a download that runs past the signed size is cut off.
    connect(reply, &QNetworkReply::readyRead, this, [reply, file, tooLong, limit = release.size] {
        file->write(reply->readAll());
        if (limit >= 0 && file->size() > limit) {
            *tooLong = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, tooLong, release, staging, archive] {
        reply->deleteLater();
        if (!*tooLong) file->write(reply->readAll());
        file->close();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (*tooLong) {
            failInstall(Problem(std::string(Refusal::mismatch)), staging);
        } else if (!status.isValid()) {
            failInstall(NetworkError(reply->error(), reply->errorString().toStdString()), staging);
        } else if (status.toInt() < 200 || status.toInt() > 299) {
            failInstall(UserError("The server answered " + status.toString().toStdString() + "."), staging);
        } else {
            installDownloaded(release, staging, archive);
        }
    });
}

void Updater::installDownloaded(const UpdateFeed::Release& release, const std::string& staging,
                                const std::string& archive) {
    std::string app;
    try {
        const std::optional<Files::Info> info = Files::linkInfo(archive);
        if (!info) throw UserError(std::strerror(errno));
        if (info->size != release.size) throw Problem(std::string(Refusal::mismatch));
        if (UpdateFeed::sha256(archive) != release.sha256) throw Problem(std::string(Refusal::mismatch));
        const std::string unpacked = Files::join(staging, "unpacked");
        if (!Files::makeDirectories(unpacked, 0700)) throw UserError(std::strerror(errno));
        try {
            app = ReleaseArchive::unpack(archive, unpacked, services_.maximumUnpackedBytes);
        } catch (const ReleaseArchive::Refused&) {
            throw Problem(std::string(Refusal::unpacking));
        }
        Files::removeAll(archive);
        const std::optional<std::string> newSigner = teamID(app);
        if (!newSigner) throw Problem(std::string(Refusal::signature));
        const std::optional<std::string> running = teamID(services_.installFolder, services_.publicKey);
        if (!running) throw Problem(std::string(Refusal::unsignedCopy));
        if (*newSigner != *running) throw Problem(std::string(Refusal::signer));
        auto writable = services_.writable ? services_.writable : [](const std::string& folder) {
            return ::access(folder.c_str(), W_OK) == 0;
        };
        if (!writable(Files::parent(services_.installFolder))) throw Problem(std::string(Refusal::folder));
    } catch (const std::exception& error) {
        failInstall(error, staging);
        return;
    }

    setState(State::of(State::Kind::installing));
    setInstallingVersion(release.version);
    try {
        replaceAfterQuit(services_.processId ? services_.processId() : QCoreApplication::applicationPid(), app,
                         services_.installFolder);
    } catch (const std::exception& error) {
        setState(State::failure(describe(error)));
        return;
    }
    relaunch();
}

void Updater::relaunch() {
    setShowSheet(false);
    if (services_.closeSheets) services_.closeSheets();
    QTimer::singleShot(services_.quitDelay, this, [this] {
        if (services_.quit) services_.quit();
        else QCoreApplication::quit();
        // Still here after the wait: the quit was refused or hangs.
        QTimer::singleShot(services_.exitDelay, this, [this] {
            if (services_.exitNow) services_.exitNow();
            else std::_Exit(0);
        });
    });
}

void Updater::failInstall(const std::exception& error, const std::string& staging) {
    // Nothing of a refused release is kept beside the install folder.
    if (!staging.empty()) Files::removeAll(staging);
    setState(State::failure(describe(error)));
}
