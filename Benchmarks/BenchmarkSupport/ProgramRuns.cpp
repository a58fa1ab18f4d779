/*
 * Starts child programs with posix_spawn and waits for them, with or without measuring. Both
 * runAndWait and runMeasured go through start, which ties the three standard streams to files, and
 * then reap the child themselves. The envp they pass on is what ChildEnvironment::data() supplies,
 * so that object has to outlive the spawn. timeInterleaved and median are independent of
 * processes: one collects wall times of two callables, the other reduces such a list to one
 * number.
 */
#include "BenchmarkSupport/ProgramRuns.h"

#include "BenchmarkSupport/BenchmarkSupport.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>

extern char** environ;

ChildEnvironment::ChildEnvironment(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const bool changed = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
            // The size check keeps the index below in range, and the '=' check demands a whole
            // name: a change to PATH leaves PATHEXT=x alone, since the character after the prefix
            // is E.
            return entry.size() > change.first.size() && entry.starts_with(change.first) &&
                   entry[change.first.size()] == '=';
        });
        if (!changed) entries_.emplace_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value) entries_.push_back(name + "=" + *value);
    // Pointers are taken only once entries_ is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (auto& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
}

namespace {

// Starts `args` with its standard streams from and to the files named; -1 when it cannot start.
pid_t start(const std::vector<std::string>& args, const std::string& inputFile, char** envp,
            const std::string& outputFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, and the path is used as given, without a PATH
    // search.
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

} // namespace

int runAndWait(const std::vector<std::string>& args, const std::string& inputFile, char** envp,
               const std::string& outputFile) {
    const pid_t pid = start(args, inputFile, envp, outputFile);
    if (pid < 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status, so it gives -1 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

MeasuredRun runMeasured(const std::vector<std::string>& args, char** envp, const std::string& outputFile) {
    MeasuredRun run;
    ::malloc_trim(0);
    // Comes after malloc_trim, so that the peak restarts from the trimmed size. When the file
    // cannot be opened the run goes on without the reset.
    if (std::FILE* peak = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", peak); // resets this process's peak resident size to the present one
        std::fclose(peak);
    }
    run.floorMegabytes = residentBytes() / (1024.0 * 1024.0);
    // The clock starts before the spawn, so the wall time includes creating the process.
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = start(args, "/dev/null", envp, outputFile);
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Seconds and microseconds are summed apart: 1.9 s user and 0.3 s system give 1 + 1,200,000 /
    // 1e6 = 2.2.
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return run;
}

InterleavedTimes timeInterleaved(int pairs, const std::function<void()>& first, const std::function<void()>& second) {
    InterleavedTimes times;
    auto timed = [](const std::function<void()>& run, std::vector<double>& into) {
        auto start = std::chrono::steady_clock::now();
        run();
        into.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    };
    for (int i = 0; i < pairs; ++i) {
        // Three pairs run as first, second; second, first; first, second. Entry i of both lists
        // still belongs to pair i.
        if (i % 2) {
            timed(second, times.second);
            timed(first, times.first);
        } else {
            timed(first, times.first);
            timed(second, times.second);
        }
    }
    return times;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
