// A small GoogleTest program for run-shard-test.sh: plain and parameterised tests, one disabled,
// and a way to end the program inside any of them. SHARD_SAMPLE_END names tests, each with how
// it ends the program ("Sample.B=abort:Numbered/Counted.Each/2=exit"); SHARD_SAMPLE_FAIL names
// one that fails without ending it.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

std::string currentTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// What the environment variable says for this test: the text after "<name>=" up to the next ':'.
std::string wordFor(const char* variable, const std::string& test) {
    const char* value = std::getenv(variable);
    if (!value) return {};
    const std::string list = std::string(":") + value + ":";
    const auto at = list.find(":" + test + "=");
    if (at == std::string::npos) return {};
    const auto begin = at + test.size() + 2;
    return list.substr(begin, list.find(':', begin) - begin);
}

void body() {
    const std::string test = currentTest();
    const std::string end = wordFor("SHARD_SAMPLE_END", test);
    if (end == "abort") std::abort();
    if (end == "segv") std::raise(SIGSEGV);
    if (end == "exit") std::exit(0);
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
