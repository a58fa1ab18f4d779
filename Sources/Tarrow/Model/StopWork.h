#pragma once
// Carrying out a confirmed stop request, off the GUI thread: the session's own process
// first, then each target in turn. A target with a stop command runs it; a process without
// one gets the termination signal. A signal goes only to the process the request recorded:
// a pid that another process has been given since is left alone and counts as not stopped.
// Sending the signal is not stopping: the processes signalled are then waited for, all at
// once and for a short while, and one still running after it counts as not stopped. The
// termination signal is the only one sent: the user asked to stop, not to kill.

#include "Model/ModelTypes.h"

#include "Platform/Processes.h"
#include "Support/Instant.h"
#include "System/CommandRunner.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace StopWork {

// How long a stop or suspend command may run.
inline constexpr double commandTimeout = 60;
// How long the processes signalled have to end. A program that tidies up on the signal
// (writes out what it holds, closes its connections) ends well within it, and the user who
// asked waits no longer than this for the result.
inline constexpr std::chrono::milliseconds endWait{5000};

struct Tools {
    // Runs a stop command: the tool's name, its arguments, the time-out. None when the tool
    // is not on the search path.
    std::function<std::optional<CommandRunner::Result>(const std::string&, const std::vector<std::string>&, double)>
        run = [](const std::string& tool, const std::vector<std::string>& arguments, double timeout) {
            return CommandRunner::tool(tool, arguments, timeout);
        };
    // Sends SIGTERM to the pid while it is the process that started at that moment.
    std::function<Processes::Signalled(int32_t pid, Instant started)> terminate;
    // When the process with this pid started; none when there is none.
    std::function<std::optional<Instant>(int32_t pid)> startOf;
    // Waits for the processes, each named by its pid and start, to end, at most the time
    // given and all at once; whether each ended.
    std::function<std::vector<bool>(const std::vector<Processes::Started>&, std::chrono::milliseconds)> awaitEnds;
    // The wait given to `awaitEnds`.
    std::chrono::milliseconds endWait = StopWork::endWait;

    // The system's own: the search path's tools, the process table, real signals.
    static Tools system();
};

struct Outcome {
    int failures = 0;
    int total = 0; // the targets, and the session when there is one
};

Outcome run(const StopRequest& request, const Tools& tools);

// "Stopped 1 item.", "Stopped 3 items.", "1 of 3 couldn’t be stopped."
std::string message(const Outcome& outcome);

// The pids a request signals: the session's process, and each process target without a
// stop command.
std::vector<int32_t> signalledPids(const StopRequest& request);

} // namespace StopWork
