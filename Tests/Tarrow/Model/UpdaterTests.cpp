// The updater against a feed served on 127.0.0.1 and signed with a key made here: the retry
// after a non-200 answer, verification before any field is read, the lowest signing time, the
// version comparison, an answer too large for a feed, a feed sent on to plain HTTP, the stored
// keys, the start-up decision and the one-time announcement.

#include "UpdateRig.h"
#include "TestSupport/TimerWitness.h"

#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Kind = Updater::State::Kind;
// The states are compared whole, so this must match the updater's sentence to the character,
// including the typographic apostrophe U+2019.
const std::string unreadable = "The update information couldn\u2019t be read.";

TEST(Updater, NotFoundTwiceIsUnreadableAfterOneRetryAndAnAutomaticCheckFailsSilently) {
    // Each pass builds its own rig, so the request count, the settings file and the last check
    // start empty both times.
    for (bool userInitiated : {true, false}) {
        UpdateRig rig;
        // Two answers are queued because the retry consumes the second. The rig cuts the retry
        // delay to 30 ms, so the whole exchange fits well within the 10 s that checkAndWait
        // allows.
        rig.serve({{404, "no"}, {404, "no"}});
        auto updater = rig.make();
        ASSERT_TRUE(UpdateRig::checkAndWait(*updater, userInitiated));
        EXPECT_EQ(rig.server.count("/updates.json"), 2) << "one retry";
        // Only a check the user asked for ends in a visible failure; the automatic one falls back
        // to idle as if nothing had happened.
        if (userInitiated) EXPECT_EQ(updater->state(), Updater::State::failure(unreadable));
        else EXPECT_EQ(updater->state(), Updater::State::of(Kind::idle));
        // Exact equality holds because the updater takes the time from services.now, which returns
        // the rig's fixed clock.
        EXPECT_EQ(updater->lastCheck(), rig.clock) << "set in both";
        // The signing time is stored only from a feed that was accepted, so a failed check must
        // leave the key absent.
        EXPECT_FALSE(rig.settings->has(Updater::feedSignedAtKey));
        EXPECT_FALSE(updater->showSheet());
    }
}

