#pragma once
// Starting a program and collecting what it prints: posix_spawn with standard input from
// /dev/null, both output pipes drained while the child runs, and a time-out after which the
// child's process group (the child and everything it started) gets SIGTERM, up to one more
// second, then SIGKILL. The child is always reaped.

#include <string>
#include <vector>

namespace Spawn {

struct Outcome {
    int status = -1;       // exit code; the signal number when a signal ended the child; -1 when unknown
    std::string out;       // standard output, as printed
    std::string err;       // standard error; "<path>: <errno text>" when the child could not be started
    bool timedOut = false; // the child outlived the time-out and was terminated
};

// Runs the executable at `path` (not searched for) with `arguments` (argument 0 is the
// path) and `environment` ("NAME=value" texts). Blocks for at most about `timeout` + 2 s;
// time-outs are bounded to about 31 years, so an infinite one waits for the child.
Outcome run(const std::string& path, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, double timeout);

} // namespace Spawn
