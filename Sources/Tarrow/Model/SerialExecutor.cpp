/*
 * Wraps each job so that `running_` holds its number while it runs and 0 afterwards, and keeps a
 * `WorkInHand` hold from posting until the job is done.
 */
#include "Model/SerialExecutor.h"

#include "Model/WorkInHand.h"

#include <future>

SerialExecutor::SerialExecutor(std::string name) : name_(std::move(name)), worker_(name_) {}

void SerialExecutor::post(std::function<void()> job) {
    uint64_t number = ++posted_;
    worker_.post([this, number, job = std::move(job), held = WorkInHand::begin()]() mutable {
        running_ = number;
        job();
        running_ = 0;
        held.reset(); // done, whenever the worker lets go of the job
    });
}

void SerialExecutor::waitForPosted() {
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    // A marker behind all earlier jobs. Waiting from a job on this same executor would never end.
    post([&reached] { reached.set_value(); });
    done.wait();
}

std::optional<uint64_t> SerialExecutor::runningJob() const {
    uint64_t number = running_.load();
    if (number == 0) return std::nullopt;
    return number;
}
