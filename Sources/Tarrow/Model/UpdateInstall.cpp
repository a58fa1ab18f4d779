// Installing a release: the lock against a second copy, the download, its size and digest
// against the signed feed, the unpacking beside the install folder, the new folder's manifest
// and signer against the running copy's, the folder's write access, and the swap program that
// exchanges the folders once the app has quit.

#include "Model/Updater.h"

#include "Model/OffGuiThread.h"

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

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <variant>

#include <unistd.h>

namespace {

bool diskFull(int error) { return error == ENOSPC || error == EDQUOT; }

// An error writing the update: a full disk says so, anything else names the system's reason.
[[noreturn]] void throwWriteError(int error) {
    if (diskFull(error)) throw Updater::Problem(std::string(Updater::Refusal::diskFull));
    throw UserError(std::strerror(error));
}

// Staging sits beside the install folder, so the swap is an exchange on one filesystem.
std::string makeStaging(const std::string& installFolder) {
    std::string pattern = Files::join(Files::parent(installFolder), std::string(FolderSwap::stagingPrefix) + "XXXXXX");
    if (!::mkdtemp(pattern.data())) {
        const int error = errno;
        if (error == EACCES || error == EROFS || error == EPERM)
            throw Updater::Problem(std::string(Updater::Refusal::folder));
        throwWriteError(error);
    }
    return pattern;
}

// The download's file: every write checked, so a full disk is told as such rather than found
// later as a download that doesn't match.
class DownloadFile {
public:
    explicit DownloadFile(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        if (fd_ < 0) error_ = errno;
    }
    ~DownloadFile() { close(); }
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    void write(const QByteArray& data) {
        for (qsizetype done = 0; done < data.size() && error_ == 0;) {
            const ssize_t count = ::write(fd_, data.constData() + done, static_cast<size_t>(data.size() - done));
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                error_ = count < 0 ? errno : EIO;
            } else {
                done += count;
                size_ += count;
            }
        }
    }
    // The first error, the closing's included; 0 when every byte is on disk.
    int close() {
        if (fd_ >= 0 && ::close(fd_) != 0 && error_ == 0) error_ = errno;
        fd_ = -1;
        return error_;
    }
    int error() const { return error_; }
    int64_t size() const { return size_; }

private:
    int fd_;
    int error_ = 0;
    int64_t size_ = 0;
};

} // namespace

std::optional<std::string> Updater::unwritableFolder(const Services& services) {
    for (const std::string& folder : {Files::parent(services.installFolder), services.installFolder}) {
        const bool writable = services.writable ? services.writable(folder) : ::access(folder.c_str(), W_OK) == 0;
        if (!writable) return folder;
    }
    return std::nullopt;
}

void Updater::checkInstall() {
    if (installCheckBegun_) return;
    installCheckBegun_ = true;
    // The manifest's check hashes every file of the install folder: not on the GUI thread.
    OffGuiThread::run(
        this, [services = services_] { return installProblem(services); },
        [](Updater& updater, std::optional<std::string> problem) { updater.takeInstallCheck(std::move(problem)); });
}

void Updater::takeInstallCheck(std::optional<std::string> problem) {
    cannotInstall_ = std::move(problem);
    installChecked_ = true;
    emit installCheckedChanged();
}

