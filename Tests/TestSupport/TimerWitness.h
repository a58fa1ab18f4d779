#pragma once

// Checks that "nothing else happened" without sleeping a guessed time: a single-shot timer of
// the same delay, started after the timer under test, fires after it, so once the witness has
// fired the timer under test has had its chance.

#include "TestSupport/Patience.h"

#include <QTest>
#include <QTimer>

#include <chrono>

#include <gtest/gtest.h>

inline void waitForATimerOf(std::chrono::milliseconds delay, int firings = 1) {
    for (int i = 0; i < firings; ++i) {
        bool fired = false;
        QTimer::singleShot(delay, [&] { fired = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, Patience::milliseconds));
    }
}
