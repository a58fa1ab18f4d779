#pragma once
// A read that runs on a worker thread of its own so that the activity cycle never waits for
// it, with at most one read queued or running: asking again while one is in flight does
// nothing. The monitor reads past transcripts and Codex's files this way.

#include "System/SerialWorker.h"

#include <functional>
#include <mutex>
#include <string>

class BackgroundReader {
public:
    // `name` labels the worker thread.
    explicit BackgroundReader(std::string name) : worker_(std::move(name)) {}

    // Queues `read` unless a read is queued or running.
    void start(std::function<void()> read);
    // Blocks until no read is queued or running.
    void waitUntilIdle() { worker_.waitUntilIdle(); }

private:
    std::mutex lock_; // guards `reading_`; never held while a read runs
    bool reading_ = false;
    // Last: it stops first, so no read runs on a reader that is going away.
    SerialWorker worker_;
};
