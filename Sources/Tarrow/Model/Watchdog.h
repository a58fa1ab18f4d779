#pragma once
// Tells, once per job, when a job of a serial executor has run longer than a limit. The
// refresh loops have no time-out of their own: a job that hangs (a tool that never ends,
// a read that blocks) keeps its loop turned away for good, and this is how it shows.

#include "Model/SerialExecutor.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class Watchdog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Report = std::function<void(const std::string& line)>;

    // `report` receives one line per hung job; by default it goes to standard error.
    Watchdog(std::vector<const SerialExecutor*> executors, std::chrono::seconds limit, Clock clock = {},
             Report report = {});

    // Looks at every executor; call it regularly (every few seconds) from one thread. A job
    // counts from the first check that saw it running.
    void check();

private:
    struct Seen {
        uint64_t job = 0;
        std::chrono::steady_clock::time_point since;
        bool reported = false;
    };

    std::vector<const SerialExecutor*> executors_;
    std::chrono::seconds limit_;
    Clock clock_;
    Report report_;
    std::map<const SerialExecutor*, Seen> seen_;
};
