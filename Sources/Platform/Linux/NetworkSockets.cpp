/*
 * Asks the kernel over a sock_diag netlink socket for TCP sockets and their byte counters.
 * tcpSockets dumps IPv4 and IPv6 sockets and keys them by inode, along with the identity needed to
 * ask for one again. tcpCounters takes such identities and asks for them one by one, which spares
 * the full dump. Both send with Netlink::ask and must read the reply with Netlink::answer before
 * the next ask, since the replies arrive on the same descriptor. Either function gives a complete
 * result or none.
 */
#include "Platform/NetworkSockets.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace NetworkSockets {

namespace {

// identity and kernelIdentity copy these fields as raw bytes, so a difference in size would
// overrun one side or leave part of it unset.
static_assert(sizeof(TcpSocketId::source) == sizeof(inet_diag_sockid::idiag_src));
static_assert(sizeof(TcpSocketId::cookie) == sizeof(inet_diag_sockid::idiag_cookie));

// One sock_diag socket for the length of one call.
class Netlink {
public:
    Netlink() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~Netlink() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Netlink(const Netlink&) = delete;
    Netlink& operator=(const Netlink&) = delete;
    bool open() const { return fd_ >= 0; }

    // Sends a request for TCP sockets of `family`: every one with `dump`, else the one `id` names.
    bool ask(uint8_t family, const inet_diag_sockid& id, bool dump) {
        // The kernel expects the request directly behind the header, so both go out as one block;
        // the braces zero the fields not set below.
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message{};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        message.header.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
        message.request.sdiag_family = family;
        message.request.sdiag_protocol = IPPROTO_TCP;
        // One bit per TCP state, all set, so listening and closing sockets are matched too.
        message.request.idiag_states = ~0u;
        // Extensions are numbered from 1 while the bits start at 0, hence the minus one. Without
        // this bit the answer carries no tcp_info and so no byte counters.
        message.request.idiag_ext = 1 << (INET_DIAG_INFO - 1);
        message.request.id = id;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        return ::sendto(fd_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >= 0;
    }

    // Calls `each` with every socket of the answer until the answer ends; false on an error.
    // A dump ends with NLMSG_DONE; a question about one socket with that socket.
    template <typename Each>
    bool answer(bool dump, Each each) {
        // A dump can span several datagrams, each holding several messages: the outer loop
        // receives, the inner one walks the messages.
        while (true) {
            ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            int length = static_cast<int>(n);
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer_.data()); NLMSG_OK(header, length);
                 header = NLMSG_NEXT(header, length)) {
                if (header->nlmsg_type == NLMSG_DONE) return true;
                // Also the reply when the one socket asked for no longer exists.
                if (header->nlmsg_type == NLMSG_ERROR) return false;
                if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
                auto* diag = static_cast<inet_diag_msg*>(NLMSG_DATA(header));
                // What is left of the message after its header and the fixed part is the length of
                // the attributes.
                each(*diag, counters(*diag, static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *diag))));
                // A single question is not closed by NLMSG_DONE, so waiting for more would block.
                if (!dump) return true;
            }
        }
    }

private:
    static TcpCounters counters(const inet_diag_msg& diag, int attributesLength) {
        TcpCounters counters;
        for (auto* attribute = reinterpret_cast<const rtattr*>(&diag + 1); RTA_OK(attribute, attributesLength);
             attribute = RTA_NEXT(attribute, attributesLength)) {
            if (attribute->rta_type != INET_DIAG_INFO) continue;
            // Older kernels send a shorter record; the byte counters sit near its end.
            size_t size = RTA_PAYLOAD(attribute);
            // Zeroed first and filled with no more than both sides hold, so neither a shorter nor
            // a longer kernel record is read or written past its end.
            tcp_info info{};
            std::memcpy(&info, RTA_DATA(attribute), std::min(size, sizeof info));
            // True when the record reaches to the end of the received counter. tcpi_bytes_acked
            // lies before it in the structure, so one test covers both; otherwise the counters
            // stay as TcpCounters sets them up.
            if (size >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) {
                counters.received = info.tcpi_bytes_received;
                // Counts bytes the other side has acknowledged, so data still on its way is not
                // included yet.
                counters.sent = info.tcpi_bytes_acked;
            }
        }
        return counters;
    }

    int fd_;
    // Reused for each datagram. The messages passed to the callback lie inside it, so they must be
    // copied before the next receive.
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
};

TcpSocketId identity(uint8_t family, const inet_diag_sockid& id) {
    TcpSocketId out;
    out.family = family;
    // Ports and addresses keep the kernel's network byte order; convert them before showing them.
    out.sourcePort = id.idiag_sport;
    out.destinationPort = id.idiag_dport;
    std::memcpy(out.source.data(), id.idiag_src, sizeof id.idiag_src);
    std::memcpy(out.destination.data(), id.idiag_dst, sizeof id.idiag_dst);
    out.interface = id.idiag_if;
    std::memcpy(out.cookie.data(), id.idiag_cookie, sizeof id.idiag_cookie);
    return out;
}

// The reverse of identity: the fields must come back unchanged, or the kernel finds no such
// socket.
inet_diag_sockid kernelIdentity(const TcpSocketId& id) {
    inet_diag_sockid out{};
    out.idiag_sport = id.sourcePort;
    out.idiag_dport = id.destinationPort;
    std::memcpy(out.idiag_src, id.source.data(), sizeof out.idiag_src);
    std::memcpy(out.idiag_dst, id.destination.data(), sizeof out.idiag_dst);
    out.idiag_if = id.interface;
    std::memcpy(out.idiag_cookie, id.cookie.data(), sizeof out.idiag_cookie);
    return out;
}

} // namespace

std::optional<std::unordered_map<uint64_t, TcpSocket>> tcpSockets() {
    Netlink netlink;
    if (!netlink.open()) return std::nullopt;
    std::unordered_map<uint64_t, TcpSocket> sockets;
    for (uint8_t family : {AF_INET, AF_INET6}) {
        auto each = [&](const inet_diag_msg& diag, TcpCounters counters) {
            // Sockets that no longer belong to a file, such as those in TIME_WAIT, report inode 0
            // and would overwrite one another under that key.
            if (diag.idiag_inode != 0) sockets[diag.idiag_inode] = {identity(family, diag.id), counters};
        };
        // A failure in either family discards what was gathered, so a partial list is not mistaken
        // for a full one.
        if (!netlink.ask(family, inet_diag_sockid{}, true) || !netlink.answer(true, each)) return std::nullopt;
    }
    return sockets;
}

std::optional<std::unordered_map<uint64_t, TcpCounters>> tcpCounters(
    const std::unordered_map<uint64_t, TcpSocketId>& sockets) {
    std::unordered_map<uint64_t, TcpCounters> found;
    // Nothing to ask is a success with an empty result, without opening a socket.
    if (sockets.empty()) return found;
    Netlink netlink;
    if (!netlink.open()) return std::nullopt;
    for (const auto& [inode, id] : sockets) {
        // The cookie makes the kernel refuse a later socket that took over the addresses.
        bool same = false;
        auto each = [&](const inet_diag_msg& diag, TcpCounters counters) {
            // Confirms that the answer is about the socket filed under this inode.
            same = diag.idiag_inode == inode;
            found[inode] = counters;
        };
        // One socket closed since the last dump is enough to give none for the whole call; fresh
        // identities then have to come from tcpSockets.
        if (!netlink.ask(id.family, kernelIdentity(id), false) || !netlink.answer(false, each) || !same)
            return std::nullopt;
    }
    return found;
}

} // namespace NetworkSockets
