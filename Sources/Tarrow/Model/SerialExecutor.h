#pragma once
// One background thread (a core `SerialWorker`) that runs posted jobs one after another, in
// the order they were posted, numbering them for the watchdog. Each refresh loop of the app
// model has its own, so a slow loop never holds up another and a loop never overlaps itself.
//
// `run` is the pattern of every loop: slow work here, then its result handed to an object
// on the GUI thread (`OffGuiThread::handBack`), and dropped when that object is gone by then.

#include "Model/OffGuiThread.h"
#include "System/SerialWorker.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class SerialExecutor {
public:
    explicit SerialExecutor(std::string name);
    // Lets the running job finish, drops the queued ones and ends the thread.
    ~SerialExecutor() = default;
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    const std::string& name() const { return name_; }

    void post(std::function<void()> job);

    // Runs `work()` on this executor, then `publish(*receiver, result)` on the GUI thread
    // if `receiver` still exists. Call from the GUI thread.
    template <typename Receiver, typename Work, typename Publish>
    void run(Receiver* receiver, Work work, Publish publish) {
        post([target = QPointer<Receiver>(receiver), work = std::move(work), publish = std::move(publish)]() mutable {
            OffGuiThread::handBack(target, [publish = std::move(publish), result = work()](Receiver& to) mutable {
                publish(to, std::move(result));
            });
        });
    }
    // Blocks until every job posted before the call has run. Call from another thread, while
    // this executor lives.
    void waitForPosted();

    // The number of the job running now (jobs are numbered from 1 in posting order), none
    // while idle. Read from any thread.
    std::optional<uint64_t> runningJob() const;
    // The number of jobs posted so far. Read from any thread.
    uint64_t postedJobs() const { return posted_.load(); }

private:
    std::string name_;
    std::atomic<uint64_t> posted_{0};
    std::atomic<uint64_t> running_{0};
    // Last: it stops first, before the counters its jobs set go away.
    SerialWorker worker_;
};
