// The test programs of the app start here: a temporary home, then a QApplication on the
// offscreen platform (no display is needed), with the Fusion style the app uses. A platform
// already named in QT_QPA_PLATFORM is kept: the widget tests run on a real X server too.

#include "TestSupport/TestHome.h"

#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstdlib>

// Leaks inside Qt itself, not ours, that LeakSanitizer would otherwise report at exit: Qt PDF
// keeps a little of every document it loads and of the view's page renderer, and the view
// grabs a scroll gesture whose recogniser is never freed.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Pdf.so\n"
           "leak:QScroller::grabGesture\n";
}

int main(int argc, char** argv) {
    TestHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
