#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests, serving on the GUI thread (the test waits
// with the event loop running). Each path answers from its own list of responses in turn; the
// last one repeats, and may send the client on elsewhere. Unknown paths answer 404. Every request is recorded with its
// headers. A response can stall after its headers or trickle its body a byte at a time; given a certificate and key the
// server speaks HTTPS.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

class LocalHttpServer : public QObject {
public:
    struct Response {
        enum class Pace { whole, stall, trickle };
        int status = 200;
        QByteArray body;
        Pace pace = Pace::whole; // stall: the headers, then nothing; trickle: a byte every 100 ms
        QByteArray location;     // sent as the Location header when set (a redirect)
    };
    struct Request {
        QByteArray path;
        QList<QByteArray> headers; // "name: value", as sent
    };

    // Plain HTTP; with a PEM certificate and key, HTTPS.
    explicit LocalHttpServer(const QByteArray& certificate = {}, const QByteArray& key = {}) {
        if (certificate.isEmpty()) {
            server_ = std::make_unique<QTcpServer>();
        } else {
            auto tls = std::make_unique<QSslServer>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(QSslCertificate(certificate));
            configuration.setPrivateKey(QSslKey(key, QSsl::Rsa));
            tls->setSslConfiguration(configuration);
            server_ = std::move(tls);
            scheme_ = QStringLiteral("https");
        }
        server_->listen(QHostAddress::LocalHost, 0);
        auto accept = [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        };
        connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, accept);
    }

    QString url(const QString& path) const {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme_).arg(server_->serverPort()).arg(path);
    }
    void serve(const QByteArray& path, QList<Response> responses) { routes_[path] = std::move(responses); }
    const QList<Request>& requests() const { return requests_; }
    int count(const QByteArray& path) const {
        int n = 0;
        for (const Request& request : requests_) n += request.path == path;
        return n;
    }

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        buffer.clear();
        pending_.remove(socket);
        Request request;
        request.path = lines.value(0).split(' ').value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) request.headers << lines[i].trimmed();
        requests_ << request;
        Response response{404, QByteArray("not found")};
        auto route = routes_.find(request.path);
        if (route != routes_.end() && !route->isEmpty())
            response = route->size() > 1 ? route->takeFirst() : route->first();
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        answer += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        if (!response.location.isEmpty()) answer += "Location: " + response.location + "\r\n";
        answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
        using Pace = Response::Pace;
        if (response.pace == Pace::stall) {
            socket->write(answer);
            return;
        }
        if (response.pace == Pace::trickle) {
            socket->write(answer);
            auto* drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket,
                    [socket, drip, body = response.body, sent = qsizetype(0)]() mutable {
                        if (sent < body.size()) socket->write(body.mid(sent++, 1));
                        else drip->stop(), socket->disconnectFromHost();
                    });
            drip->start(100);
            return;
        }
        answer += response.body;
        socket->write(answer);
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> server_;
    QString scheme_ = QStringLiteral("http");
    QMap<QByteArray, QList<Response>> routes_;
    QMap<QTcpSocket*, QByteArray> pending_;
    QList<Request> requests_;
};
