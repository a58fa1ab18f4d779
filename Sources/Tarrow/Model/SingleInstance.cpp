#include "Model/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace {

constexpr char showMessage[] = "show\n";
constexpr int connectTries = 10;
constexpr int waitMs = 200;

} // namespace

QString SingleInstance::standardSocket() {
    // One that is not absolute counts as unset: the socket would lie below wherever the app
    // was started.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(QLatin1Char('/')) && QDir(runtime).exists()) return runtime + "/tarrow.socket";
    return QDir::tempPath() + QStringLiteral("/tarrow-%1.socket").arg(::getuid());
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)), lock_(socketPath_ + ".lock") {
    lock_.setStaleLockTime(0); // a lock whose process is gone is taken over at once
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

bool SingleInstance::claim(bool showOther) {
    if (lock_.tryLock(0)) {
        // A socket left by a run that crashed is in the way; the lock says it is stale.
        QLocalServer::removeServer(socketPath_);
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* client = server_->nextPendingConnection()) {
                connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
                connect(client, &QLocalSocket::readyRead, this, [this, client] {
                    if (client->canReadLine() && client->readLine() == QByteArray(showMessage)) emit showRequested();
                });
            }
        });
        // Without the socket this run still works; a later run then just cannot reach it.
        server_->listen(socketPath_);
        return true;
    }
    if (!showOther) return false;
    // The first run may still be starting up: give its socket a moment to appear.
    for (int attempt = 0; attempt < connectTries; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(waitMs)) {
            socket.write(showMessage);
            socket.waitForBytesWritten(waitMs);
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(waitMs);
    }
    return false;
}