std::optional<std::string> Updater::installProblem(const Services& services) {
    if (!checksForUpdates(services)) return std::string(CannotInstall::noFeed);
    if (services.installFolder.empty()) return std::string(CannotInstall::notSigned);
    std::string difference;
    if (!runningSigner(services, difference))
        return difference.empty() ? std::string(CannotInstall::notSigned) : CannotInstall::changed(difference);
    if (std::optional<std::string> folder = unwritableFolder(services)) return CannotInstall::unwritable(*folder);
    // The lock is taken on the holder, opened for reading: a folder can be written to and not read.
    const std::string holder = Files::parent(services.installFolder);
    const int fd = ::open(holder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return CannotInstall::unopenable(holder);
    ::close(fd);
    return std::nullopt;
}

std::optional<std::string> Updater::runningSigner(const Services& services, std::string& difference) {
    const std::optional<InstallManifest::Manifest> manifest =
        InstallManifest::verified(services.installFolder, &difference);
    if (!manifest || InstallManifest::keyId(manifest->publicKey) != InstallManifest::keyId(services.publicKey))
        return std::nullopt;
    return InstallManifest::keyId(manifest->publicKey);
}

std::optional<std::string> Updater::teamID(const std::string& folder, const std::optional<std::string>& builtInKey) {
    std::optional<std::string> signer = InstallManifest::signer(folder);
    if (signer && builtInKey && *signer != InstallManifest::keyId(*builtInKey)) return std::nullopt;
    return signer;
}

void Updater::replaceAfterQuit(const std::string& program, int64_t pid, const std::string& app,
                               const std::string& dest) {
    const QStringList arguments = {QString::number(pid), QString::fromStdString(dest), QString::fromStdString(app)};
    if (!QProcess::startDetached(QString::fromStdString(program), arguments))
        throw UserError("The program that finishes the update couldn\u2019t be started.");
}

void Updater::install(const UpdateFeed::Release& release) {
    setState(State::offering(State::Kind::downloading, release));
    std::string staging;
    try {
        if (services_.installFolder.empty()) throw Problem(std::string(Refusal::unsignedCopy));
        // One copy at a time from the download to the swap.
        lock_ = FolderSwap::Lock::tryTake(services_.installFolder);
        if (!lock_) {
            const int error = errno;
            if (error == EWOULDBLOCK) throw Problem(std::string(Refusal::busy));
            // Opening the folder holding the app's is what was refused: it may well be writable.
            if (error == EACCES || error == EPERM)
                throw Problem(Refusal::unlockable("the folder that holds it can\u2019t be opened"));
            throw Problem(Refusal::unlockable(std::strerror(error)));
        }
        staging = makeStaging(services_.installFolder);
    } catch (const std::exception& error) {
        failInstall(error, staging);
        return;
    }
    const std::string archive = Files::join(staging, "release.tar.gz");
    auto file = std::make_shared<DownloadFile>(archive);
    if (file->error()) {
        const int error = file->error();
        try {
            throwWriteError(error);
        } catch (const std::exception& failure) {
            failInstall(failure, staging);
        }
        return;
    }
    std::shared_ptr<bool> timedOut;
    QNetworkReply* reply = get(release.url, services_.downloadStallTimeout, services_.downloadDeadline, timedOut);
    auto tooLong = std::make_shared<bool>(false);
    // Streamed to disk; a download that runs past the signed size, or can't be written, is cut off.
    connect(reply, &QNetworkReply::readyRead, this, [reply, file, tooLong, limit = release.size] {
        file->write(reply->readAll());
        if (limit >= 0 && file->size() > limit) *tooLong = true;
        if (*tooLong || file->error()) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, tooLong, timedOut, release, staging, archive] {
        reply->deleteLater();
        if (!*tooLong && !file->error()) file->write(reply->readAll());
        const int writeError = file->close();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        try {
            if (writeError) throwWriteError(writeError);
            if (*tooLong) throw Problem(std::string(Refusal::mismatch));
            if (*timedOut) throw NetworkError(QNetworkReply::TimeoutError, std::string(tooSlow));
            // Not followed from HTTPS to plain HTTP: the answer is the redirect itself.
            if (reply->error() == QNetworkReply::InsecureRedirectError) throw Problem(std::string(Refusal::insecure));
            if (!status.isValid()) throw NetworkError(reply->error(), reply->errorString().toStdString());
            if (status.toInt() < 200 || status.toInt() > 299)
                throw UserError("The server answered " + status.toString().toStdString() + ".");
        } catch (const std::exception& error) {
            failInstall(error, staging, downloadFailed);
            return;
        }
        installDownloaded(release, staging, archive);
    });
}

void Updater::installDownloaded(const UpdateFeed::Release& release, const std::string& staging,
                                const std::string& archive) {
    // The checks hash, unpack and hash again a release's worth of files: off the GUI thread, so
    // the sheet keeps drawing. An error travels back as it was thrown, for failInstall to word.
    using Checked = std::variant<std::string, std::exception_ptr>;
    OffGuiThread::run(
        this,
        [services = services_, current = currentVersion(), release, staging, archive]() -> Checked {
            try {
                return unpackChecked(services, current, release, staging, archive);
            } catch (...) {
                return std::current_exception();
            }
        },
        [release, staging](Updater& updater, Checked checked) {
            if (const auto* failure = std::get_if<std::exception_ptr>(&checked)) {
                try {
                    std::rethrow_exception(*failure);
                } catch (const std::exception& error) {
                    updater.failInstall(error, staging);
                }
                return;
            }
            updater.replaceWith(release, staging, std::get<std::string>(checked));
        });
}

std::string Updater::unpackChecked(const Services& services, const std::string& currentVersion,
                                   const UpdateFeed::Release& release, const std::string& staging,
                                   const std::string& archive) {
    const std::optional<Files::Info> info = Files::linkInfo(archive);
    if (!info) throw UserError(std::strerror(errno));
    if (info->size != release.size) throw Problem(std::string(Refusal::mismatch));
    if (UpdateFeed::sha256(archive) != release.sha256) throw Problem(std::string(Refusal::mismatch));
    const std::string unpacked = Files::join(staging, "unpacked");
    if (!Files::makeDirectories(unpacked, 0700)) throwWriteError(errno);
    std::string app;
    try {
        app = ReleaseArchive::unpack(archive, unpacked, services.maximumUnpackedBytes);
    } catch (const ReleaseArchive::Refused&) {
        throw Problem(std::string(Refusal::unpacking));
    } catch (const ReleaseArchive::WriteFailed& failure) {
        throwWriteError(failure.error());
    }
    Files::removeAll(archive);
    const std::optional<InstallManifest::Manifest> manifest = InstallManifest::verified(app);
    if (!manifest) throw Problem(std::string(Refusal::signature));
    std::string difference;
    const std::optional<std::string> signer = runningSigner(services, difference);
    if (!signer)
        throw Problem(difference.empty() ? std::string(Refusal::unsignedCopy) : Refusal::changedCopy(difference));
    if (InstallManifest::keyId(manifest->publicKey) != *signer) throw Problem(std::string(Refusal::signer));
    // The signed feed names the version; an older signed release under its name is refused,
    // and nothing ever goes back.
    if (manifest->version != release.version) throw Problem(std::string(Refusal::mismatch));
    if (!UpdateFeed::isNewer(manifest->version, currentVersion)) throw Problem(std::string(Refusal::older));
    if (unwritableFolder(services)) throw Problem(std::string(Refusal::folder));
    return app;
}

void Updater::replaceWith(const UpdateFeed::Release& release, const std::string& staging, const std::string& app) {
    setState(State::of(State::Kind::installing));
    setInstallingVersion(release.version);
    try {
        replaceAfterQuit(services_.swapProgram,
                         services_.processId ? services_.processId() : QCoreApplication::applicationPid(), app,
                         services_.installFolder);
    } catch (const std::exception& error) {
        failInstall(error, staging);
        return;
    }
    relaunch();
}

void Updater::relaunch() {
    setShowSheet(false);
    if (services_.closeSheets) services_.closeSheets();
    QTimer::singleShot(services_.quitDelay, this, [this] {
        // The swap program waits for the lock; it holds it from here to the swap.
        lock_.reset();
        if (services_.quit) services_.quit();
        else QCoreApplication::quit();
        // Still here after the wait: the quit was refused or hangs.
        QTimer::singleShot(services_.exitDelay, this, [this] {
            if (services_.exitNow) services_.exitNow();
            else std::_Exit(0);
        });
    });
}

void Updater::failInstall(const std::exception& error, const std::string& staging, std::string_view prefix) {
    // Nothing of a refused release is kept beside the install folder.
    if (!staging.empty()) Files::removeAll(staging);
    lock_.reset();
    if (dynamic_cast<const Problem*>(&error)) setState(State::failure(error.what()));
    else setState(State::failure(std::string(prefix) + error.what()));
}
