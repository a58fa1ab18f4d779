#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests, serving on the GUI thread (the test waits
// with the event loop running). Each path answers from its own list of responses in turn; the
// last one repeats. Unknown paths answer 404. Every request is recorded with its headers.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class LocalHttpServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
    };
    struct Request {
        QByteArray path;
        QList<QByteArray> headers; // "name: value", as sent
    };

    LocalHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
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
        answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
        answer += response.body;
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QByteArray, QList<Response>> routes_;
    QMap<QTcpSocket*, QByteArray> pending_;
    QList<Request> requests_;
};
