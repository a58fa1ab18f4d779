// Carrying out a stop on real processes: what ends on the termination signal counts as
// stopped, what runs on does not, and nothing stronger is ever sent.

#include "TermStandIns.h"

#include "Model/StopWork.h"
#include "TestSupport/Patience.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Takes = TermStandIn::Takes;

TrackedResource processTarget(const TermStandIn& process) {
    Resource resource{.id = "p" + std::to_string(process.pid()),
                      .kind = Resource::Kind::process,
                      .name = "sleep",
                      .started = process.started(),
                      .pid = process.pid()};
    return TrackedResource{resource, std::nullopt, true};
}

} // namespace

TEST(StopWork, OnlyWhatEndedOnTheSignalCountsAsStopped) {
    // `session` and `targets` say how each process takes the signal, and `failures` how many of
    // them must be counted as not stopped. Without a value in `session` the request has targets
    // only.
    struct Case {
        const char* what;
        std::optional<Takes> session;
        std::vector<Takes> targets;
        int failures;
    };
    const Case cases[] = {
        {"a process that ends on it", std::nullopt, {Takes::ends}, 0},
        {"a process that ignores it", std::nullopt, {Takes::ignores}, 1},
        {"one that ends and one that ignores it", std::nullopt, {Takes::ends, Takes::ignores}, 1},
        {"two that ignore it", std::nullopt, {Takes::ignores, Takes::ignores}, 2},
        {"a session whose process ignores it", Takes::ignores, {}, 1},
        {"a session that ends and a process that ignores it", Takes::ends, {Takes::ignores}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<TermStandIn>> processes;
        std::set<const TermStandIn*> ends;
        const auto standIn = [&](Takes takes) -> const TermStandIn& {
            processes.push_back(std::make_unique<TermStandIn>(takes));
            if (takes == Takes::ends) ends.insert(processes.back().get());
            return *processes.back();
        };
        StopRequest request;
        if (c.session) {
            const TermStandIn& process = standIn(*c.session);
            ASSERT_GT(process.pid(), 0);
            request.session = SessionInfo{};
            request.session->live.pid = process.pid();
            // Start times are looked up by pid, for the session and the targets alike. The tool
            // that sends the signal is given both, so each process asked to stop needs its entry
            // here.
            request.starts[process.pid()] = process.started();
        }
        for (Takes takes : c.targets) {
            const TermStandIn& process = standIn(takes);
            ASSERT_GT(process.pid(), 0);
            request.targets.push_back(processTarget(process));
            request.starts[process.pid()] = process.started();
        }
        // Whatever the bound, one that ignores the signal never ends within it.
        const StopWork::Outcome outcome = StopWork::run(request, standInTools(std::chrono::milliseconds(50), ends));
        EXPECT_EQ(outcome.failures, c.failures);
        // The total counts the session as well as the targets. A session that ends with one target
        // that ignores the signal gives a total of 2 and 1 failure.
        EXPECT_EQ(outcome.total, static_cast<int>(processes.size()));
        // A process that ended is still an unreaped zombie here, which runs() reports as not
        // running. One that ignores SIGTERM must still run: had a SIGKILL followed, it would be
        // gone as well.
        for (const auto& process : processes)
            EXPECT_EQ(process->runs(), !ends.contains(process.get())) << "nothing but the signal was sent";
    }
}

// Ended while the stop waits: the bound is only what a process that runs on costs.
TEST(StopWork, AProcessThatEndsWhileTheStopWaitsCountsAsStopped) {
    const TermStandIn process(Takes::ends);
    ASSERT_GT(process.pid(), 0);
    StopRequest request;
    request.targets = {processTarget(process)};
    request.starts[process.pid()] = process.started();
    // The system's tools without the wrapper of standInTools: the call that sends the signal
    // doesn't hold back until the process has ended, so its end may fall into the wait itself.
    StopWork::Tools tools = StopWork::Tools::system();
    tools.endWait = std::chrono::milliseconds(Patience::milliseconds);
    const StopWork::Outcome outcome = StopWork::run(request, tools);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(StopWork::message(outcome), "Stopped 1 item.");
    EXPECT_FALSE(process.runs());
}

// Every process signalled is waited for in one wait of the bound, not one after another.
TEST(StopWork, TheProcessesSignalledAreWaitedForTogether) {
    StopWork::Tools tools;
    // Each command succeeds at once with status 0, so a target that brings its own stop command
    // counts as stopped without any process behind it.
    tools.run = [](const std::string&, const std::vector<std::string>&, double) {
        CommandRunner::Result done;
        done.status = 0;
        return std::optional<CommandRunner::Result>(done);
    };
    // Nothing is really signalled: the pids 11 to 15 are made up and may belong to other processes
    // on the machine. 13 plays the one that had gone before its signal.
    tools.terminate = [](int32_t pid, Instant) {
        return pid == 13 ? Processes::Signalled::gone : Processes::Signalled::sent;
    };
    std::vector<std::vector<pid_t>> waits;
    std::vector<std::chrono::milliseconds> bounds;
    // Each call adds one entry to `waits` and one to `bounds`, so the number of entries is the
    // number of waits. The answers go back in the order of `processes`, one for each.
    tools.awaitEnds = [&](const std::vector<Processes::Started>& processes, std::chrono::milliseconds bound) {
        std::vector<pid_t> pids;
        for (const auto& process : processes) pids.push_back(process.pid);
        waits.push_back(pids);
        bounds.push_back(bound);
        // The session's process ends; the others run on.
        std::vector<bool> ended;
        for (const auto& process : processes) ended.push_back(process.pid == 11);
        return ended;
    };
    StopRequest request;
    request.session = SessionInfo{};
    request.session->live.pid = 11;
    const auto target = [](int32_t pid, std::optional<std::vector<std::string>> stop = std::nullopt) {
        Resource resource{.id = std::to_string(pid), .kind = Resource::Kind::process, .name = "x", .pid = pid};
        resource.stop = std::move(stop);
        return TrackedResource{resource, std::nullopt, true};
    };
    request.targets = {target(12), target(13), target(14, std::vector<std::string>{"kill-it"}), target(15)};
    for (int32_t pid : {11, 12, 13, 14, 15}) request.starts[pid] = Instant{1000.0 + pid};
    const StopWork::Outcome outcome = StopWork::run(request, tools);
    // One entry means one wait, with the session's process first. 13 is left out since no signal
    // reached it, and 14 since its command took the place of the signal.
    EXPECT_EQ(waits, (std::vector<std::vector<pid_t>>{{11, 12, 15}}));
    // `tools.endWait` was left as it was constructed, so the bound handed to the wait is the
    // default one.
    EXPECT_EQ(bounds, std::vector{StopWork::endWait});
    // 12 and 15 run on, 13 was gone before its signal; the command did its work.
    EXPECT_EQ(outcome.failures, 3);
    // The 5 are the session and four targets. 11 ended and 14's command succeeded, which leaves
    // 12, 13 and 15 as the 3.
    EXPECT_EQ(StopWork::message(outcome), "3 of 5 couldn\u2019t be stopped.");
}
