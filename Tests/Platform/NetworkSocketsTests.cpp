// The kernel's TCP sockets, listed and asked for by identity, on a real loopback connection.

#include "Platform/NetworkSockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// A connected loopback pair; the inode of each end.
struct LoopbackPair {
    // -1 means no descriptor. `sending` is set only after `receiving` has connected, so checking
    // `sending` alone shows that the whole setup worked.
    int receiving = -1;
    int sending = -1;

    // The port is left at 0, so the kernel picks a free one and `getsockname` reads it back for
    // `connect`. The connection completes in the listener's queue before `accept4` is called,
    // which is why one thread can play both ends.
    LoopbackPair() {
        int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener, 1) == 0 &&
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            receiving = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(receiving, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                sending = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        ::close(listener);
    }
    ~LoopbackPair() { close(); }
    // Resetting to -1 lets the destructor run after an explicit call without closing a number that
    // may since belong to another file.
    void close() {
        for (int* fd : {&receiving, &sending}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }
    static uint64_t inode(int fd) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
    }
};

TEST(NetworkSockets, AListedSocketIsAnsweredByIdentityUntilItCloses) {
    LoopbackPair pair;
    ASSERT_GE(pair.sending, 0);
    const uint64_t receiving = LoopbackPair::inode(pair.receiving);
    const uint64_t sending = LoopbackPair::inode(pair.sending);
    auto listed = NetworkSockets::tcpSockets();
    if (!listed) GTEST_SKIP() << "the kernel answers no socket questions here";
    ASSERT_TRUE(listed->contains(receiving));
    ASSERT_TRUE(listed->contains(sending));

    std::vector<char> block(100'000, 'x');
    size_t sent = 0;
    // A write may take only part of the block, hence the loop. Nothing reads until it ends, so the
    // block has to fit into the buffers of the two sockets.
    while (sent < block.size()) {
        ssize_t n = ::write(pair.sending, block.data() + sent, block.size() - sent);
        ASSERT_GT(n, 0);
        sent += static_cast<size_t>(n);
    }
    for (size_t read = 0; read < block.size();) {
        ssize_t n = ::read(pair.receiving, block.data(), block.size());
        ASSERT_GT(n, 0);
        read += static_cast<size_t>(n);
    }

    std::unordered_map<uint64_t, NetworkSockets::TcpSocketId> wanted = {{receiving, listed->at(receiving).id},
                                                                        {sending, listed->at(sending).id}};
    auto answered = NetworkSockets::tcpCounters(wanted);
    ASSERT_TRUE(answered);
    // The growth since the listing is compared, not the bare counter, so anything counted earlier
    // does not matter.
    EXPECT_EQ(answered->at(receiving).received - listed->at(receiving).counters.received, block.size());
    EXPECT_EQ(answered->at(sending).sent - listed->at(sending).counters.sent, block.size());

    // Another socket's cookie: the kernel will not take one socket for another.
    auto other = wanted;
    // Flipping one bit is enough to make it a different cookie. The sending socket's entry is
    // still right, so this also shows that one mismatch fails the whole answer.
    other[receiving].cookie[0] ^= 1;
    EXPECT_FALSE(NetworkSockets::tcpCounters(other));

    pair.close();
    // The old identities must not find anything once both ends are closed.
    EXPECT_FALSE(NetworkSockets::tcpCounters({{receiving, wanted[receiving]}}));
    EXPECT_FALSE(NetworkSockets::tcpCounters({{sending, wanted[sending]}}));
    EXPECT_TRUE(NetworkSockets::tcpCounters({})); // nothing asked, nothing to fail
}

} // namespace
