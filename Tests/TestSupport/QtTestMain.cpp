// The test programs of the app start here: a temporary home, then a QApplication on the
// offscreen platform (no display is needed), with the Fusion style the app uses. A platform
// already named in QT_QPA_PLATFORM is kept: the widget tests run on a real X server too. Each
// test has its time limit.

#include "TestSupport/TestHome.h"
#include "TestSupport/TestTimeLimit.h"

#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    TestHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    TestTimeLimit::install();
    return RUN_ALL_TESTS();
}
