/*
 * Checks the signed feed for a newer release and keeps the state the screens show, saving the
 * settings behind it. A check runs from `check` through `fetch`, `get` and `fetched` to `accept`,
 * or leaves that path for `fail`; both ends record the time, set the state and then emit
 * `checkFinished`. Between them the state stays `checking`, which keeps a second check out.
 * `start` sets off the automatic checks, while `get` also serves the release download, with longer
 * time limits.
 */
#include "Model/Updater.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstring>

namespace {

// Instants are kept in the settings as seconds since 1970.
std::optional<Instant> storedInstant(const Settings& settings, std::string_view key) {
    if (auto seconds = settings.number(key)) return Instant{*seconds};
    return std::nullopt;
}

} // namespace

Updater::Updater(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), network_(new QNetworkAccessManager(this)) {
    // With nothing stored yet, automatic checks are on.
    autoCheck_ = services_.settings->boolean(autoCheckKey).value_or(true);
    // Written back as read, as every assignment of the last check is.
    setLastCheck(storedInstant(*services_.settings, lastCheckKey));
}

Updater::~Updater() = default;

// States compare by kind, release and message together, so setting an equal one emits nothing,
// while a new message under the same kind does.
void Updater::setState(State state) {
    if (state_ == state) return;
    state_ = std::move(state);
    emit stateChanged();
}

void Updater::setLastCheck(std::optional<Instant> when) {
    const bool changed = lastCheck_ != when;
    lastCheck_ = when;
    // None removes the key rather than storing a zero, so the next run reads it as never checked
    // and the start-up check is due.
    if (when) services_.settings->set(lastCheckKey, when->seconds);
    else services_.settings->remove(lastCheckKey);
    if (changed) emit lastCheckChanged();
}

void Updater::setAutoCheck(bool on) {
    const bool changed = autoCheck_ != on;
    autoCheck_ = on;
    services_.settings->set(autoCheckKey, on);
    if (changed) emit autoCheckChanged();
}

void Updater::setShowSheet(bool show) {
    if (showSheet_ == show) return;
    showSheet_ = show;
    emit showSheetChanged();
}

void Updater::setInstallingVersion(std::optional<std::string> version) {
    if (installingVersion_ == version) return;
    installingVersion_ = std::move(version);
    emit installingVersionChanged();
}

std::optional<UpdateFeed::Release> Updater::available() const {
    if (state_.kind == State::Kind::available || state_.kind == State::Kind::downloading) return state_.release;
    return std::nullopt;
}

std::string Updater::currentVersion() const {
    return services_.currentVersion.empty() ? std::string("0.0.0") : services_.currentVersion;
}

bool Updater::checksForUpdates(const Services& services) {
    return !services.feedURL.empty() && !services.publicKey.empty();
}

// The age must exceed 72,000 seconds: a last check exactly 20 hours old doesn't start one, one of
// 72,001 seconds does. With no last check, one is due whenever automatic checks are on.
bool Updater::checksAtStart(bool autoCheck, std::optional<Instant> lastCheck, Instant now) {
    return autoCheck && (!lastCheck || now - *lastCheck > startUpAge);
}

void Updater::start() {
    // Both reports come before the test for a feed, so a build that makes no checks still tells of
    // a failed swap or a leftover folder.
    if (!services_.swapFailure.empty()) {
        setState(State::failure(Refusal::swapFailed(services_.swapFailure)));
        setShowSheet(true);
    }
    if (!services_.installFolder.empty()) {
        if (const std::optional<FolderSwap::Leftover> left = FolderSwap::tidy(services_.installFolder)) {
            const std::string sentence = Refusal::leftBehind(left->folder, std::strerror(left->error));
            std::fprintf(stderr, "Tarrow: %s\n", sentence.c_str());
            // In the update rows and sheet too, unless they tell of a failed swap.
            if (state_.kind == State::Kind::idle) setState(State::failure(sentence));
        }
    }
    if (!checksForUpdates()) return;
    QTimer::singleShot(services_.startDelay, this, [this] {
        // Judged when the delay ends, not when it begins: automatic checks switched off in the
        // meantime, or a check the user has run, count here.
        if (checksAtStart(autoCheck_, lastCheck_, now())) check(false);
    });
    // The daily check does not look at the last check's age.
    daily_ = new QTimer(this);
    daily_->setInterval(services_.dailyInterval);
    // The timer runs on while automatic checks are off and reads the choice at each tick, so
    // switching them needs no change to the timer.
    connect(daily_, &QTimer::timeout, this, [this] {
        if (autoCheck_) check(false);
    });
    daily_->start();
}

void Updater::check(bool userInitiated) {
    if (state_.busy() || !checksForUpdates()) return;
    setState(State::of(State::Kind::checking));
    fetch(userInitiated, false);
}

// Starts a GET with two limits: the stall timer, restarted by each arrival, and the deadline,
// which never moves. With a stall of 20 s and a deadline of 60 s, bytes at 15 s put the stall off
// to 35 s, but the request ends at 60 s whatever arrives.
QNetworkReply* Updater::get(const std::string& url, std::chrono::milliseconds stall, std::chrono::milliseconds deadline,
                            std::shared_ptr<bool>& timedOut) {
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    // Always from the server: a cached feed could hide a release, or bring back an old one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    if (!services_.testCertificateAuthority.empty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(services_.testCertificateAuthority)));
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = network_->get(request);
    timedOut = std::make_shared<bool>(false);
    // A child of the reply, so it goes when the reply does.
    auto* stalled = new QTimer(reply);
    stalled->setSingleShot(true);
    stalled->setInterval(stall);
    // The flag is set before the abort, because aborting emits `finished` and the caller's handler
    // reads the flag there to tell a time-out from other errors.
    auto expire = [reply, flag = timedOut] {
        *flag = true;
        reply->abort();
    };
    connect(stalled, &QTimer::timeout, reply, expire);
    // Progress is bytes arriving, the headers included.
    connect(reply, &QNetworkReply::metaDataChanged, stalled, qOverload<>(&QTimer::start));
    connect(reply, &QNetworkReply::readyRead, stalled, qOverload<>(&QTimer::start));
    stalled->start();
    QTimer::singleShot(deadline, reply, expire);
    return reply;
}

