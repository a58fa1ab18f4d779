/*
 * Turns raw socket bytes into canned HTTP replies, driven entirely by Qt signals. Bytes gather in
 * a buffer per connection until a whole request is there; its method, target and body then choose
 * between a 404, a single JSON message and a stream of events. The log of requests grows as each
 * one is answered, so a test can read afterwards what the client asked for and in which order.
 * Buffers and log are used without locks because all of it runs on one thread.
 */
#pragma once
// A tiny stand-in for Anthropic's Messages API on the loopback address, for running a real
// Claude Code session offline (ANTHROPIC_BASE_URL). Each streamed request with tools and no
// tool result yet is answered with one tool call (Bash `echo hi`); every other one with a
// short final text. It serves on the GUI thread, so the test waits with the event loop running.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>

class FakeMessagesApi : public QObject {
public:
    FakeMessagesApi() {
        // Port 0 lets the system pick a free port, so parallel runs don't collide; url() reads
        // back the one it chose.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // Takes all the connections waiting at this point, not just one per signal.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    pending_.erase(socket);
                    // Deletion is put off because this runs inside one of the socket's own
                    // signals.
                    socket->deleteLater();
                });
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // One line per request: its target and what was answered.
    const QStringList& requests() const { return requests_; }

private:
    // One readyRead may bring part of a request or several at once. Incomplete bytes stay in the
    // socket's buffer for the next call, and the loop answers each request that is already whole.
    void read(QTcpSocket* socket) {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        // Requests on a kept-alive connection come one after another.
        while (true) {
            const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0) return;
            const QByteArray head = buffer.left(headerEnd);
            // Stays 0 when the header is absent, so such a request is taken to have no body.
            qsizetype length = 0;
            // Header names are compared in lower case. "content-length:" is 15 characters long,
            // and trimming drops the carriage return that splitting at the newline leaves:
            // "Content-Length: 42\r" gives 42.
            for (const QByteArray& line : head.split('\n'))
                if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
            // The 4 is the blank line after the headers. With headers ending at 100 and a length
            // of 42, the request is whole at 146 bytes.
            if (buffer.size() < headerEnd + 4 + length) return;
            const QByteArray body = buffer.mid(headerEnd + 4, length);
            // Removed before answering, so the next pass starts at the following request.
            buffer.remove(0, headerEnd + 4 + length);
            const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
            // value() gives an empty array for a missing part, so a malformed request line ends up
            // in the 404 branch.
            answer(socket, requestLine.value(0), requestLine.value(1), body);
        }
    }

    // Searches the whole conversation, not just its last message. Content given as a plain string
    // becomes an empty array and is passed over.
    static bool holdsToolResult(const QJsonArray& messages) {
        for (const QJsonValue& message : messages)
            for (const QJsonValue& part : message.toObject().value("content").toArray())
                if (part.toObject().value("type").toString() == "tool_result") return true;
        return false;
    }

    void answer(QTcpSocket* socket, const QByteArray& method, const QByteArray& target, const QByteArray& body) {
        // Token counting shares the messages path, so it has to be ruled out by name. Matching the
        // start of the target lets a query string through.
        if (method != "POST" || !target.startsWith("/v1/messages") || target.contains("count_tokens")) {
            requests_ << QString::fromLatin1(method + ' ' + target + " → 404");
            reply(socket, "404 Not Found", "application/json", "{}");
            return;
        }
        const QJsonObject request = QJsonDocument::fromJson(body).object();
        // Without the check for a tool result, the client would be told to run the command again
        // after each run and the session would not end.
        const bool toolCall = !request.value("tools").toArray().isEmpty() &&
                              !holdsToolResult(request.value("messages").toArray()) && request.value("stream").toBool();
        const QString model = request.value("model").toString();
        requests_ << QString::fromLatin1(target) + (toolCall ? " → Bash echo hi" : " → text");
        // A tool call requires streaming, so this branch is plain text throughout.
        if (!request.value("stream").toBool()) {
            QJsonObject message{{"id", "msg_text"},
                                {"type", "message"},
                                {"role", "assistant"},
                                {"model", model},
                                {"stop_reason", "end_turn"},
                                {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Done."}}}},
                                {"usage", QJsonObject{{"input_tokens", 1}, {"output_tokens", 1}}}};
            reply(socket, "200 OK", "application/json", QJsonDocument(message).toJson(QJsonDocument::Compact));
            return;
        }
        // The block opens empty and the delta below fills it, so the two must be of matching
        // kinds.
        QJsonObject block =
            toolCall ? QJsonObject{{"type", "tool_use"}, {"id", "toolu_01"}, {"name", "Bash"}, {"input", QJsonObject{}}}
                     : QJsonObject{{"type", "text"}, {"text", ""}};
        // The tool's arguments travel as JSON text inside a string, here complete in a single
        // delta.
        QJsonObject delta = toolCall
                                ? QJsonObject{{"type", "input_json_delta"},
                                              {"partial_json", R"({"command": "echo hi", "description": "Say hi"})"}}
                                : QJsonObject{{"type", "text_delta"}, {"text", "It said hi."}};
        QByteArray stream;
        // Appends one server-sent event; the blank line ends it. The JSON is compact because a
        // line break inside it would split the data line.
        const auto event = [&](const char* name, const QJsonObject& data) {
            stream +=
                QByteArray("event: ") + name + "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
        };
        // The client rebuilds the message from these events, so their order matters: message
        // start, block start, delta, block stop, message delta, message stop. The stop reason is
        // null until the message delta supplies it.
        event("message_start",
              {{"type", "message_start"},
               {"message", QJsonObject{{"id", toolCall ? "msg_tool" : "msg_text"},
                                       {"type", "message"},
                                       {"role", "assistant"},
                                       {"model", model},
                                       {"content", QJsonArray{}},
                                       {"stop_reason", QJsonValue::Null},
                                       {"usage", QJsonObject{{"input_tokens", 10}, {"output_tokens", 1}}}}}});
        event("content_block_start", {{"type", "content_block_start"}, {"index", 0}, {"content_block", block}});
        event("content_block_delta", {{"type", "content_block_delta"}, {"index", 0}, {"delta", delta}});
        event("content_block_stop", {{"type", "content_block_stop"}, {"index", 0}});
        // "tool_use" makes the client run the command and come back with its result; "end_turn"
        // finishes the turn.
        event("message_delta", {{"type", "message_delta"},
                                {"delta", QJsonObject{{"stop_reason", toolCall ? "tool_use" : "end_turn"}}},
                                {"usage", QJsonObject{{"output_tokens", 5}}}});
        event("message_stop", {{"type", "message_stop"}});
        // The stream is sent in one piece once complete, which is why it can carry a length like
        // the other replies.
        reply(socket, "200 OK", "text/event-stream", stream);
    }

    // The length tells the client where the body ends, so the connection can stay open for its
    // next request.
    static void reply(QTcpSocket* socket, const char* status, const char* type, const QByteArray& body) {
        socket->write(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QTcpServer server_;
    // Bytes received but not yet answered, by connection; an entry goes when its socket
    // disconnects.
    std::map<QTcpSocket*, QByteArray> pending_;
    QStringList requests_;
};
