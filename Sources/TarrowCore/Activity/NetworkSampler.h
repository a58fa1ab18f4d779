#pragma once
// Per-process network rates, kept ready by a thread of its own so that a refresh never
// waits: every pass asks the kernel for the TCP sockets with their byte counters, finds
// the sockets of the watched processes through their open descriptors, and differences
// each socket with itself. TCP only; no process is started.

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
    using Sockets = std::function<std::optional<std::unordered_map<uint64_t, NetworkSockets::TcpCounters>>()>;
    using Descriptors = std::function<std::optional<std::vector<ProcessStats::Descriptor>>(int32_t pid)>;

    explicit NetworkSampler(std::chrono::milliseconds interval = std::chrono::seconds(2),
                            Sockets sockets = NetworkSockets::tcpSockets,
                            Descriptors descriptors = ProcessStats::descriptors);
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

private:
    void loop();

    std::chrono::milliseconds interval_;
    Sockets sockets_;
    Descriptors descriptors_;

    std::mutex lock_; // guards the fields below
    std::condition_variable wake_;
    std::unordered_set<int32_t> pids_;
    std::unordered_map<int32_t, Rates> rates_;
    bool stopping_ = false;
    std::thread thread_;

    std::mutex passLock_; // one pass at a time; guards the previous reading
    using SocketCounters = std::map<uint64_t, NetworkSockets::TcpCounters>; // by inode
    std::unordered_map<int32_t, SocketCounters> previous_;
    std::optional<double> previousAt_;
};
