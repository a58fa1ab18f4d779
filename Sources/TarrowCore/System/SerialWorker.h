#pragma once
// One background thread that runs the jobs posted to it one after another, in the order
// posted. The monitor reads past transcripts and Codex's files on workers of its own so that
// a refresh never waits for them, and each refresh loop of the app runs on one.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class SerialWorker {
public:
    // `name` labels the thread (at most 15 characters are kept).
    explicit SerialWorker(std::string name);
    // Lets a running job finish, drops the jobs not yet started and joins the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job);
    // Blocks until no job is queued or running.
    void waitUntilIdle();

private:
    void loop();

    std::string name_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