TEST(Updater, ServiceUnavailableThenAFeedSucceedsWithTheSecondAnswer) {
    UpdateRig rig;
    // The feed is signed at the rig's default time, 1,900,000,000, which is the value expected in
    // the settings below.
    rig.serve({{503, "busy"}, {200, rig.feed("1.3")}});
    auto updater = rig.make();
    ASSERT_TRUE(UpdateRig::checkAndWait(*updater, true));
    EXPECT_EQ(rig.server.count("/updates.json"), 2);
    ASSERT_TRUE(updater->available());
    EXPECT_EQ(updater->available()->version, "1.3");
    EXPECT_EQ(updater->state().kind, Kind::available);
    EXPECT_TRUE(updater->showSheet()) << "the user asked";
    EXPECT_TRUE(rig.posted.empty()) << "a user-initiated check posts nothing";
    EXPECT_EQ(rig.settings->number(Updater::feedSignedAtKey), 1'900'000'000);
    // Always from the server, never a cached copy.
    bool noCache = false;
    // back() is the retry, the later of the two requests. The whole header line is compared in
    // lower case, so the match ignores case but needs exactly one space after the colon.
    for (const QByteArray& header : rig.server.requests().back().headers)
        noCache |= header.toLower() == "cache-control: no-cache";
    EXPECT_TRUE(noCache);
}

TEST(Updater, RefusedFeedsShowTheFeedsSentenceAndLeaveTheStoredSigningTime) {
    UpdateRig rig;
    // A feed signed with this key is well formed but fails verification, since the updater is
    // given only the public half of the rig's own key.
    const UpdateFeed::PrivateKey other = UpdateKey::generate();
    // The address is changed before signing, so the signature is good and the http scheme is the
    // only reason left to refuse this feed.
    nlohmann::json httpApp = rig.app("1.3");
    httpApp["url"] = "http://releases.example/tarrow.tar.gz";
    // Writes cert.pem and key.pem into the rig's folder and yields null when openssl fails or
    // takes over 30 s, hence the assertion that follows.
    const std::unique_ptr<LocalHttpServer> https = httpsServer(rig.dir.path());
    ASSERT_TRUE(https);
    // Kept because the redirect case overwrites feedURL; it also serves as the target of that
    // redirect.
    const std::string plainFeed = rig.services.feedURL;
    auto sentence = [](UpdateFeed::Failure::Kind kind) { return std::string(UpdateFeed::Failure::description(kind)); };
    using F = UpdateFeed::Failure::Kind;
    struct Case {
        const char* what;
        QByteArray body;
        std::string sentence;
        bool sentOnToHttp; // the feed's HTTPS address sends the client on to it over plain HTTP
    };
    // The stored time is 1,900,000,000. The first feed is signed one second below it and is stale;
    // the other signed feeds carry exactly the stored time, which is acceptable, so each of them
    // is refused for its own fault.
    const std::vector<Case> cases = {
        {"one second before the stored time", rig.signedFeed(rig.app("1.3"), Instant{1'899'999'999}),
         sentence(F::stale), false},
        {"signed by another key", rig.signedFeed(rig.app("1.3"), Instant{1'900'000'000}, &other),
         sentence(F::badSignature), false},
        {"an http download address", rig.signedFeed(httpApp, Instant{1'900'000'000}), sentence(F::notHTTPS), false},
        {"no signature", "{\"app\":{}}", sentence(F::unsignedFeed), false},
        {"not JSON", "<html>", sentence(F::unreadable), false},
        {"a body far larger than any feed", QByteArray(8 * Updater::maximumFeedBytes, ' '), sentence(F::unreadable),
         false},
        {"a good feed sent on from HTTPS to plain HTTP", rig.feed("1.3"), std::string(Updater::insecureFeed), true},
    };
    for (const Case& c : cases) {
        // Set again in each pass and before the updater is made, so no case depends on what an
        // earlier one left behind.
        rig.settings->set(Updater::feedSignedAtKey, 1'900'000'000.0);
        // In the redirect case this is a good feed on the plain server. It would be accepted if
        // fetched directly, so the refusal can only come from the step down from HTTPS.
        rig.serve({{200, c.body}});
        rig.services.feedURL = plainFeed;
        if (c.sentOnToHttp) {
            https->serve("/updates.json",
                         {{302, {}, LocalHttpServer::Response::Pace::whole, QByteArray::fromStdString(plainFeed)}});
            rig.services.feedURL = https->url(QStringLiteral("/updates.json")).toStdString();
            // Without this authority the throwaway certificate would fail the TLS handshake, and
            // the test would see a connection error instead of the refused redirect.
            rig.services.testCertificateAuthority = rig.dir / "cert.pem";
        }
        auto updater = rig.make();
        ASSERT_TRUE(UpdateRig::checkAndWait(*updater, true)) << c.what;
        EXPECT_EQ(updater->state(), Updater::State::failure(c.sentence)) << c.what << ": " << updater->state().message;
        // A refused feed must not move the lowest accepted time. If the stale one were stored,
        // this would read 1,899,999,999.
        EXPECT_EQ(rig.settings->number(Updater::feedSignedAtKey), 1'900'000'000) << c.what;
        EXPECT_EQ(updater->lastCheck(), rig.clock) << c.what;
        if (c.sentOnToHttp) {
            // The 302 is not a 200, yet it must not trigger the retry that a 404 or 503 gets.
            EXPECT_EQ(https->count("/updates.json"), 1) << c.what << ": not asked again";
        }
    }
    // Signed at exactly the stored time: accepted.
    rig.services.feedURL = plainFeed;
    // The bound is inclusive. With a strict comparison, an unchanged feed would be refused the
    // second time it was fetched.
    rig.serve({{200, rig.signedFeed(rig.app("1.3"), Instant{1'900'000'000})}});
    auto updater = rig.make();
    ASSERT_TRUE(UpdateRig::checkAndWait(*updater, true));
    EXPECT_EQ(updater->state().kind, Kind::available);
}

TEST(Updater, VersionTable) {
    struct Case {
        const char* running;
        const char* offered;
        bool newer;
    };
    const std::vector<Case> cases = {
        {"1.2", "1.2.0", true}, // the longer text orders after its prefix
        {"1.2", "1.2", false},  // equal
        {"1.2", "1.1", false},  // older
        {"1.9", "1.10", true},  // runs of digits by value
        {"", "0.0.1", true},    // no version reads as 0.0.0
        {"dev", "1.2", false},  // a development build's letters order after digits
        {"1.2", "dev", true},
    };
    // A new rig for each row keeps the stored signing time of one row from affecting the next.
    for (const Case& c : cases) {
        UpdateRig rig;
        rig.services.currentVersion = c.running;
        rig.serve({{200, rig.feed(c.offered)}});
        auto updater = rig.make();
        ASSERT_TRUE(UpdateRig::checkAndWait(*updater, false));
        // An offer that is equal or older is a normal result, up to date, and not a failure.
        EXPECT_EQ(updater->state().kind, c.newer ? Kind::available : Kind::upToDate)
            << c.offered << " over " << c.running;
        // Stored whatever the comparison says.
        EXPECT_EQ(rig.settings->number(Updater::feedSignedAtKey), 1'900'000'000);
    }
}

TEST(Updater, NoServerIsAConnectionErrorWithoutRetry) {
    UpdateRig rig;
    // Nothing is expected to listen on port 1, so the connection is refused at once and no HTTP
    // answer arrives.
    rig.services.feedURL = "http://127.0.0.1:1/updates.json";
    auto updater = rig.make();
    ASSERT_TRUE(UpdateRig::checkAndWait(*updater, true));
    ASSERT_EQ(updater->state().kind, Kind::failed);
    // rfind with position 0 tests for a prefix. The rest of the message is the network layer's own
    // text, which can differ between systems.
    EXPECT_EQ(updater->state().message.rfind("Couldn\u2019t check for updates: ", 0), 0u) << updater->state().message;
    EXPECT_EQ(rig.server.requests().size(), 0);
}

TEST(Updater, AStalledOrTricklingFeedEndsAtItsTimeLimits) {
    using Pace = LocalHttpServer::Response::Pace;
    for (const Pace pace : {Pace::stall, Pace::trickle}) {
        UpdateRig rig;
        // The stalled answer is ended by this limit, which restarts whenever data arrives. The
        // trickled one sends a byte every 100 ms, so it never reaches 300 ms of silence. Its body
        // is well over 64 bytes, as the sha256 alone has 64 characters, and would need more than
        // 6.4 s, so the 1.5 s deadline cuts it off.
        rig.services.transferTimeout = std::chrono::milliseconds(300);
        rig.services.feedDeadline = std::chrono::milliseconds(1'500);
        // A byte every 100 ms never stalls; only the deadline ends it.
        rig.serve({{200, rig.feed("1.3"), pace}});
        auto updater = rig.make();
        ASSERT_TRUE(UpdateRig::checkAndWait(*updater, true));
        // Both limits end in the same sentence, so the user is not told which one was reached.
        EXPECT_EQ(updater->state(),
                  Updater::State::failure("Couldn\u2019t check for updates: " + std::string(Updater::tooSlow)));
        EXPECT_EQ(rig.server.count("/updates.json"), 1) << "no retry after a time-out";
    }
}

TEST(Updater, ABuildWithoutAFeedMakesNoRequest) {
    UpdateRig rig;
    rig.services.feedURL.clear();
    // Served so that a request made by mistake would be answered and show up in the checks below.
    rig.serve({{200, rig.feed("1.3")}});
    rig.services.startDelay = std::chrono::milliseconds(1);
    auto updater = rig.make();
    EXPECT_FALSE(updater->checksForUpdates());
    updater->start();
    // Called directly because checkAndWait would sit out its full 10 s if no checkFinished came.
    updater->check(true);
    // Gives a start-up check scheduled after 1 ms the time to fire; without the wait an empty
    // request list would prove nothing.
    waitForATimerOf(rig.services.startDelay);
    EXPECT_EQ(updater->state().kind, Kind::idle);
    EXPECT_EQ(updater->lastCheck(), std::nullopt);
    EXPECT_TRUE(rig.server.requests().isEmpty());
}

TEST(Updater, ABusyUpdaterIgnoresACheck) {
    UpdateRig rig;
    auto updater = rig.make();
    for (Kind busy : {Kind::checking, Kind::installing}) {
        // The state is forced from outside, so no real check or installation is running behind it.
        updater->setState(Updater::State::of(busy));
        updater->check(true);
        EXPECT_EQ(updater->state(), Updater::State::of(busy));
    }
    UpdateFeed::Release release;
    release.version = "9";
    // Downloading carries a release, so this state is built with offering() instead of of().
    updater->setState(Updater::State::offering(Kind::downloading, release));
    updater->check(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(updater->state().kind, Kind::downloading);
    // Even a failed check records its time, so an absent one shows that check() returned before
    // starting anything.
    EXPECT_EQ(updater->lastCheck(), std::nullopt);
    EXPECT_EQ(rig.server.requests().size(), 0);
}

TEST(Updater, AvailableHoldsTheReleaseOnlyWhileOfferedOrDownloading) {
    UpdateRig rig;
    auto updater = rig.make();
    UpdateFeed::Release release;
    release.version = "2.0";
    for (Kind kind : {Kind::available, Kind::downloading}) {
        updater->setState(Updater::State::offering(kind, release));
        EXPECT_EQ(updater->available(), release);
    }
    // Leaving the offer for any of these kinds drops the release, including checking, so a new
    // check does not keep showing the old offer.
    for (Kind kind : {Kind::checking, Kind::idle, Kind::upToDate, Kind::installing}) {
        updater->setState(Updater::State::of(kind));
        EXPECT_EQ(updater->available(), std::nullopt);
    }
    updater->setState(Updater::State::failure("no"));
    EXPECT_EQ(updater->available(), std::nullopt);
}

TEST(Updater, StoredKeysAreReadOnceAndWrittenOnEveryAssignment) {
    UpdateRig rig;
    {
        // This updater is gone by the end of the block; the next one shares only the settings with
        // it, so whatever it reads must have been stored.
        auto fresh = rig.make();
        EXPECT_TRUE(fresh->autoCheck()) << "absent reads as on";
        EXPECT_EQ(fresh->lastCheck(), std::nullopt);
        EXPECT_FALSE(rig.settings->has(Updater::autoCheckKey)) << "not written back";
        fresh->setAutoCheck(true);
        EXPECT_EQ(rig.settings->boolean(Updater::autoCheckKey), true) << "written also when unchanged";
        fresh->setAutoCheck(false);
        // The half second is exact in binary, so the value can be compared for equality after its
        // trip through the settings.
        fresh->setLastCheck(Instant{1'234'567'890.5});
    }
    auto again = rig.make();
    EXPECT_FALSE(again->autoCheck());
    EXPECT_EQ(again->lastCheck(), Instant{1'234'567'890.5});
    again->setLastCheck(std::nullopt);
    EXPECT_FALSE(rig.settings->has(Updater::lastCheckKey));

    // Mistyped values read as absent.
    rig.settings->set(Updater::autoCheckKey, "no");
    // Both keys now hold text where a boolean and a number belong.
    rig.settings->set(Updater::lastCheckKey, "yesterday");
    auto mistyped = rig.make();
    EXPECT_TRUE(mistyped->autoCheck());
    EXPECT_EQ(mistyped->lastCheck(), std::nullopt);
    EXPECT_FALSE(rig.settings->has(Updater::lastCheckKey)) << "the read value is written back: none removes it";
    EXPECT_EQ(mistyped->currentVersion(), "1.2");
    rig.services.currentVersion.clear();
    // The same reading of an empty version lets 0.0.1 count as newer in VersionTable.
    EXPECT_EQ(rig.make()->currentVersion(), "0.0.0");
}

TEST(Updater, StartUpDecisionTable) {
    const Instant now{2'000'000'000};
    struct Case {
        const char* what;
        bool autoCheck;
        std::optional<Instant> lastCheck;
        bool checks;
    };
    // The limit is 72,000 s, or 20 hours, and must be exceeded: 19 hours is 68,400 s and too
    // recent, 72,000 does not check, 72,001 does. A last check in the future has a negative age,
    // -3,600 s here, and so never exceeds it. Switching automatic checks off wins even when there
    // was no last check.
    const std::vector<Case> cases = {
        {"no last check", true, std::nullopt, true},           {"19 hours ago", true, now - 19 * 3600.0, false},
        {"exactly 72,000 s ago", true, now - 72'000.0, false}, {"72,001 s ago", true, now - 72'001.0, true},
        {"in the future", true, now + 3600.0, false},          {"automatic checks off", false, std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Updater::checksAtStart(c.autoCheck, c.lastCheck, now), c.checks) << c.what;
}

TEST(Updater, StartChecksAfterItsWaitAndThenOnTheDailyTimer) {
    UpdateRig rig;
    rig.services.startDelay = std::chrono::milliseconds(20);
    rig.services.dailyInterval = std::chrono::milliseconds(300);
    rig.serve({{200, rig.feed("1.2")}});
    auto updater = rig.make();
    // Created before start() so that the first signal cannot be missed; each later wait() then
    // needs a further signal.
    QSignalSpy finished(updater.get(), &Updater::checkFinished);
    updater->start();
    ASSERT_TRUE(finished.wait(5'000));
    EXPECT_EQ(updater->state().kind, Kind::upToDate);
    // The daily firing does not look at the last check's age.
    ASSERT_TRUE(finished.wait(5'000));
    // The rig's clock stands still, so at the second firing the last check is 0 s old. The
    // start-up rule would have skipped it, which shows that the timer does not apply that rule.
    EXPECT_EQ(rig.server.count("/updates.json"), 2);

    // Turned off: the timer fires and checks nothing.
    updater->setAutoCheck(false);
    // The wait has to outlast at least one 300 ms firing, or the unchanged count would say nothing
    // about the switch.
    waitForATimerOf(rig.services.dailyInterval, 2);
    EXPECT_EQ(rig.server.count("/updates.json"), 2);
}

TEST(Updater, AnAutomaticCheckAnnouncesEachNewVersionOnce) {
    UpdateRig rig;
    rig.serve({{200, rig.feed("1.3")}});
    auto updater = rig.make();
    ASSERT_TRUE(UpdateRig::checkAndWait(*updater, false));
    EXPECT_FALSE(updater->showSheet()) << "an automatic check never raises the sheet";
    ASSERT_EQ(rig.posted.size(), 1u);
    EXPECT_EQ(rig.posted[0].first, "Tarrow? 1.3 is available");
    EXPECT_EQ(rig.posted[0].second, "Open the app to see what\u2019s new and install it.");
    // The announced version is remembered in the settings, and this is what keeps the next
    // automatic check quiet.
    EXPECT_EQ(rig.settings->text(Updater::notifiedKey), "1.3");

    ASSERT_TRUE(UpdateRig::checkAndWait(*updater, false));
    EXPECT_EQ(rig.posted.size(), 1u) << "the same version again";
    ASSERT_TRUE(UpdateRig::checkAndWait(*updater, true));
    EXPECT_EQ(rig.posted.size(), 1u) << "the user asked: the sheet, not a notification";
    EXPECT_TRUE(updater->showSheet());

    // Signed 100 s after the previous feed, so it passes the stored signing time as a newer
    // release would.
    rig.serve({{200, rig.feed("1.4", Instant{1'900'000'100})}});
    ASSERT_TRUE(UpdateRig::checkAndWait(*updater, false));
    ASSERT_EQ(rig.posted.size(), 2u);
    EXPECT_EQ(rig.posted[1].first, "Tarrow? 1.4 is available");

    // Without a notifier nothing is announced, and nothing recorded.
    UpdateRig bare;
    // The rig's constructor installs a recording notifier, so it has to be removed before make().
    bare.services.post = nullptr;
    bare.serve({{200, bare.feed("1.3")}});
    auto quiet = bare.make();
    ASSERT_TRUE(UpdateRig::checkAndWait(*quiet, false));
    // Recording 1.3 here would mark it as announced although nobody was told.
    EXPECT_FALSE(bare.settings->has(Updater::notifiedKey));
}

TEST(Updater, DescribeNamesEachKindOfError) {
    // A Problem already carries a complete sentence, so it passes through without the prefix that
    // other errors get.
    EXPECT_EQ(Updater::describe(Updater::Problem("Refused.")), "Refused.");
    EXPECT_EQ(Updater::describe(UpdateFeed::Failure(UpdateFeed::Failure::Kind::stale)),
              UpdateFeed::Failure::description(UpdateFeed::Failure::Kind::stale));
    // This one network error has a sentence of its own, and its detail text, "gone", is dropped.
    EXPECT_EQ(Updater::describe(Updater::NetworkError(QNetworkReply::ContentNotFoundError, "gone")),
              "No releases are published yet.");
    EXPECT_EQ(Updater::describe(Updater::NetworkError(QNetworkReply::ConnectionRefusedError, "Connection refused")),
              "Couldn\u2019t check for updates: Connection refused");
    // Any other exception gets the same prefix as a network error, followed by its what() text.
    EXPECT_EQ(Updater::describe(std::runtime_error("Disk full")), "Couldn\u2019t check for updates: Disk full");
}

} // namespace
