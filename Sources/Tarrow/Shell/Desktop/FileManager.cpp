#include "Shell/Desktop/FileManager.h"

#include "Platform/Files.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>

namespace FileManager {

namespace {

void showInFileManager(const QUrl& url, const Desktop::Unanswered& unanswered) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        unanswered();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // Fully encoded: a decoded form would turn bytes that are not UTF-8 into other characters.
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    // The file manager may have to start first: the answer is awaited on the event loop.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10'000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, unanswered] {
        if (watcher->isError()) unanswered();
        watcher->deleteLater();
    });
}

} // namespace

QUrl fileUrl(const std::string& path) {
    // QUrl::fromLocalFile would take the path as UTF-8 text first, replacing what is not.
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

Desktop Desktop::system() {
    return {.open = [](const QUrl& url) { QDesktopServices::openUrl(url); }, .showItem = showInFileManager};
}

bool reveal(const std::string& path, const Desktop& desktop) {
    // The file manager shows nothing, and says nothing, for a path that is gone.
    if (!Files::exists(path)) return false;
    if (desktop.showItem)
        desktop.showItem(fileUrl(path), [open = desktop.open, folder = fileUrl(Files::parent(path))] {
            if (open) open(folder);
        });
    return true;
}

bool open(const std::string& path, const Desktop& desktop) {
    if (!Files::exists(path)) return false;
    if (desktop.open) desktop.open(fileUrl(path));
    return true;
}

} // namespace FileManager
