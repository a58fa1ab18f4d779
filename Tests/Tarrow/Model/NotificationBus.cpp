/*
 * Starts a D-Bus daemon for the test alone and puts a notification service on it that records what
 * it is sent. The bus comes up first: its configuration is written, the daemon is started and its
 * address is read from its output. Then the service moves to its own thread and is registered on a
 * named connection. Requests are answered there while the test reads copies of the record, so both
 * sides take the same mutex. If the daemon doesn't come up, the address stays empty and nothing is
 * registered.
 */
#include "Tarrow/Model/NotificationBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QStandardPaths>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString servicePath = QStringLiteral("/org/freedesktop/Notifications");
const QString serviceConnection = QStringLiteral("fake-notifications");

// A session bus that listens in `folder`, lets every client own and call anything, and has
// no service folders.
QString configuration(const QString& folder) {
    // The folder's path lands inside XML, so it is escaped: a bare ampersand in it would make the
    // configuration unreadable.
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir=%1</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n")
        .arg(folder.toHtmlEscaped());
}

} // namespace

PrivateBus::PrivateBus() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty() || !folder_.isValid()) return;
    const QString config = folder_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(configuration(folder_.path()).toUtf8()) < 0) return;
    // Closing flushes QFile's buffer, so the daemon finds the whole configuration when it opens
    // the path.
    file.close();
    // The bus ends with the test program however that ends (a crash, its time limit), not only
    // with this object: else it runs on after the run, in a developer's shell or a CI machine.
    const pid_t test = ::getpid();
    daemon_.setChildProcessModifier([test] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The signal is armed only from the prctl call on. A parent that died before it would go
        // unnoticed, so a changed parent id ends the child here.
        if (::getppid() != test) ::_exit(1);
    });
    daemon_.start(program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(5000)) return;
    // Output can arrive in pieces, so this goes on until a whole line is there or five seconds
    // pass with nothing new. Without any output the address stays empty and running() is false.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::connect(const QString& name) {
    // The names are kept because QtDBus holds a named connection open until it is disconnected by
    // name; the destructor does that before it kills the daemon. Each name must be new, since
    // connectToBus returns the existing connection for one already in use.
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

std::vector<FakeNotifications::Call> FakeNotifications::calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

QStringList FakeNotifications::askedBy() const {
    std::lock_guard guard(lock_);
    return askedBy_;
}

bool FakeNotifications::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    const QVariantList args = message.arguments();
    // roundTrip sends this request too, so each of its calls also adds an entry to askedBy_.
    if (message.member() == QStringLiteral("GetCapabilities")) {
        {
            std::lock_guard guard(lock_);
            askedBy_ << message.service();
        }
        connection.send(message.createReply(QVariant(capabilities_)));
        return true;
    }
    // The count is checked before args[0] to args[7] are read. Returning false leaves the message
    // unhandled, and QtDBus answers the caller with an error.
    if (message.member() != QStringLiteral("Notify") || args.size() != 8) return false;
    uint id = 0;
    {
        std::lock_guard guard(lock_);
        calls_.push_back({args[0].toString(), args[1].toUInt(), args[2].toString(), args[3].toString(),
                          args[4].toString(), args[5].toStringList(), qdbus_cast<QVariantMap>(args[6]),
                          args[7].toInt()});
        // The id is the number of calls kept so far, so the first gets 1 and the second 2, also
        // when a call asks to replace an earlier one.
        id = static_cast<uint>(calls_.size());
    }
    connection.send(message.createReply(QVariant(id)));
    return true;
}

NotificationBus::NotificationBus(QStringList capabilities) : service(std::move(capabilities)) {
    if (!bus.running()) return;
    // The move comes before the registration: a caller blocking the test's thread could never be
    // answered by a service living on that same thread.
    service.moveToThread(&thread);
    thread.start();
    QDBusConnection connection = bus.connect(serviceConnection);
    connection.registerVirtualObject(servicePath, &service);
    connection.registerService(serviceName);
}

NotificationBus::~NotificationBus() {
    // The connection goes first so that no new calls come in, then the thread is stopped and
    // waited for, because a QThread must not be destroyed while it runs. Without a running bus all
    // three steps do nothing.
    QDBusConnection::disconnectFromBus(serviceConnection);
    thread.quit();
    thread.wait();
}

bool NotificationBus::roundTrip(const QDBusConnection& client) {
    auto ask = QDBusMessage::createMethodCall(serviceName, servicePath, serviceName, QStringLiteral("GetCapabilities"));
    return client.call(ask, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}
