#pragma once
// The TCP sockets of this network namespace with their byte counters, asked of the kernel
// over NETLINK_SOCK_DIAG (what `ss -ti` shows). No process is started.
//
// Listing every socket makes the kernel walk its whole socket table, whatever few sockets the
// caller cares about; a socket already listed can be asked for again by its identity alone.

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace NetworkSockets {

struct TcpCounters {
    uint64_t received = 0; // tcpi_bytes_received
    uint64_t sent = 0;     // tcpi_bytes_acked: bytes the peer confirmed
    bool operator==(const TcpCounters&) const = default;
};

// What tells one TCP socket from every other, as the kernel gave it: its addresses and
// ports, and the cookie that tells it from a later socket with the same addresses.
struct TcpSocketId {
    uint8_t family = 0;      // AF_INET or AF_INET6
    uint16_t sourcePort = 0; // network byte order, as given
    uint16_t destinationPort = 0;
    std::array<uint32_t, 4> source{};
    std::array<uint32_t, 4> destination{};
    uint32_t interface = 0;
    std::array<uint32_t, 2> cookie{};
    bool operator==(const TcpSocketId&) const = default;
};

struct TcpSocket {
    TcpSocketId id;
    TcpCounters counters;
};

// Every IPv4 and IPv6 TCP socket by inode; none when the kernel cannot be asked.
std::optional<std::unordered_map<uint64_t, TcpSocket>> tcpSockets();

// The counters of the given sockets (by inode), each asked for by its identity; none when
// one of them is gone, was replaced, or the kernel cannot be asked.
std::optional<std::unordered_map<uint64_t, TcpCounters>> tcpCounters(
    const std::unordered_map<uint64_t, TcpSocketId>& sockets);

} // namespace NetworkSockets
