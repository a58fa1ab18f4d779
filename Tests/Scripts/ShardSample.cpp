// A small GoogleTest program for run-shard-test.sh: plain and parameterised tests, one disabled,
// the test programs' time limit, and ways to end the program inside any of them.
//   SHARD_SAMPLE_END   names tests, each with how it ends the program or what it does instead:
//                      "Sample.B=abort:Numbered/Counted.Each/2=exit" (abort, segv, exit, hang,
//                      leak: a block that nothing frees, slow: three seconds, having said that
//                      it needs ten, orphan: an abort that leaves "sleep 987.654" running with
//                      the program's output, child: a pass that leaves "sleep 987.655"
//                      running, detached: a pass that leaves "sleep 987.656" running in a
//                      session of its own, holding the output)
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

// Starts "sleep SECONDS" and leaves it running, with the program's output; in a session of its
// own, out of the program's process group, when `detached`.
void leaveSleeping(const char* seconds, bool detached) {
    if (::fork() == 0) {
        if (detached) ::setsid();
        ::execl("/bin/sleep", "sleep", seconds, nullptr);
        ::_exit(127);
    }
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
        leaveSleeping("987.654", false);
        std::abort();
    }
    if (end == "child") leaveSleeping("987.655", false);
    if (end == "detached") leaveSleeping("987.656", true);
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
