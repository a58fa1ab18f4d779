#pragma once
// The TCP sockets of this network namespace with their byte counters, asked of the kernel
// over NETLINK_SOCK_DIAG (what `ss -ti` shows). No process is started.

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace NetworkSockets {

struct TcpCounters {
    uint64_t received = 0; // tcpi_bytes_received
    uint64_t sent = 0;     // tcpi_bytes_acked: bytes the peer confirmed
    bool operator==(const TcpCounters&) const = default;
};

// Every IPv4 and IPv6 TCP socket by inode; none when the kernel cannot be asked.
std::optional<std::unordered_map<uint64_t, TcpCounters>> tcpSockets();

} // namespace NetworkSockets
