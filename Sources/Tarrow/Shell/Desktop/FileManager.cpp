#include "Shell/Desktop/FileManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FileManager {

bool reveal(const std::string& path) {
    // The file manager shows nothing, and says nothing, for a path that is gone.
    if (!QFileInfo::exists(QString::fromStdString(path))) return false;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(url);
        return true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url.toString()} << QString();
    // The file manager may have to start first: the answer is awaited on the event loop.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10'000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, url] {
        if (watcher->isError()) QDesktopServices::openUrl(url);
        watcher->deleteLater();
    });
    return true;
}

} // namespace FileManager
