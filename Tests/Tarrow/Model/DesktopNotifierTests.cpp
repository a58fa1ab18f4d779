// Desktop notifications against a private session bus: a dbus-daemon of the test's own with a
// small notification service on it, so nothing reaches the desktop the tests run on.

#include "Model/DesktopNotifier.h"

#include "UsageRig.h"

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// A session bus of its own: a dbus-daemon started for the test and stopped with it.
class PrivateBus {
public:
    PrivateBus() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) return;
        daemon_.start(program,
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted(5000)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
    bool running() const { return !address_.isEmpty(); }
    // A connection of its own to the bus.
    QDBusConnection connect(const QString& name) {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// The notification service, on a thread of its own so that a caller on the test's thread may
// wait for its answers. Keeps every Notify call.
class FakeNotifications : public QDBusVirtualObject {
public:
    struct Call {
        QString app;
        uint replaces = 0;
        QString icon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    explicit FakeNotifications(QStringList capabilities) : capabilities_(std::move(capabilities)) {}

    std::vector<Call> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList args = message.arguments();
        if (message.member() == QStringLiteral("GetCapabilities")) {
            connection.send(message.createReply(QVariant(capabilities_)));
            return true;
        }
        if (message.member() != QStringLiteral("Notify") || args.size() != 8) return false;
        uint id = 0;
        {
            std::lock_guard guard(lock_);
            calls_.push_back({args[0].toString(), args[1].toUInt(), args[2].toString(), args[3].toString(),
                              args[4].toString(), args[5].toStringList(), qdbus_cast<QVariantMap>(args[6]),
                              args[7].toInt()});
            id = static_cast<uint>(calls_.size());
        }
        connection.send(message.createReply(QVariant(id)));
        return true;
    }

private:
    QStringList capabilities_;
    mutable std::mutex lock_;
    std::vector<Call> calls_;
};

// A private bus with the fake service on it.
struct NotificationBus {
    PrivateBus bus;
    FakeNotifications service;
    QThread thread;

    explicit NotificationBus(QStringList capabilities) : service(std::move(capabilities)) {
        if (!bus.running()) return;
        service.moveToThread(&thread);
        thread.start();
        QDBusConnection connection = bus.connect(QStringLiteral("fake-notifications"));
        connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service);
        connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~NotificationBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
        thread.quit();
        thread.wait();
    }
    // Every call sent before this one has been handled once it returns: the bus keeps the
    // order of one connection's messages.
    void roundTrip(const QDBusConnection& client) {
        auto ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
        ASSERT_EQ(client.call(ask, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    }
};

#define NEEDS_DBUS_DAEMON(bus)                                                                                      \
    if (!(bus).running())                                                                                           \
    GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon); this test needs a private session " \
                    "bus"

} // namespace

TEST(DesktopNotifier, WithoutABusOrAServiceThereIsNoNotifier) {
    EXPECT_FALSE(DesktopNotifier::open(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"))));
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));

    PrivateBus bus;
    NEEDS_DBUS_DAEMON(bus);
    QDBusConnection client = bus.connect(QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    if (client.interface()->activatableServiceNames().value().contains(QStringLiteral("org.freedesktop.Notifications")))
        GTEST_SKIP() << "this machine starts a notification service on any session bus";
    EXPECT_FALSE(DesktopNotifier::open(client, std::chrono::milliseconds(2000)));
}

TEST(DesktopNotifier, TheModelsAlertsAndNoticesReachTheServiceExactlyOnce) {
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
    u.state->appPlan = planReading(u.rig.clock - 60, 92);
    u.refresh();
    u.refresh();
    TrackedResource leftover;
    leftover.resource.id = "ct-1";
    leftover.resource.name = "db<1> & cache";
    leftover.isLeftover = true;
    AppModel::ActivityPoll poll;
    poll.snapshot.resources = {leftover};
    u.model->publishActivity(poll);
    u.model->publishActivity(poll);

    notifications.roundTrip(client);
    auto calls = notifications.service.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].summary, QStringLiteral("Current session: 92% used"));
    EXPECT_EQ(calls[0].body, QString::fromUtf8("You’re close to the limit."));
    EXPECT_EQ(calls[1].summary, QStringLiteral("Left running: db<1> & cache"));
    EXPECT_EQ(calls[1].body, QStringLiteral("Started by a Claude session that has closed (db&lt;1&gt; &amp; cache). "
                                            "Open Tarrow? to stop them."));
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
    notifier->post("Left running: a<b", "Started (a<b & c).");
    notifications.roundTrip(client);
    auto calls = notifications.service.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary, QStringLiteral("Left running: a<b"));
    EXPECT_EQ(calls[0].body, QStringLiteral("Started (a<b & c)."));
}
