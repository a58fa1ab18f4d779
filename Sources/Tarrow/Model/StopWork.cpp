/*
 * Stops the session and resources of a request and counts what could not be stopped. Each item is
 * ended either by its own stop command, judged by that command's result, or by a signal to its
 * process. The signalled processes gather in one list that `run` waits on once at the end, so they
 * share a single wait and a sent signal alone does not count as success.
 */
#include "Model/StopWork.h"

#include "Platform/ProcessInfo.h"

#include <csignal>

namespace StopWork {

namespace {

// An empty stop command counts as none. `stop` and `signalledPids` share this test so that they
// agree on which resources are signalled.
bool signalsPid(const Resource& resource) {
    return !(resource.stop && !resource.stop->empty()) && resource.kind == Resource::Kind::process && resource.pid &&
           *resource.pid >= 1;
}

// True when the recorded process got the signal; it is then added to `signalled`.
bool terminate(int32_t pid, const StopRequest& request, const Tools& tools,
               std::vector<Processes::Started>& signalled) {
    // A pid can be reused by another process, so one without a recorded start is refused, and the
    // start goes along with the signal.
    auto started = request.starts.find(pid);
    if (started == request.starts.end() || !tools.terminate) return false;
    if (tools.terminate(pid, started->second) != Processes::Signalled::sent) return false;
    signalled.push_back({pid, started->second.seconds});
    return true;
}

bool stop(const Resource& resource, const StopRequest& request, const Tools& tools,
          std::vector<Processes::Started>& signalled) {
    // The command takes precedence: a resource that has both a command and a pid is not signalled.
    if (resource.stop && !resource.stop->empty()) {
        const std::vector<std::string>& command = *resource.stop;
        auto result = tools.run(command.front(), {command.begin() + 1, command.end()}, commandTimeout);
        // No result at all is a failure, like a result that is not ok.
        return result && result->ok();
    }
    if (signalsPid(resource)) return terminate(*resource.pid, request, tools, signalled);
    return false; // nothing to run and no process of its own
}

} // namespace

Tools Tools::system() {
    Tools tools;
    tools.terminate = [](int32_t pid, Instant started) {
        return Processes::signalIfStarted(pid, started.seconds, SIGTERM);
    };
    tools.startOf = [](int32_t pid) -> std::optional<Instant> {
        auto started = ProcessInfo::startedAt(pid);
        if (!started) return std::nullopt;
        return Instant{*started};
    };
    tools.awaitEnds = &Processes::waitForEnds;
    return tools;
}

Outcome run(const StopRequest& request, const Tools& tools) {
    Outcome outcome;
    std::vector<Processes::Started> signalled;
    if (request.session) {
        ++outcome.total;
        int32_t pid = request.session->live.pid;
        // A session with a pid below 1 has no process to signal; it counts in the total but not as
        // a failure.
        if (pid >= 1 && !terminate(pid, request, tools, signalled)) ++outcome.failures;
    }
    for (const TrackedResource& target : request.targets) {
        ++outcome.total;
        if (!stop(target.resource, request, tools, signalled)) ++outcome.failures;
    }
    if (signalled.empty()) return outcome;
    // Without a way to wait, none is known to have ended.
    const std::vector<bool> ended =
        tools.awaitEnds ? tools.awaitEnds(signalled, tools.endWait) : std::vector<bool>(signalled.size(), false);
    // Only items whose signal was sent are in this list, so no item fails twice. With three items,
    // one refused and one of two signalled still running, the outcome is 2 failures of 3. An
    // answer shorter than the list counts the rest as still running.
    for (size_t index = 0; index < signalled.size(); ++index)
        if (index >= ended.size() || !ended[index]) ++outcome.failures;
    return outcome;
}

std::string message(const Outcome& outcome) {
    if (outcome.failures == 0)
        return outcome.total == 1 ? "Stopped 1 item." : "Stopped " + std::to_string(outcome.total) + " items.";
    return std::to_string(outcome.failures) + " of " + std::to_string(outcome.total) + " couldn\u2019t be stopped.";
}

// Lists the candidates, session first, without looking at `starts`; `run` may still refuse some of
// them.
std::vector<int32_t> signalledPids(const StopRequest& request) {
    std::vector<int32_t> pids;
    if (request.session && request.session->live.pid >= 1) pids.push_back(request.session->live.pid);
    for (const TrackedResource& target : request.targets)
        if (signalsPid(target.resource)) pids.push_back(*target.resource.pid);
    return pids;
}

} // namespace StopWork
