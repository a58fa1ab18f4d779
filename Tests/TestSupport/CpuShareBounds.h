#pragma once
// What the kernel's clocks allow a process's processor share to be between two samples that
// each read it at some moment of their own. A sampler on a crowded machine may be slow and the
// process may get any part of the core it asks for, so a live figure is checked against these
// bounds rather than against the share the process was meant to get.

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

struct CpuShareBounds {
    double least = 0; // percent of one core
    double most = 0;

    // Seconds on `which` clock: a process's processor time, or CLOCK_BOOTTIME, the samplers' clock.
    static double seconds(clockid_t which) {
        timespec now{};
        ::clock_gettime(which, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    }

    // The processor time `pid` has had, in seconds; none when it can't be read.
    static double used(pid_t pid) {
        clockid_t clock{};
        return ::clock_getcpuclockid(pid, &clock) == 0 ? seconds(clock) : 0;
    }

    // Waits until `pid` has had `amount` more processor time than it had at `from`, however
    // small a share of a core a crowded machine gives it; at most `patience`.
    static void waitUntilUsed(pid_t pid, double from, std::chrono::duration<double> amount,
                              std::chrono::seconds patience = std::chrono::seconds(120)) {
        const double givenUp = seconds(CLOCK_BOOTTIME) + static_cast<double>(patience.count());
        while (used(pid) < from + amount.count() && seconds(CLOCK_BOOTTIME) < givenUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Runs `first`, waits, runs `second`; reads `pid`'s processor time and the boot-time clock
    // just before and just after each. The wait lasts at least `pause`, and until the process
    // has had half a second of processor time since `first`: the stat file counts whole clock
    // ticks, so a short wait on a crowded machine, where the process gets little of a core,
    // would leave bounds as wide as the share itself.
    template <typename First, typename Second>
    static CpuShareBounds around(pid_t pid, First&& first, std::chrono::milliseconds pause, Second&& second) {
        clockid_t clock{};
        if (::clock_getcpuclockid(pid, &clock) != 0) return {};
        struct Moment {
            double cpu; // the process's processor time, in seconds
            double at;  // seconds since boot, the samplers' clock
        };
        auto moment = [&] { return Moment{seconds(clock), seconds(CLOCK_BOOTTIME)}; };

        const Moment beforeFirst = moment();
        first();
        const Moment afterFirst = moment();
        std::this_thread::sleep_for(pause);
        waitUntilUsed(pid, afterFirst.cpu, std::chrono::milliseconds(500));
        const Moment beforeSecond = moment();
        second();
        const Moment afterSecond = moment();

        // The stat file counts whole clock ticks, each of its two times cut down, and may trail
        // the process's clock by up to a tick more.
        const double slack = 3.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
        const double leastUsed = beforeSecond.cpu - afterFirst.cpu - slack;
        const double mostUsed = afterSecond.cpu - beforeFirst.cpu + slack;
        return {leastUsed / (afterSecond.at - beforeFirst.at) * 100,
                mostUsed / (beforeSecond.at - afterFirst.at) * 100};
    }
};
