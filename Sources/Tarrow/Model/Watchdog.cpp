/*
 * Compares the job each executor is running with the one remembered from earlier checks, and
 * reports it when its age passes the limit. Only check() touches the remembered entries, and an
 * idle executor loses its entry.
 */
#include "Model/Watchdog.h"

#include <cstdio>

Watchdog::Watchdog(std::vector<const SerialExecutor*> executors, std::chrono::seconds limit, Clock clock, Report report)
    : executors_(std::move(executors)), limit_(limit), clock_(std::move(clock)), report_(std::move(report)) {
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
    if (!report_) report_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

void Watchdog::check() {
    auto now = clock_();
    for (const SerialExecutor* executor : executors_) {
        auto job = executor->runningJob();
        if (!job) {
            seen_.erase(executor);
            continue;
        }
        auto& seen = seen_[executor];
        // A different job number restarts both the age and the report flag, so short jobs in a row
        // do not add up to one long one.
        if (seen.job != *job) seen = Seen{*job, now, false};
        if (seen.reported || now - seen.since <= limit_) continue;
        seen.reported = true;
        // Rounds down: 630 seconds reads as 10 minutes.
        auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - seen.since).count();
        report_("Tarrow: the " + executor->name() + " work has been running for " + std::to_string(minutes) +
                " minutes; its refreshes wait until it ends.");
    }
}