void Updater::fetch(bool userInitiated, bool retried) {
    std::shared_ptr<bool> timedOut;
    QNetworkReply* reply = get(services_.feedURL, services_.transferTimeout, services_.feedDeadline, timedOut);
    // A body past any feed's size is cut off rather than held in memory.
    auto* body = new QByteArray;
    connect(reply, &QNetworkReply::readyRead, this, [reply, body] {
        body->append(reply->readAll());
        if (body->size() > maximumFeedBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, timedOut, userInitiated, retried] {
        reply->deleteLater();
        // Takes over the buffer, so each way out of this handler frees it.
        std::unique_ptr<QByteArray> owned(body);
        if (*timedOut) {
            fail(NetworkError(QNetworkReply::TimeoutError, std::string(tooSlow)), userInitiated);
            return;
        }
        // Picks up what came after the last `readyRead`. The limit is inclusive: a body of exactly
        // 1,048,576 bytes is still accepted, one byte more is reported as unreadable.
        if (owned->size() <= maximumFeedBytes) owned->append(reply->readAll());
        if (owned->size() > maximumFeedBytes) {
            fail(UpdateFeed::Failure(UpdateFeed::Failure::Kind::unreadable), userInitiated);
            return;
        }
        fetched(*reply, *owned, userInitiated, retried);
    });
}

void Updater::fetched(const QNetworkReply& reply, const QByteArray& body, bool userInitiated, bool retried) {
    // Not followed from HTTPS to plain HTTP; the same server would send it there again.
    if (reply.error() == QNetworkReply::InsecureRedirectError) {
        fail(Problem(std::string(insecureFeed)), userInitiated);
        return;
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No answer from a server: no retry.
        fail(NetworkError(reply.error(), reply.errorString().toStdString()), userInitiated);
        return;
    }
    // An answer other than 200 is asked for once more after the delay; `retried` stops a third
    // request. The state remains `checking` through the wait.
    if (status.toInt() != 200) {
        if (retried) {
            fail(UpdateFeed::Failure(UpdateFeed::Failure::Kind::unreadable), userInitiated);
            return;
        }
        QTimer::singleShot(services_.retryDelay, this, [this, userInitiated] { fetch(userInitiated, true); });
        return;
    }
    accept(body.toStdString(), userInitiated);
}

void Updater::accept(const std::string& body, bool userInitiated) {
    UpdateFeed::Release release;
    try {
        // The signing time of the last accepted feed goes into the verification; none when no feed
        // has been accepted yet.
        release = UpdateFeed::verify(body, services_.publicKey, storedInstant(*services_.settings, feedSignedAtKey));
    } catch (const UpdateFeed::Failure& failure) {
        fail(failure, userInitiated);
        return;
    }
    // Before the comparison: an older feed is never accepted afterwards, whatever it offers.
    services_.settings->set(feedSignedAtKey, release.signedAt.seconds);
    lastCheckFailed_ = false;
    setLastCheck(now());
    if (UpdateFeed::isNewer(release.version, currentVersion())) {
        // Copied because the release is moved into the state, and the notification needs it
        // afterwards.
        const UpdateFeed::Release offered = release;
        setState(State::offering(State::Kind::available, std::move(release)));
        // A version shown in the sheet isn't recorded as announced, so a later automatic check can
        // still post it.
        if (userInitiated) setShowSheet(true);
        else notifyOnce(offered);
    } else {
        setState(State::of(State::Kind::upToDate));
    }
    emit checkFinished();
}

// A failed check counts as a check: its time is stored, so a start within 20 hours doesn't try
// again. Only a user's check shows the error; an automatic one ends idle. `lastCheckFailed_` is
// set first, so listeners to the signals below already see it.
void Updater::fail(const std::exception& error, bool userInitiated) {
    lastCheckFailed_ = true;
    setLastCheck(now());
    setState(userInitiated ? State::failure(describe(error)) : State::of(State::Kind::idle));
    emit checkFinished();
}

// Problems and feed failures carry full sentences and are returned as they are; other errors get
// the prefix.
std::string Updater::describe(const std::exception& error) {
    if (auto* problem = dynamic_cast<const Problem*>(&error)) return problem->what();
    if (auto* failure = dynamic_cast<const UpdateFeed::Failure*>(&error)) return failure->what();
    if (auto* network = dynamic_cast<const NetworkError*>(&error)) {
        if (network->code() == QNetworkReply::ContentNotFoundError ||
            network->code() == QNetworkReply::ContentAccessDenied)
            return "No releases are published yet.";
    }
    return std::string("Couldn\u2019t check for updates: ") + error.what();
}

void Updater::notifyOnce(const UpdateFeed::Release& release) {
    if (services_.settings->text(notifiedKey) == release.version) return;
    if (!services_.post) return;
    // Recorded first: a version is never announced twice, even when showing it fails.
    services_.settings->set(notifiedKey, release.version);
    services_.post("Tarrow? " + release.version + " is available",
                   "Open the app to see what\u2019s new and install it.");
}
