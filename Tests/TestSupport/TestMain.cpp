// Every test program of the core starts here: the user's folders are pointed at a fresh
// temporary folder before any test runs.

#include "TestSupport/TestHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    TestHome home;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
