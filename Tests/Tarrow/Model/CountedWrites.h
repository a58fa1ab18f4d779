#pragma once
// A settings file's writer that only counts: each write's text and the thread it ran on.

#include "Model/Settings.h"
#include "TestSupport/Patience.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Writes through a stand-in for the file, noting each write's text and thread.
struct CountedWrites {
    struct Write {
        std::string text;
        std::thread::id thread;
    };
    std::mutex lock;
    std::condition_variable written;
    std::vector<Write> writes;

    Settings::Writer writer() {
        return [this](const std::string&, const std::string& text) {
            std::lock_guard guard(lock);
            writes.push_back({text, std::this_thread::get_id()});
            written.notify_all();
            return true;
        };
    }
    // Waits for the first write, as long as a loaded machine may take.
    bool waitForOne() {
        std::unique_lock guard(lock);
        return written.wait_for(guard, std::chrono::milliseconds(Patience::milliseconds),
                                [this] { return !writes.empty(); });
    }
    size_t count() {
        std::lock_guard guard(lock);
        return writes.size();
    }
};
