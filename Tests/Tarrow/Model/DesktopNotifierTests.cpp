// Desktop notifications against a private session bus: a dbus-daemon of the test's own with a
// small notification service on it, so nothing reaches the desktop the tests run on.

#include "Model/DesktopNotifier.h"

#include "Tarrow/Model/NotificationBus.h"
#include "UsageRig.h"

#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

TEST(DesktopNotifier, WithoutABusOrAServiceThereIsNoNotifier) {
    // Nothing listens at this path, so the connection is never made and there is no notifier to
    // return.
    EXPECT_FALSE(DesktopNotifier::open(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"))));
    // Qt keeps connections by name for the whole process, even a failed one, so the name is given
    // up here.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));

    PrivateBus bus;
    NEEDS_DBUS_DAEMON(bus);
    QDBusConnection client = bus.connect(QStringLiteral("client"));
    // Makes sure the bus itself works, so that the missing notifier below is due to the missing
    // service and not to a failed connection.
    ASSERT_TRUE(client.isConnected());
    // The private bus starts nothing on demand, whatever this machine has installed.
    ASSERT_FALSE(client.interface()->activatableServiceNames().value().contains(
        QStringLiteral("org.freedesktop.Notifications")));
    EXPECT_FALSE(DesktopNotifier::open(client, std::chrono::milliseconds(2000)));
}

TEST(DesktopNotifier, TheModelsAlertsAndNoticesReachTheServiceExactlyOnce) {
    // The capabilities the service reports. `body-markup` is the one that makes `readsMarkup()`
    // true and has the body escaped.
    NotificationBus notifications({QStringLiteral("body"), QStringLiteral("body-markup")});
    NEEDS_DBUS_DAEMON(notifications.bus);
    QDBusConnection client = notifications.bus.connect(QStringLiteral("client"));
    auto notifier = DesktopNotifier::open(client);
    ASSERT_TRUE(notifier);
    EXPECT_TRUE(notifier->readsMarkup());

    UsageRig u;
    u.notifier = [&](const std::string& title, const std::string& body) { notifier->post(title, body); };
    u.make();
    u.state = ConnectorState{};
    // A reading one minute old on the rig's clock, with 92% used, which is high enough for the
    // alert.
    u.state->appPlan = planReading(u.rig.clock - 60, 92);
    u.refresh();
    // The second refresh sees the same reading and must not alert again. The same goes for the
    // second poll below, so four triggers give two notifications.
    u.refresh();
    // The name carries `<`, `>` and `&` to show where escaping happens: the summary keeps them as
    // they are, while the body gets `&lt;`, `&gt;` and `&amp;`.
    TrackedResource leftover;
    leftover.resource.id = "ct-1";
    leftover.resource.name = "db<1> & cache";
    leftover.isLeftover = true;
    AppModel::ActivityPoll poll;
    poll.snapshot.resources = {leftover};
    u.model->publishActivity(poll);
    u.model->publishActivity(poll);

    // Goes over the same connection as the notifications. D-Bus keeps the order of messages from
    // one sender to one receiver, so once the answer is back, the earlier posts have arrived and
    // can be counted.
    ASSERT_TRUE(notifications.roundTrip(client));
    auto calls = notifications.service.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].summary, QStringLiteral("Current session: 92% used"));
    EXPECT_EQ(calls[0].body, QString::fromUtf8("You’re close to the limit."));
    EXPECT_EQ(calls[1].summary, QStringLiteral("Left running: db<1> & cache"));
    EXPECT_EQ(calls[1].body, QStringLiteral("Started by a Claude session that has closed (db&lt;1&gt; &amp; cache). "
                                            "Open Tarrow? to stop them."));
    // In the notification protocol, `replaces` 0 asks for a new notification instead of changing
    // an older one, and a timeout of -1 leaves the duration to the service.
    for (const auto& call : calls) {
        EXPECT_EQ(call.app, QStringLiteral("Tarrow?"));
        EXPECT_EQ(call.replaces, 0u);
        EXPECT_EQ(call.icon, QStringLiteral("tarrow"));
        EXPECT_TRUE(call.actions.isEmpty());
        EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("tarrow"));
        EXPECT_EQ(call.timeout, -1);
    }
}

TEST(DesktopNotifier, AServiceWithoutMarkupGetsTheBodyAsItIs) {
    NotificationBus notifications({QStringLiteral("body")});
    NEEDS_DBUS_DAEMON(notifications.bus);
    QDBusConnection client = notifications.bus.connect(QStringLiteral("client"));
    auto notifier = DesktopNotifier::open(client);
    ASSERT_TRUE(notifier);
    EXPECT_FALSE(notifier->readsMarkup());
    // Without `body-markup` the service shows the text literally, so an escaped body would appear
    // as "a&lt;b &amp; c" on screen.
    notifier->post("Left running: a<b", "Started (a<b & c).");
    ASSERT_TRUE(notifications.roundTrip(client));
    auto calls = notifications.service.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary, QStringLiteral("Left running: a<b"));
    EXPECT_EQ(calls[0].body, QStringLiteral("Started (a<b & c)."));
}
