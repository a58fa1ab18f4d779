#pragma once
// What the kernel's clocks allow a process's processor share to be between two samples that
// each read it at some moment of their own. A sampler on a crowded machine may be slow and the
// process may get less than the core it asks for, so a live figure is checked against these
// bounds rather than against the share the process was meant to get.

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

struct CpuShareBounds {
    double least = 0; // percent of one core
    double most = 0;

    // Runs `first`, waits `pause`, runs `second`; reads `pid`'s processor time and the boot-time
    // clock just before and just after each.
    template <typename First, typename Second>
    static CpuShareBounds around(pid_t pid, First&& first, std::chrono::milliseconds pause, Second&& second) {
        clockid_t clock{};
        if (::clock_getcpuclockid(pid, &clock) != 0) return {};
        struct Moment {
            double cpu; // the process's processor time, in seconds
            double at;  // seconds since boot, the samplers' clock
        };
        auto seconds = [](clockid_t which) {
            timespec now{};
            ::clock_gettime(which, &now);
            return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
        };
        auto moment = [&] { return Moment{seconds(clock), seconds(CLOCK_BOOTTIME)}; };

        const Moment beforeFirst = moment();
        first();
        const Moment afterFirst = moment();
        std::this_thread::sleep_for(pause);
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
