// Every test program of the core starts here: the user's folders are pointed at a fresh
// temporary folder before any test runs, and each test has its time limit.

#include "TestSupport/TestHome.h"
#include "TestSupport/TestTimeLimit.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    TestHome home;
    ::testing::InitGoogleTest(&argc, argv);
    TestTimeLimit::install();
    return RUN_ALL_TESTS();
}
