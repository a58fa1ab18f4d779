#pragma once
// The app's self-update: where the update machinery stands (idle, checking, an offer, a
// download, an installation, a failure), the user's choice to check automatically, the time of
// the last check, and whether the update sheet is wanted. It checks 10 s after launch when the
// last check is older than 20 hours, then once a day, fetches the signed feed, and announces a
// newly found version once. Main thread only; the network waits are the only pauses. The look
// at the install folder (`checkInstall`) and the check and unpacking of a downloaded release run
// on other threads and hand their results back.

#include "Model/Settings.h"
#include "Support/Instant.h"
#include "Support/UserError.h"
#include "Update/FolderSwap.h"
#include "Update/UpdateFeed.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class Updater : public QObject {
    Q_OBJECT

public:
    struct State {
        enum class Kind { available, downloading, failed, idle, checking, upToDate, installing };
        Kind kind = Kind::idle;
        std::optional<UpdateFeed::Release> release; // available, downloading
        std::string message;                        // failed: the sentence shown

        static State of(Kind kind) { return {kind, std::nullopt, {}}; }
        static State offering(Kind kind, UpdateFeed::Release release) { return {kind, std::move(release), {}}; }
        static State failure(std::string message) { return {Kind::failed, std::nullopt, std::move(message)}; }
        // A check asked for now does nothing.
        bool busy() const { return kind == Kind::checking || kind == Kind::downloading || kind == Kind::installing; }
        bool operator==(const State&) const = default;
    };

    // A refusal of an installation; its text is shown as it is.
    class Problem : public UserError {
    public:
        using UserError::UserError;
    };

    // A network failure: Qt's code and its description.
    class NetworkError : public UserError {
    public:
        NetworkError(int code, const std::string& description) : UserError(description), code_(code) {}
        int code() const { return code_; }

    private:
        int code_;
    };

    struct Services {
        std::shared_ptr<Settings> settings;
        // The running version; empty reads as "0.0.0".
        std::string currentVersion;
        // Empty in a build made without a feed: it doesn't check for updates.
        std::string feedURL{UpdateFeed::feedURL};
        std::string publicKey{UpdateFeed::publicKey};
        // A certificate authority (PEM file) trusted beside the system's; set by tests only.
        std::string testCertificateAuthority;
        // The desktop's notifications; none: versions are not announced (and not recorded).
        std::function<void(const std::string& title, const std::string& body)> post;
        std::function<Instant()> now = Instant::now;
        // The running copy's install folder (holding bin/tarrow and MANIFEST.json); empty when
        // it runs from anywhere else, and then it never replaces itself.
        std::string installFolder;
        // Whether a folder can be written to.
        std::function<bool(const std::string& folder)> writable;
        // Why the swap of the last installation failed, as the swap program passed it on when
        // it started this copy again (the old one); empty when it didn't.
        std::string swapFailure;
        // The program that swaps the folders once the app has gone (tarrow-swap of the
        // running folder).
        std::string swapProgram;
        // The process the swap program waits for: this one.
        std::function<int64_t()> processId;
        // Takes down the sheets still open, then quits normally; and ends the process at once
        // when quitting did not.
        std::function<void()> closeSheets;
        std::function<void()> quit;
        std::function<void()> exitNow;
        int64_t maximumUnpackedBytes = int64_t(2) << 30;
        std::chrono::milliseconds quitDelay{600};
        std::chrono::milliseconds exitDelay{3'000};
        std::chrono::milliseconds startDelay{10'000};
        std::chrono::milliseconds retryDelay{3'000};
        std::chrono::milliseconds dailyInterval{86'400'000};
        // A request ends when nothing arrives for its stall time, and in any case at its
        // deadline (a server that trickles a byte now and then never stalls).
        std::chrono::milliseconds transferTimeout{20'000};
        std::chrono::milliseconds feedDeadline{60'000};
        std::chrono::milliseconds downloadStallTimeout{30'000};
        std::chrono::milliseconds downloadDeadline{30 * 60'000};
    };

    // Preferences keys.
    static constexpr std::string_view autoCheckKey = "updatesAutoCheck";
    static constexpr std::string_view lastCheckKey = "updatesLastCheck";
    static constexpr std::string_view feedSignedAtKey = "updatesFeedSignedAt";
    static constexpr std::string_view notifiedKey = "updatesNotified";
    // The start-up check waits for a last check older than this (20 hours).
    static constexpr double startUpAge = 72'000;
    // No feed is this large; a longer answer is not read to its end.
    static constexpr qint64 maximumFeedBytes = 1 << 20;

    explicit Updater(Services services, QObject* parent = nullptr);
    ~Updater() override;

    const State& state() const { return state_; }
    void setState(State state);
    std::optional<Instant> lastCheck() const { return lastCheck_; }
    // Whether the last check of this run failed (an automatic one ends idle all the same).
    bool lastCheckFailed() const { return lastCheckFailed_; }
    void setLastCheck(std::optional<Instant> when);
    bool autoCheck() const { return autoCheck_; }
    void setAutoCheck(bool on);
    bool showSheet() const { return showSheet_; }
    void setShowSheet(bool show);
    const std::optional<std::string>& installingVersion() const { return installingVersion_; }
    void setInstallingVersion(std::optional<std::string> version);

    // The release on offer: while available or downloading.
    std::optional<UpdateFeed::Release> available() const;
    std::string currentVersion() const;
    // Whether this build checks for updates at all: one made without a feed address and key
    // doesn't, and makes no request.
    bool checksForUpdates() const { return checksForUpdates(services_); }
    static bool checksForUpdates(const Services& services);
    // Works out, once a run and off the GUI thread (it hashes the install folder), whether this
    // copy can replace itself: the build checks for updates, it runs from an install folder
    // whose tree matches a manifest signed with the key built in, both that folder and the one
    // holding it can be written to (the swap renames the install folder itself), and the holder
    // can be opened for the lock. `installCheckedChanged` tells when the answer is in.
    void checkInstall();
    bool installChecked() const { return installChecked_; }
    // Why this copy can't replace itself, in the words of `CannotInstall`; none when it can, or
    // while the check has not ended.
    const std::optional<std::string>& cannotInstall() const { return cannotInstall_; }
    bool canInstall() const { return installChecked_ && !cannotInstall_; }
    // What `checkInstall` works out, on the calling thread, for an updater with these services.
    static std::optional<std::string> installProblem(const Services& services);
    Instant now() const { return services_.now(); }

    // Tells of a swap that failed (the sheet comes up with the reason), tidies what an
    // interrupted update left beside the install folder, then the check 10 s from now when it
    // is due, and the daily timer. Once per run.
    void start();
    // Whether the start-up check runs.
    static bool checksAtStart(bool autoCheck, std::optional<Instant> lastCheck, Instant now);
    // Fetches and verifies the feed; the outcome is the new state. Nothing when busy.
    void check(bool userInitiated);
    // The sentence the screens show for an error of a check or an installation.
    static std::string describe(const std::exception& error);

    // Downloads, checks and unpacks `release` beside the install folder, then starts the
    // script that swaps the folders once this process has gone, and quits. Every refusal ends
    // in `failed`; nothing of the install folder changes while the app runs.
    void install(const UpdateFeed::Release& release);
    // The refusals of an installation, as shown.
    struct Refusal {
        static constexpr std::string_view mismatch =
            "The download doesn\u2019t match the signed update information, so it wasn\u2019t installed.";
        static constexpr std::string_view unpacking = "The update couldn\u2019t be unpacked.";
        static constexpr std::string_view signature =
            "The update\u2019s signature isn\u2019t valid, so it wasn\u2019t installed.";
        static constexpr std::string_view unsignedCopy =
            "This copy of the app wasn\u2019t installed from a signed Tarrow? release, so it can\u2019t update itself. "
            "Download the new version from the website.";
        static constexpr std::string_view signer =
            "The update isn\u2019t signed by Quenby, so it wasn\u2019t installed.";
        static constexpr std::string_view folder =
            "The app\u2019s folder can\u2019t be written to. Download the new version from the website instead.";
        static constexpr std::string_view diskFull =
            "There isn\u2019t enough disk space for the update, so it wasn\u2019t installed.";
        static constexpr std::string_view busy = "Another copy of the app is already installing an update.";
        static constexpr std::string_view older =
            "The update isn\u2019t newer than this version, so it wasn\u2019t installed.";
        static constexpr std::string_view insecure =
            "The download was sent on to an address that isn\u2019t secure, so it wasn\u2019t installed.";
        // The running copy's manifest verifies but its folder no longer matches it.
        static std::string changedCopy(const std::string& difference) {
            return "This copy\u2019s folder has changed since it was installed (" + difference +
                   "), so it can\u2019t update itself. Download the new version from the website.";
        }
        // The folder holding the app can't be locked for another reason than a copy holding it.
        static std::string unlockable(const std::string& reason) {
            return "The app\u2019s folder couldn\u2019t be locked for the update: " + reason + ".";
        }
        // A tidy at start couldn't remove what an earlier update left.
        static std::string leftBehind(const std::string& folder, const std::string& reason) {
            return "An earlier update left " + folder +
                   " beside the app\u2019s folder, and it couldn\u2019t be removed (" + reason + ").";
        }
        // The swap program couldn't put the new folder in place; the old one started again.
        static std::string swapFailed(const std::string& reason) {
            return "The update wasn\u2019t installed: the app\u2019s folder couldn\u2019t be replaced (" + reason +
                   "). This version is still the one installed.";
        }
    };
    // Why a copy can't replace itself, told in the update sheet.
    struct CannotInstall {
        static constexpr std::string_view noFeed = "This build doesn\u2019t check for updates.";
        static constexpr std::string_view notSigned = "It wasn\u2019t installed from a signed Tarrow? release.";
        // Its manifest verifies but the tree no longer matches it: the first path that differs.
        static std::string changed(const std::string& difference) {
            return "Its folder has changed since it was installed: " + difference + ".";
        }
        static std::string unwritable(const std::string& folder) {
            return "The folder " + folder + " can\u2019t be written to.";
        }
        static std::string unopenable(const std::string& folder) {
            return "The folder " + folder + " can\u2019t be opened to lock it for the update.";
        }
    };
    // What precedes the system's words for an error of an installation.
    static constexpr std::string_view downloadFailed = "Couldn\u2019t download the update: ";
    static constexpr std::string_view installFailed = "Couldn\u2019t install the update: ";
    // What the screens say where the update rows and command are in a build that doesn't check.
    static constexpr std::string_view noChecks = "This build doesn\u2019t check for updates";
    // A feed sent on from HTTPS to plain HTTP: not followed, and not asked for again.
    static constexpr std::string_view insecureFeed =
        "The update information was sent on to an address that isn\u2019t secure, so it was ignored.";
    // Why a request ended early: nothing arrived for a while, or its deadline passed.
    static constexpr std::string_view tooSlow = "The server took too long to answer.";
    // The key id of the install folder's signer: its manifest verifies, the tree matches it, and
    // (`builtInKey` given) it was signed with that key. None otherwise.
    static std::optional<std::string> teamID(const std::string& folder,
                                             const std::optional<std::string>& builtInKey = std::nullopt);
    // Starts, detached, the swap program (`program`), which waits for `pid` to end, exchanges
    // `dest` and `app` in one step and starts `dest`/bin/tarrow. Throws UserError when it
    // cannot be started.
    static void replaceAfterQuit(const std::string& program, int64_t pid, const std::string& app,
                                 const std::string& dest);

signals:
    void stateChanged();
    void lastCheckChanged();
    void autoCheckChanged();
    void showSheetChanged();
    void installingVersionChanged();
    void installCheckedChanged();
    // A check has ended, with whatever outcome.
    void checkFinished();

private:
    // A request with the stall time-out and deadline given; the flag turns true when either
    // ended it.
    QNetworkReply* get(const std::string& url, std::chrono::milliseconds stall, std::chrono::milliseconds deadline,
                       std::shared_ptr<bool>& timedOut);
    void fetch(bool userInitiated, bool retried);
    void fetched(const QNetworkReply& reply, const QByteArray& body, bool userInitiated, bool retried);
    void accept(const std::string& body, bool userInitiated);
    void fail(const std::exception& error, bool userInitiated);
    void notifyOnce(const UpdateFeed::Release& release);
    // The steps of an installation after its download: the checks of `unpackChecked` off the GUI
    // thread, then `replaceWith` or `failInstall`.
    void installDownloaded(const UpdateFeed::Release& release, const std::string& staging, const std::string& archive);
    // The downloaded archive checked against the signed feed, unpacked in `staging`, and the new
    // folder's manifest, signer and version checked against the running copy's; returns the new
    // folder. Throws Problem for a refusal, another error for anything else.
    static std::string unpackChecked(const Services& services, const std::string& currentVersion,
                                     const UpdateFeed::Release& release, const std::string& staging,
                                     const std::string& archive);
    // Hands the checked folder `app` to the swap program and quits.
    void replaceWith(const UpdateFeed::Release& release, const std::string& staging, const std::string& app);
    // Ends an installation in `failed`: a refusal as it is, any other error after `prefix`.
    void failInstall(const std::exception& error, const std::string& staging, std::string_view prefix = installFailed);
    void takeInstallCheck(std::optional<std::string> problem);
    // The running copy's signer: its folder matches a manifest signed with the key built in. None
    // otherwise, with `difference` naming the first path that changed when that is why.
    static std::optional<std::string> runningSigner(const Services& services, std::string& difference);
    // The folder of the two the swap renames in that can't be written to; none when both can.
    static std::optional<std::string> unwritableFolder(const Services& services);
    void relaunch();

    Services services_;
    State state_;
    std::optional<Instant> lastCheck_;
    bool lastCheckFailed_ = false;
    bool autoCheck_ = true;
    bool showSheet_ = false;
    std::optional<std::string> installingVersion_;
    QNetworkAccessManager* network_;
    QTimer* daily_ = nullptr;
    bool installCheckBegun_ = false;
    bool installChecked_ = false;
    std::optional<std::string> cannotInstall_;
    // Held from the download until the app quits; the swap program, waiting for it, holds it then.
    std::optional<FolderSwap::Lock> lock_;
};
