#pragma once
// Per-process network rates, kept ready by a thread of its own so that a refresh never
// waits: every pass finds the sockets of the watched processes through their open
// descriptors, asks the kernel for their byte counters, and differences each socket with
// itself. TCP only; no process is started.
//
// The kernel lists every TCP socket only when a watched process holds a socket the last
// listing did not know, or one it knew is gone; otherwise each known TCP socket is asked for
// by its identity, which spares the kernel a walk over all its sockets. A socket the listing
// did not have (another kind, or a TCP socket not connected yet) is looked for again in a
// listing at least every `otherSocketsListedEvery` seconds.

#include "Platform/NetworkSockets.h"
#include "Platform/ProcessStats.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class NetworkSampler {
public:
    struct Rates {
        double in = 0; // bytes per second
        double out = 0;
    };
    // What the sampler asks of the system; tests replace it.
    struct System {
        std::function<std::optional<std::unordered_map<uint64_t, NetworkSockets::TcpSocket>>()> tcpSockets =
            NetworkSockets::tcpSockets;
        std::function<std::optional<std::unordered_map<uint64_t, NetworkSockets::TcpCounters>>(
            const std::unordered_map<uint64_t, NetworkSockets::TcpSocketId>&)>
            tcpCounters = NetworkSockets::tcpCounters;
        std::function<std::optional<std::vector<ProcessStats::Descriptor>>(int32_t pid)> descriptors =
            ProcessStats::descriptors;
    };

    explicit NetworkSampler(std::chrono::milliseconds interval = std::chrono::seconds(2));
    NetworkSampler(std::chrono::milliseconds interval, System system);
    // Stops the thread and waits for it.
    ~NetworkSampler();
    NetworkSampler(const NetworkSampler&) = delete;
    NetworkSampler& operator=(const NetworkSampler&) = delete;

    // The processes the next passes measure.
    void watch(std::unordered_set<int32_t> pids);
    // The rates of the last two passes by process; starts the thread on the first call, so
    // that call returns nothing.
    std::unordered_map<int32_t, Rates> latest();
    // One pass at `now` (seconds on a steady clock), as the thread runs it.
    void pass(double now);

    static constexpr double otherSocketsListedEvery = 30;

private:
    void loop();
    using SocketCounters = std::map<uint64_t, NetworkSockets::TcpCounters>; // by inode
    // The counters of the given sockets: by identity where the last listing knew them all,
    // else from a new listing; none when the kernel cannot be asked.
    std::optional<SocketCounters> socketCounters(const std::unordered_set<uint64_t>& inodes, double now);

    std::chrono::milliseconds interval_;
    System system_;

    std::mutex lock_; // guards the fields below
    std::condition_variable wake_;
    std::unordered_set<int32_t> pids_;
    std::unordered_map<int32_t, Rates> rates_;
    bool stopping_ = false;
    std::thread thread_;

    std::mutex passLock_; // one pass at a time; guards the fields below
    std::unordered_map<int32_t, SocketCounters> previous_;
    std::optional<double> previousAt_;
    // Of the watched sockets at the last listing: the TCP ones and the others.
    std::unordered_map<uint64_t, NetworkSockets::TcpSocketId> listedTcp_;
    std::unordered_set<uint64_t> listedOther_;
    std::optional<double> listedAt_;
};
