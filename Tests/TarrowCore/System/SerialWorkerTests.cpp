/*
 * Checks that a worker runs its jobs singly, in posting order and on a thread of its own, that
 * waiting for idle covers the job in progress, and that destruction finishes that job but drops
 * the queue. Jobs report back through atomics and a locked vector, and promises hold a job in
 * place until the test lets it go.
 */
#include "System/SerialWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

TEST(SerialWorkerThreads, RunsJobsOneAfterAnotherInPostingOrderOffTheCallersThread) {
    std::mutex lock;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onCaller{false};
    const std::thread::id caller = std::this_thread::get_id();
    SerialWorker worker("test");
    for (int i = 0; i < 50; ++i)
        worker.post([&, i] {
            // The count goes up on entry and down at the end, so a job starting inside another
            // would read 2.
            if (++running > 1) overlapped = true;
            if (std::this_thread::get_id() == caller) onCaller = true;
            {
                std::lock_guard guard(lock);
                order.push_back(i);
            }
            --running;
        });
    // The asserts below read the vector without the lock, which is fine only once no job is left.
    worker.waitUntilIdle();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
}

TEST(SerialWorkerThreads, WaitingUntilIdleWaitsForTheRunningJob) {
    SerialWorker worker("test");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    worker.post([&, released] {
        started = true;
        released.wait();
        finished = true;
    });
    while (!started) std::this_thread::yield();
    std::thread waiter([&] { worker.waitUntilIdle(); });
    release.set_value();
    waiter.join();
    EXPECT_TRUE(finished);
}

TEST(SerialWorkerThreads, EndingLetsTheRunningJobFinishAndDropsTheQueuedOnes) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> queuedRan{false};
    // Lets the running job go on only once the queued job is dropped, which the ending worker does.
    auto releaseWhenDropped = std::shared_ptr<void>(nullptr, [&](void*) { release.set_value(); });
    {
        SerialWorker worker("test");
        worker.post([&, released] {
            started = true;
            released.wait();
            finished = true;
        });
        // The closure takes over the test's reference, so destroying it unrun calls the deleter,
        // which releases the first job.
        worker.post([&, releaseWhenDropped = std::move(releaseWhenDropped)] { queuedRan = true; });
        while (!started) std::this_thread::yield();
    }
    EXPECT_TRUE(finished);
    EXPECT_FALSE(queuedRan);
}
