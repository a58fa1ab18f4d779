#include "Model/SingleInstance.h"

#include "TestSupport/Patience.h"
#include "TestSupport/TempDir.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(SingleInstance, ALaterRunAsksTheFirstToShowItselfAndStops) {
    TempDir dir;
    QString socket = QString::fromStdString(dir / "tarrow.socket");
    SingleInstance first(socket);
    ASSERT_TRUE(first.claim());
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    SingleInstance second(socket);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, Patience::milliseconds));
}

TEST(SingleInstance, ASocketLeftByACrashedRunIsTakenOver) {
    TempDir dir;
    QString socket = QString::fromStdString(dir / "tarrow.socket");
    dir.write("tarrow.socket", "left behind");
    SingleInstance only(socket);
    EXPECT_TRUE(only.claim());
}
