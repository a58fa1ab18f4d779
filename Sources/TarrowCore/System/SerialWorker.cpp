/*
 * Jobs pass through one queue under one lock, and a single condition variable signals both new
 * work and finished work, hence `notify_all` throughout.
 */
#include "System/SerialWorker.h"

#include <pthread.h>

// The thread starts inside this initialiser, so `thread_` must stay the last member: `loop` uses
// the others at once.
SerialWorker::SerialWorker(std::string name) : name_(std::move(name)), thread_([this] { loop(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void SerialWorker::waitUntilIdle() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return jobs_.empty() && !running_; });
}

void SerialWorker::loop() {
    ::pthread_setname_np(::pthread_self(), name_.substr(0, 15).c_str());
    std::unique_lock guard(lock_);
    while (true) {
        changed_.wait(guard, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        guard.unlock();
        // Runs unlocked so that jobs can be posted meanwhile, even by the job itself.
        job();
        guard.lock();
        running_ = false;
        changed_.notify_all();
    }
}
