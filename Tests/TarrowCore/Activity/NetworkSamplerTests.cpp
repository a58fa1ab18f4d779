/*
 * Checks how per-process TCP rates are worked out, without touching real sockets. A fake kernel
 * holds sockets and descriptors that the tests change between passes, and its functions are handed
 * to the sampler in place of the system's. Except in the last test, passes are made by hand at
 * times given in seconds, so a rate is the counters' growth divided by a known interval. The
 * sampler's own interval is an hour, which keeps its thread from adding further passes while a
 * test runs.
 */
#include "Activity/NetworkSampler.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

using NetworkSockets::TcpCounters;
using NetworkSockets::TcpSocket;
using NetworkSockets::TcpSocketId;

// A made-up kernel: its TCP sockets by inode, the processes' descriptors, and how often it
// listed every socket and how many sockets it was asked for by identity.
struct FakeKernel {
    std::unordered_map<uint64_t, TcpSocket> tcp;
    std::map<int32_t, std::vector<ProcessStats::Descriptor>> open;
    int listings = 0;
    int askedById = 0;

    // A socket with an identity of its own.
    static TcpSocket socket(uint64_t inode, TcpCounters counters) {
        TcpSocketId id;
        id.family = 2;
        // The cookie is derived from the inode, so a socket rebuilt for the same inode between
        // passes still compares equal and counts as the same connection.
        id.cookie = {static_cast<uint32_t>(inode), 0};
        return {id, counters};
    }

    static std::vector<ProcessStats::Descriptor> sockets(const std::vector<uint64_t>& inodes) {
        // The list begins with a descriptor that is no socket, so even a process given no inodes
        // is readable and has something to skip.
        std::vector<ProcessStats::Descriptor> descriptors{{0, "/dev/null"}};
        int fd = 3;
        for (uint64_t inode : inodes) descriptors.push_back({fd++, "socket:[" + std::to_string(inode) + "]"});
        return descriptors;
    }

    // The functions capture this object and read its maps at the time of the call, so a change
    // made between two passes is seen by the next one. The kernel must therefore outlive the
    // sampler; the tests declare it first.
    NetworkSampler::System system() {
        NetworkSampler::System system;
        system.tcpSockets = [this] {
            ++listings;
            return std::optional(tcp);
        };
        system.tcpCounters = [this](const std::unordered_map<uint64_t, TcpSocketId>& wanted)
            -> std::optional<std::unordered_map<uint64_t, TcpCounters>> {
            // Counted before the lookup, so a request that ends in no answer is counted too.
            askedById += static_cast<int>(wanted.size());
            std::unordered_map<uint64_t, TcpCounters> found;
            for (const auto& [inode, id] : wanted) {
                auto socket = tcp.find(inode);
                // One missing or replaced socket voids the whole answer instead of shortening it,
                // which is what sends the sampler back to a full listing.
                if (socket == tcp.end() || !(socket->second.id == id)) return std::nullopt;
                found[inode] = socket->second.counters;
            }
            return found;
        };
        system.descriptors = [this](int32_t pid) -> std::optional<std::vector<ProcessStats::Descriptor>> {
            auto found = open.find(pid);
            return found == open.end() ? std::nullopt : std::optional(found->second);
        };
        return system;
    }
};

TEST(NetworkSampler, EachSocketAgainstItself) {
    FakeKernel kernel;
    // Only socket 11 is there at both passes, so it alone makes the rates: (3000 - 1000) / 2 =
    // 1000 in and (500 - 100) / 2 = 200 out. The 5000 of the closed socket are not subtracted, and
    // the 70000 of the new one, which has no earlier reading, are not added.
    kernel.tcp = {{11, FakeKernel::socket(11, {1000, 100})}, {12, FakeKernel::socket(12, {5000, 0})}};
    kernel.open = {{7, {{3, "socket:[11]"}, {4, "socket:[12]"}, {5, "/dev/null"}}}};
    NetworkSampler network(std::chrono::hours(1), kernel.system());
    network.watch({7, 8});
    network.pass(0);
    kernel.tcp = {{11, FakeKernel::socket(11, {3000, 500})},
                  {13, FakeKernel::socket(13, {70000, 70000})}}; // 12 closed, 13 opened
    kernel.open[7] = {{3, "socket:[11]"}, {6, "socket:[13]"}};
    network.pass(2);
    auto rates = network.latest();
    ASSERT_TRUE(rates.contains(7));
    EXPECT_EQ(rates[7].in, 1000);
    EXPECT_EQ(rates[7].out, 200);
    EXPECT_FALSE(rates.contains(8)); // unreadable: no figure
}

