#pragma once
// Waiting for a hook action of the app model, which runs off the GUI thread.

#include "Model/AppModel.h"
#include "TestSupport/Patience.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// Runs `action` and waits for the outcome the model publishes; none when none came.
inline std::optional<AppModel::SetupOutcome> hookOutcomeOf(AppModel& model, const std::function<void()>& action) {
    bool came = false;
    QObject witness;
    QObject::connect(&model, &AppModel::hookOutcomeChanged, &witness, [&] { came = true; });
    action();
    EXPECT_TRUE(QTest::qWaitFor([&] { return came; }, Patience::milliseconds)) << "no outcome came";
    if (!came) return std::nullopt;
    return model.hookOutcome();
}
