/*
 * Turns the byte counters of TCP sockets into receive and send rates per watched process. A
 * background thread repeats a pass that goes from each process's descriptors to socket inodes,
 * from those to counters, and compares them with the previous pass. `lock_` guards what callers
 * and the thread exchange, while `passLock_` guards the baselines that passes hand to each other.
 */
#include "Activity/NetworkSampler.h"

NetworkSampler::NetworkSampler(std::chrono::milliseconds interval) : NetworkSampler(interval, System{}) {}

NetworkSampler::NetworkSampler(std::chrono::milliseconds interval, System system)
    : interval_(interval), system_(std::move(system)) {}

NetworkSampler::~NetworkSampler() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    // The lock has to be free before the join, since the loop needs it to wait and to see
    // `stopping_`.
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void NetworkSampler::watch(std::unordered_set<int32_t> pids) {
    std::lock_guard guard(lock_);
    pids_ = std::move(pids);
}

std::unordered_map<int32_t, NetworkSampler::Rates> NetworkSampler::latest() {
    std::lock_guard guard(lock_);
    // The thread starts with the first request, not with construction. Rates need two passes, so
    // early calls return an empty map.
    if (!thread_.joinable() && !stopping_) thread_ = std::thread([this] { loop(); });
    return rates_;
}

void NetworkSampler::loop() {
    auto start = std::chrono::steady_clock::now();
    while (true) {
        double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pass(now);
        std::unique_lock guard(lock_);
        // With the condition, a spurious wake-up does not shorten the interval; only stopping ends
        // the loop.
        if (wake_.wait_for(guard, interval_, [this] { return stopping_; })) return;
    }
}

void NetworkSampler::pass(double now) {
    std::unordered_set<int32_t> pids;
    {
        std::lock_guard guard(lock_);
        pids = pids_;
    }
    std::lock_guard passGuard(passLock_);
    std::unordered_map<int32_t, std::vector<uint64_t>> socketsOf;
    std::unordered_set<uint64_t> inodes;
    for (int32_t pid : pids) {
        auto open = system_.descriptors(pid);
        if (!open) continue; // gone or not ours: no baseline
        auto& held = socketsOf[pid];
        for (const auto& descriptor : *open) {
            if (auto inode = ProcessStats::socketInode(descriptor.target)) {
                held.push_back(*inode);
                inodes.insert(*inode);
            }
        }
    }
    auto sockets = socketCounters(inodes, now);
    // The baseline and its time stay too: after passes at 0 and 4 s with a failure at 2 s, the
    // bytes are divided by 4 s.
    if (!sockets) return; // the rates stay as they were

    std::unordered_map<int32_t, SocketCounters> current;
    for (const auto& [pid, inodesOfPid] : socketsOf) {
        SocketCounters& counters = current[pid];
        for (uint64_t inode : inodesOfPid)
            if (auto found = sockets->find(inode); found != sockets->end()) counters[inode] = found->second;
    }

    std::unordered_map<int32_t, Rates> rates;
    double interval = previousAt_ ? now - *previousAt_ : 0;
    if (interval > 0) {
        for (const auto& [pid, counters] : current) {
            auto before = previous_.find(pid);
            // A process seen for the first time gets a baseline now and a rate from the next pass
            // on.
            if (before == previous_.end()) continue;
            uint64_t in = 0;
            uint64_t out = 0;
            // Each socket against itself: one that closed or opened since adds nothing.
            for (const auto& [inode, counter] : counters) {
                auto was = before->second.find(inode);
                if (was == before->second.end()) continue;
                // The counters are unsigned, so a smaller value than before is skipped rather than
                // wrapping to a huge difference.
                if (counter.received >= was->second.received) in += counter.received - was->second.received;
                if (counter.sent >= was->second.sent) out += counter.sent - was->second.sent;
            }
            // For example, 3000 bytes received in 2 s give 1500 per second.
            rates[pid] = {static_cast<double>(in) / interval, static_cast<double>(out) / interval};
        }
    }
    previous_ = std::move(current);
    previousAt_ = now;
    if (interval > 0) {
        std::lock_guard guard(lock_);
        rates_ = std::move(rates);
    }
}

std::optional<NetworkSampler::SocketCounters> NetworkSampler::socketCounters(const std::unordered_set<uint64_t>& inodes,
                                                                             double now) {
    const bool otherListedLongAgo = !listedAt_ || !(now - *listedAt_ < otherSocketsListedEvery);
    bool list = false;
    std::unordered_map<uint64_t, NetworkSockets::TcpSocketId> known;
    for (uint64_t inode : inodes) {
        // Known TCP sockets need no listing. Sockets the last listing did not show as TCP ask for
        // one only once `otherSocketsListedEvery` has passed; otherwise they would force one on
        // every pass.
        if (auto found = listedTcp_.find(inode); found != listedTcp_.end()) known.emplace(inode, found->second);
        else if (listedOther_.contains(inode)) list = list || otherListedLongAgo;
        else list = true; // opened since the last listing
    }
    if (!list) {
        // One of them gone or replaced: a listing tells which.
        if (auto answered = system_.tcpCounters(known)) return SocketCounters(answered->begin(), answered->end());
    }

    auto all = system_.tcpSockets();
    // Returns before the remembered listing is cleared, so a failure leaves it usable.
    if (!all) return std::nullopt;
    SocketCounters counters;
    listedTcp_.clear();
    listedOther_.clear();
    for (uint64_t inode : inodes) {
        if (auto found = all->find(inode); found != all->end()) {
            listedTcp_.emplace(inode, found->second.id);
            counters.emplace(inode, found->second.counters);
        } else {
            listedOther_.insert(inode);
        }
    }
    listedAt_ = now;
    return counters;
}
