// A small GoogleTest program for run-shard-test.sh: plain and parameterised tests, one disabled,
// the test programs' time limit, and ways to end the program inside any of them.
//   SHARD_SAMPLE_END   names tests, each with how it ends the program or what it does instead:
//                      "Sample.B=abort:Numbered/Counted.Each/2=exit" (abort, segv, exit, hang,
//                      leak: a block that nothing frees, slow: three seconds, having said that
//                      it needs ten, orphan: an abort that leaves "sleep 987.654" running with
//                      the program's output, child: a pass that leaves "sleep 987.655"
//                      running, detached: a pass that leaves "sleep 987.656" running in a
//                      session of its own, holding the output, apart: a pass that leaves
//                      "sleep 987.657" running in a process group of its own, its standard
//                      descriptors at /dev/null, daemon: a pass that leaves "sleep 987.658"
//                      running as a daemon, forked twice into a session of its own, its standard
//                      descriptors at /dev/null, write: a pass that writes the file
//                      SHARD_SAMPLE_WRITE names, as a test that writes a home it should not)
//   SHARD_SAMPLE_FAIL  names tests that fail without ending it ("Sample.B=yes")
//   SHARD_SAMPLE_EXIT  the program's exit status after every test passed and its summary
//   SHARD_SAMPLE_ABORT_AT_END  "yes": the program aborts after its last test, before its summary
//   SHARD_SAMPLE_LIST  "fail": the listing of the tests fails; "offscreen": it fails unless
//                      QT_QPA_PLATFORM is offscreen, as the app's test program does without a
//                      display

#include "TestSupport/TestTimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string currentTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

std::string environment(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// What the environment variable says for this test: the text after "<name>=" up to the next ':'.
std::string wordFor(const char* variable, const std::string& test) {
    const std::string list = ":" + environment(variable) + ":";
    const auto at = list.find(":" + test + "=");
    if (at == std::string::npos) return {};
    const auto begin = at + test.size() + 2;
    return list.substr(begin, list.find(':', begin) - begin);
}

void* volatile leaked = nullptr;

// How a process the test starts leaves the program's process group.
enum class Leaving {
    no,      // it stays in the group, with the program's output
    session, // a session of its own, with the program's output
    group,   // a process group of its own, its standard descriptors at /dev/null
    daemon,  // forked twice into a session of its own, its standard descriptors at /dev/null
};

void toDevNull() {
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    if (null > 2) ::close(null);
}

// Starts "sleep SECONDS" and leaves it running, as `leaving` says.
void leaveSleeping(const char* seconds, Leaving leaving) {
    const pid_t child = ::fork();
    if (child != 0) {
        // The daemon's first child ends at once; what it left is no child of the program.
        if (leaving == Leaving::daemon && child > 0) ::waitpid(child, nullptr, 0);
        return;
    }
    if (leaving == Leaving::session) ::setsid();
    if (leaving == Leaving::group) {
        ::setpgid(0, 0);
        toDevNull();
    }
    if (leaving == Leaving::daemon) {
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        toDevNull();
    }
    ::execl("/bin/sleep", "sleep", seconds, nullptr);
    ::_exit(127);
}

// Aborts once every test has run, before the summary.
class AbortAtEnd : public ::testing::Environment {
public:
    void TearDown() override { std::abort(); }
};

void body() {
    const std::string test = currentTest();
    const std::string end = wordFor("SHARD_SAMPLE_END", test);
    if (end == "abort") std::abort();
    if (end == "segv") std::raise(SIGSEGV);
    if (end == "exit") std::exit(0);
    if (end == "orphan") {
        leaveSleeping("987.654", Leaving::no);
        std::abort();
    }
    if (end == "child") leaveSleeping("987.655", Leaving::no);
    if (end == "detached") leaveSleeping("987.656", Leaving::session);
    if (end == "apart") leaveSleeping("987.657", Leaving::group);
    if (end == "daemon") leaveSleeping("987.658", Leaving::daemon);
    if (end == "write") {
        std::FILE* file = std::fopen(environment("SHARD_SAMPLE_WRITE").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("left behind\n", file);
        std::fclose(file);
    }
    if (end == "hang")
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    if (end == "slow") {
        TestTimeLimit::allow(std::chrono::seconds(10));
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    if (end == "leak") {
        leaked = std::malloc(48);
        leaked = nullptr;
    }
    EXPECT_NE(wordFor("SHARD_SAMPLE_FAIL", test), "yes");
}

} // namespace

TEST(Sample, A) { body(); }
TEST(Sample, B) { body(); }
TEST(Sample, C) { body(); }
TEST(Sample, DISABLED_Off) { body(); }
TEST(Sample, D) { body(); }
TEST(Sample, E) { body(); }

class Counted : public ::testing::TestWithParam<int> {};
TEST_P(Counted, Each) { body(); }
INSTANTIATE_TEST_SUITE_P(Numbered, Counted, ::testing::Range(0, 9));

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        const std::string list = environment("SHARD_SAMPLE_LIST");
        if (list == "fail" || (list == "offscreen" && environment("QT_QPA_PLATFORM") != "offscreen")) {
            std::fprintf(stderr, "ShardSample: no listing today\n");
            return 3;
        }
    }
    TestTimeLimit::install();
    if (environment("SHARD_SAMPLE_ABORT_AT_END") == "yes") ::testing::AddGlobalTestEnvironment(new AbortAtEnd);
    const int status = RUN_ALL_TESTS();
    const std::string after = environment("SHARD_SAMPLE_EXIT");
    return status == 0 && !after.empty() ? std::atoi(after.c_str()) : status;
}
