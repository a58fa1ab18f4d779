#pragma once
// Every test program's limit on the time one test may take. A test still running when its time
// is up is named on standard error, with where its thread is, and the program ends at once: the
// shard's runner (Tests/Scripts/run-shard.sh) then names the test and runs the shard's tests the
// program had not reached in a new process, instead of the whole shard waiting for CTest's
// limit and naming nothing.

#include <chrono>

namespace TestTimeLimit {

// Far above the slowest test on a two-core machine with every core busy (about two minutes,
// the screenshot tours and the status-line script's race against another writer).
inline constexpr std::chrono::seconds standard{600};

// How long a test lets a program it runs take (CommandRunner's time-out, in seconds): as long as
// the test itself may take, so that a busy machine never decides the verdict, and a program that
// hangs is named as its test's hang.
inline constexpr double programSeconds = static_cast<double>(standard.count());

// Watches every test from here on. TARROW_TEST_TIME_LIMIT (whole seconds) replaces `standard`,
// for every test. Call once, after InitGoogleTest and before RUN_ALL_TESTS.
void install();

// For a test that needs more than the limit: called in it, its limit becomes `limit` from its
// start, or stays where it is when that is later.
void allow(std::chrono::seconds limit);

} // namespace TestTimeLimit
