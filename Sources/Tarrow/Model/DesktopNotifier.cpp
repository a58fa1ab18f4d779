/*
 * Talks to the desktop's notification service over D-Bus. Opening makes one blocking query, which
 * both proves that a service answers and settles whether bodies need escaping. Posting relies on
 * that stored answer and does not block.
 */
#include "Model/DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// The three characters the service's markup gives a meaning to.
QString escaped(const QString& text) {
    // Building a new string in one pass keeps an added ampersand from being escaped again, as
    // chained replacements in the wrong order would do.
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('&')) out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<')) out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>')) out += QStringLiteral("&gt;");
        else out += c;
    }
    return out;
}

} // namespace

std::optional<DesktopNotifier> DesktopNotifier::open(const QDBusConnection& bus, std::chrono::milliseconds timeout) {
    if (!bus.isConnected()) return std::nullopt;
    auto ask = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    QDBusMessage reply = bus.call(ask, QDBus::Block, static_cast<int>(timeout.count()));
    // A timeout or a D-Bus error arrives as an error message rather than a reply, so both end here
    // without a notifier.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QStringList capabilities = reply.arguments().constFirst().toStringList();
    return DesktopNotifier(bus, capabilities.contains(QStringLiteral("body-markup")));
}

void DesktopNotifier::post(const std::string& title, const std::string& body) const {
    auto message = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    QString text = QString::fromStdString(body);
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("tarrow")}};
    // Order and types must match Notify's signature: the unsigned 0 replaces no earlier
    // notification, and -1 leaves the expiry time to the service.
    message << QStringLiteral("Tarrow?") << 0u << QStringLiteral("tarrow") << QString::fromStdString(title)
            << (markup_ ? escaped(text) : text) << QStringList() << hints << -1;
    bus_.asyncCall(message);
}
