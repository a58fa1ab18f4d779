#pragma once
// A private session bus with a stand-in notification service on it, so that notifications
// sent by the code under test (in this process or in a program it starts) reach no desktop
// and can be read back.

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>

#include <mutex>
#include <vector>

// A session bus of its own: a dbus-daemon started for the test and stopped with it. Its
// configuration names no service folders, so the bus starts nothing on demand.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False when dbus-daemon is missing or did not start.
    bool running() const { return !address_.isEmpty(); }
    // What DBUS_SESSION_BUS_ADDRESS is set to for a program that should use this bus.
    const QString& address() const { return address_; }
    // A connection of its own to the bus.
    QDBusConnection connect(const QString& name);

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// The notification service, on a thread of its own so that a caller on the test's thread may
// wait for its answers. Keeps every Notify call, and who asked for its capabilities.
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

    std::vector<Call> calls() const;
    // The bus names of the connections that asked for the capabilities, once per request.
    QStringList askedBy() const;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QStringList capabilities_;
    mutable std::mutex lock_;
    std::vector<Call> calls_;
    QStringList askedBy_;
};

// A private bus with the fake service on it.
struct NotificationBus {
    PrivateBus bus;
    FakeNotifications service;
    QThread thread;

    explicit NotificationBus(QStringList capabilities);
    ~NotificationBus();
    // Every call sent on `client` before this one has been handled once it returns: the bus
    // keeps the order of one connection's messages.
    bool roundTrip(const QDBusConnection& client);
};

#define NEEDS_DBUS_DAEMON(bus)                                                                                      \
    if (!(bus).running())                                                                                           \
    GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon); this test needs a private session " \
                    "bus"
