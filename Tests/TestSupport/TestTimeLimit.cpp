#include "TestSupport/TestTimeLimit.h"

#include <gtest/gtest.h>

#include <sanitizer/common_interface_defs.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

// Present in a sanitizer build only: it prints the stack with file names and lines.
#pragma weak __sanitizer_print_stack_trace

namespace {

using Clock = std::chrono::steady_clock;

// The signal that has the stuck test's own thread print where it is.
int whereSignal() { return SIGRTMIN + 2; }

std::atomic<bool> stackPrinted{false};

void printStack(int) {
    const int error = errno;
    if (&__sanitizer_print_stack_trace != nullptr) {
        __sanitizer_print_stack_trace();
    } else {
        void* frames[64];
        backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    }
    stackPrinted = true;
    errno = error;
}

void say(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (wrote <= 0) return;
        done += static_cast<size_t>(wrote);
    }
}

// What the watch shares with the tests' thread. Made once and never freed: a test that ends the
// program with exit() leaves the watch waiting while the program's static objects go.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::seconds limit{TestTimeLimit::standard};
    std::string test;        // the test running now, empty between tests
    pthread_t thread{};      // the thread running it
    Clock::time_point start; // when it started
    Clock::time_point deadline;
    bool stopping = false;
    std::thread watch;
};

State& state() {
    static State* shared = new State;
    return *shared;
}

[[noreturn]] void endTheProgram(State& s, const std::string& test, std::chrono::seconds limit) {
    // Whatever the test printed first, unless its thread is in the middle of printing.
    if (::ftrylockfile(stdout) == 0) {
        std::fflush(stdout);
        ::funlockfile(stdout);
    }
    say("\n[ TIME OUT ] " + test + " is still running after its time limit of " + std::to_string(limit.count()) +
        " s (TestSupport/TestTimeLimit.h)");
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer reports every call its stack printer makes inside a signal handler, and
    // with halt_on_error the first report would end the program in its place.
    (void)s;
    say(".\n");
#else
    say("; where its thread is:\n");
    ::pthread_kill(s.thread, whereSignal());
    // A thread that takes no signal now is not waited for long.
    for (int tries = 0; tries < 200 && !stackPrinted; ++tries) ::usleep(50'000);
    if (!stackPrinted) say("  (its thread did not answer)\n");
#endif
    say("[ TIME OUT ] " + test + ": the program ends.\n");
    std::_Exit(1);
}

void watch(State& s) {
    std::unique_lock lock(s.mutex);
    while (!s.stopping) {
        if (s.test.empty()) {
            s.changed.wait(lock);
        } else if (s.changed.wait_until(lock, s.deadline) == std::cv_status::timeout && !s.test.empty() &&
                   Clock::now() >= s.deadline) {
            endTheProgram(s, s.test, std::chrono::duration_cast<std::chrono::seconds>(s.deadline - s.start));
        }
    }
}

class Watch : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        State& s = state();
        s.watch = std::thread(watch, std::ref(s));
    }
    void OnTestStart(const ::testing::TestInfo& info) override {
        State& s = state();
        std::lock_guard lock(s.mutex);
        s.test = std::string(info.test_suite_name()) + "." + info.name();
        s.thread = ::pthread_self();
        s.start = Clock::now();
        s.deadline = s.start + s.limit;
        s.changed.notify_one();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        State& s = state();
        std::lock_guard lock(s.mutex);
        s.test.clear();
        s.changed.notify_one();
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        State& s = state();
        {
            std::lock_guard lock(s.mutex);
            s.stopping = true;
            s.changed.notify_one();
        }
        if (s.watch.joinable()) s.watch.join();
    }
};

std::optional<std::chrono::seconds> limitFromEnvironment() {
    const char* text = std::getenv("TARROW_TEST_TIME_LIMIT");
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || seconds <= 0) {
        std::fprintf(stderr, "TARROW_TEST_TIME_LIMIT must be a whole number of seconds, 1 or more (got '%s').\n", text);
        std::exit(2);
    }
    return std::chrono::seconds(seconds);
}

} // namespace

namespace TestTimeLimit {

void install() {
    State& s = state();
    if (auto limit = limitFromEnvironment()) s.limit = *limit;
    // backtrace() loads its unwinder on its first call, which a signal handler may not do.
    void* frame = nullptr;
    backtrace(&frame, 1);
    struct sigaction action {};
    action.sa_handler = printStack;
    sigemptyset(&action.sa_mask);
    ::sigaction(whereSignal(), &action, nullptr);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watch);
}

void allow(std::chrono::seconds limit) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.test.empty()) return;
    s.deadline = std::max(s.deadline, s.start + limit);
    s.changed.notify_one();
}

} // namespace TestTimeLimit