// Socket 20 is not TCP (a Unix socket, say): no listing has it.
TEST(NetworkSampler, ListsEverySocketOnlyForOneItDoesNotKnowAndAsksForTheOthersByIdentity) {
    struct Case {
        const char* name;
        std::vector<uint64_t> first, second; // the process's sockets at each pass
        bool socket11Gone;                   // the kernel no longer has it; the descriptor stays
        double secondAt;
        int listingsFirst, listingsSecond, askedByIdSecond;
        double in; // bytes per second over the two passes
    };
    // A listing brings the counters along, so a pass that lists because of an unknown inode asks
    // for nothing by identity. When socket 11 is gone both counts are 1: the request fails first,
    // then the listing follows. Socket 20 is not looked for again after 2 seconds but is after 40.
    // Socket 12's growth to 9000 never shows, since it has no reading from the first pass to be
    // compared with.
    const Case cases[] = {
        {"the same sockets", {11}, {11}, false, 2, 1, 0, 1, 500},
        {"a socket opened since", {11}, {11, 12}, false, 2, 1, 1, 0, 500},
        {"a known socket gone", {11}, {11}, true, 2, 1, 1, 1, 0},
        {"a socket of another kind, soon after", {11, 20}, {11, 20}, false, 2, 1, 0, 1, 500},
        {"a socket of another kind, long after", {11, 20}, {11, 20}, false, 40, 1, 1, 0, 1000.0 / 40},
        {"no sockets", {}, {}, false, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeKernel kernel;
        kernel.tcp = {{11, FakeKernel::socket(11, {1000, 0})}, {12, FakeKernel::socket(12, {0, 0})}};
        kernel.open[7] = FakeKernel::sockets(c.first);
        NetworkSampler network(std::chrono::hours(1), kernel.system());
        network.watch({7});
        network.pass(0);
        EXPECT_EQ(kernel.listings, c.listingsFirst);
        EXPECT_EQ(kernel.askedById, 0);

        kernel.listings = 0;
        kernel.open[7] = FakeKernel::sockets(c.second);
        kernel.tcp[11].counters = {2000, 0};
        kernel.tcp[12].counters = {9000, 0};
        // Erased only after its counters were set: indexing the map afterwards would put the
        // socket back.
        if (c.socket11Gone) kernel.tcp.erase(11);
        network.pass(c.secondAt);
        EXPECT_EQ(kernel.listings, c.listingsSecond);
        EXPECT_EQ(kernel.askedById, c.askedByIdSecond);
        auto rates = network.latest();
        ASSERT_TRUE(rates.contains(7));
        EXPECT_DOUBLE_EQ(rates[7].in, c.in);
    }
}

TEST(NetworkSampler, AnUnanswerableKernelLeavesTheRatesAsTheyWere) {
    FakeKernel kernel;
    kernel.tcp = {{11, FakeKernel::socket(11, {0, 0})}};
    kernel.open[7] = FakeKernel::sockets({11});
    NetworkSampler::System system = kernel.system();
    bool answers = true;
    // Only this thread's passes are answered: the sampler's own thread, which the first
    // `latest()` starts, makes one pass at a time of its own, which could fall between these.
    const auto tester = std::this_thread::get_id();
    // The thread is compared first, so the sampler's own thread never reads the flag or the
    // kernel's sockets while the test changes them.
    auto answered = [&] { return std::this_thread::get_id() == tester && answers; };
    auto listing = system.tcpSockets;
    system.tcpSockets = [&]() -> std::optional<std::unordered_map<uint64_t, TcpSocket>> {
        return answered() ? listing() : std::nullopt;
    };
    auto byId = system.tcpCounters;
    system.tcpCounters = [&](const std::unordered_map<uint64_t, TcpSocketId>& wanted)
        -> std::optional<std::unordered_map<uint64_t, TcpCounters>> {
        return answered() ? byId(wanted) : std::nullopt;
    };
    NetworkSampler network(std::chrono::hours(1), system);
    network.watch({7});
    network.pass(0);
    kernel.tcp[11].counters = {400, 0};
    network.pass(2);
    ASSERT_EQ(network.latest()[7].in, 200);

    answers = false;
    kernel.tcp[11].counters = {9000, 0};
    network.pass(4);
    EXPECT_EQ(network.latest()[7].in, 200);
    answers = true;
    // The unanswered pass at 4 must not move the baseline: the growth runs from 400 at second 2 to
    // 9000 at second 6, so 8600 bytes over 4 seconds.
    network.pass(6); // against the last reading that was answered
    EXPECT_EQ(network.latest()[7].in, 8600.0 / 4);
}

TEST(NetworkSampler, StartsOneThreadAndStopsAtOnce) {
    // The counter and its lock stand outside the block because the sampler's thread uses them
    // until the destructor has ended it.
    int passes = 0;
    std::mutex lock;
    {
        NetworkSampler::System system;
        system.descriptors = [&](int32_t) -> std::optional<std::vector<ProcessStats::Descriptor>> {
            std::lock_guard guard(lock);
            ++passes;
            return std::nullopt;
        };
        NetworkSampler network(std::chrono::hours(1), system);
        network.watch({1});
        EXPECT_TRUE(network.latest().empty());
        network.latest();
    } // the destructor wakes the thread from its hour-long wait
    // Read without the lock, which relies on the thread being over. Zero is allowed as well as
    // one, as the sampler may be destroyed before its thread gets to a pass; two would mean that
    // the second call had started another thread or pass.
    EXPECT_LE(passes, 1);
}

} // namespace
