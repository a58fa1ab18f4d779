#pragma once
// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications) on a D-Bus session bus. Without a bus, or with no service
// answering on it, notifications are unavailable and there is no notifier.

#include <QDBusConnection>

#include <chrono>
#include <optional>
#include <string>

class DesktopNotifier {
public:
    // The notifier on `bus`; none when the bus is not connected or no notification service
    // answers there within `timeout` (a service the bus starts on demand counts). Asks the
    // service once what it supports.
    static std::optional<DesktopNotifier> open(const QDBusConnection& bus,
                                               std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

    // Shows one notification at once and returns without waiting: the service's answer, and
    // an error, are dropped. A service that reads markup in the body gets the body escaped,
    // so names taken from the system show as they are.
    void post(const std::string& title, const std::string& body) const;

    bool readsMarkup() const { return markup_; }

private:
    DesktopNotifier(QDBusConnection bus, bool markup) : bus_(std::move(bus)), markup_(markup) {}

    QDBusConnection bus_;
    bool markup_;
};
