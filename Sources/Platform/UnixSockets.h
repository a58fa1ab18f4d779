#pragma once
// Whether a program listens on a Unix socket, asked with one connection that is closed at
// once. Nothing is sent.

#include <string>

namespace UnixSockets {

enum class Answer {
    accepts,   // a program listens (or its queue is full: it runs, but is busy)
    absent,    // nothing at the path
    refused,   // a socket file that nobody listens on any more
    denied,    // a socket this account may not use
    notSocket, // something else at the path
};

Answer connect(const std::string& path);

} // namespace UnixSockets
