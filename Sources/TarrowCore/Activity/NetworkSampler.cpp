#include "Activity/NetworkSampler.h"

NetworkSampler::NetworkSampler(std::chrono::milliseconds interval, Sockets sockets, Descriptors descriptors)
    : interval_(interval), sockets_(std::move(sockets)), descriptors_(std::move(descriptors)) {}

NetworkSampler::~NetworkSampler() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void NetworkSampler::watch(std::unordered_set<int32_t> pids) {
    std::lock_guard guard(lock_);
    pids_ = std::move(pids);
}

std::unordered_map<int32_t, NetworkSampler::Rates> NetworkSampler::latest() {
    std::lock_guard guard(lock_);
    if (!thread_.joinable() && !stopping_) thread_ = std::thread([this] { loop(); });
    return rates_;
}

void NetworkSampler::loop() {
    auto start = std::chrono::steady_clock::now();
    while (true) {
        double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pass(now);
        std::unique_lock guard(lock_);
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
    auto sockets = sockets_();
    if (!sockets) return; // the rates stay as they were

    std::unordered_map<int32_t, SocketCounters> current;
    for (int32_t pid : pids) {
        auto open = descriptors_(pid);
        if (!open) continue; // gone or not ours: no baseline
        SocketCounters& counters = current[pid];
        for (const auto& descriptor : *open) {
            auto inode = ProcessStats::socketInode(descriptor.target);
            if (!inode) continue;
            if (auto found = sockets->find(*inode); found != sockets->end()) counters[*inode] = found->second;
        }
    }

    std::unordered_map<int32_t, Rates> rates;
    double interval = previousAt_ ? now - *previousAt_ : 0;
    if (interval > 0) {
        for (const auto& [pid, counters] : current) {
            auto before = previous_.find(pid);
            if (before == previous_.end()) continue;
            uint64_t in = 0;
            uint64_t out = 0;
            // Each socket against itself: one that closed or opened since adds nothing.
            for (const auto& [inode, counter] : counters) {
                auto was = before->second.find(inode);
                if (was == before->second.end()) continue;
                if (counter.received >= was->second.received) in += counter.received - was->second.received;
                if (counter.sent >= was->second.sent) out += counter.sent - was->second.sent;
            }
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
