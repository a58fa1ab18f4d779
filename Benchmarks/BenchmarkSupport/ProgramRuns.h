#pragma once
// Timing programs started the way Claude Code starts its hooks and status line: a fresh
// process with its input from a file, its output thrown away, the caller waiting for it.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// This process's environment with some variables set (a value) or taken out (none).
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes);
    char** data() { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

// Runs `args` (args[0] a path) with standard input from `inputFile` and its output, or its
// standard output into `outputFile` when one is given; the exit status, -1 when it could not
// start or did not exit.
int runAndWait(const std::vector<std::string>& args, const std::string& inputFile, char** envp,
               const std::string& outputFile = "/dev/null");

// One run of `args` with no input and its standard output into `outputFile`, measured: its exit
// status (-1 as above), its wall time, the processor time it and the children it waited for used,
// and its peak resident memory as wait4 reports it for that child alone. Until its exec a child shares this process's
// memory, and the kernel keeps that size as the child's peak when it is larger: so this process hands its free memory
// back and resets its own peak first, and `floorMegabytes` tells its size then, below which a child's peak cannot be
// told.
struct MeasuredRun {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    double floorMegabytes = 0;
};
MeasuredRun runMeasured(const std::vector<std::string>& args, char** envp, const std::string& outputFile);

// Wall times in microseconds of `pairs` runs of each, interleaved, alternating which goes
// first so that neither always runs on a warmer cache.
struct InterleavedTimes {
    std::vector<double> first, second;
};
InterleavedTimes timeInterleaved(int pairs, const std::function<void()>& first, const std::function<void()>& second);

double median(std::vector<double> values);
