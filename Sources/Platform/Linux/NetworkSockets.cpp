#include "Platform/NetworkSockets.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace NetworkSockets {

namespace {

// Asks for every TCP socket of one address family and adds it to `sockets`.
bool dump(int netlink, uint8_t family, std::unordered_map<uint64_t, TcpCounters>& sockets) {
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = family;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.idiag_ext = 1 << (INET_DIAG_INFO - 1);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(netlink, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return false;

    std::vector<char> buffer(64 * 1024);
    while (true) {
        ssize_t n = ::recv(netlink, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        int length = static_cast<int>(n);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_type == NLMSG_DONE) return true;
            if (header->nlmsg_type == NLMSG_ERROR) return false;
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
            auto* diag = static_cast<inet_diag_msg*>(NLMSG_DATA(header));
            int attributesLength = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *diag));
            TcpCounters counters;
            for (auto* attribute = reinterpret_cast<rtattr*>(diag + 1); RTA_OK(attribute, attributesLength);
                 attribute = RTA_NEXT(attribute, attributesLength)) {
                if (attribute->rta_type != INET_DIAG_INFO) continue;
                // Older kernels send a shorter record; the byte counters sit near its end.
                size_t size = RTA_PAYLOAD(attribute);
                tcp_info info{};
                std::memcpy(&info, RTA_DATA(attribute), std::min(size, sizeof info));
                if (size >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) {
                    counters.received = info.tcpi_bytes_received;
                    counters.sent = info.tcpi_bytes_acked;
                }
            }
            if (diag->idiag_inode != 0) sockets[diag->idiag_inode] = counters;
        }
    }
}

} // namespace

std::optional<std::unordered_map<uint64_t, TcpCounters>> tcpSockets() {
    int netlink = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink < 0) return std::nullopt;
    std::unordered_map<uint64_t, TcpCounters> sockets;
    bool ok = dump(netlink, AF_INET, sockets) && dump(netlink, AF_INET6, sockets);
    ::close(netlink);
    if (!ok) return std::nullopt;
    return sockets;
}

} // namespace NetworkSockets
