// The logo follows the window it is in: the light mark (a pale tile, a dark line) on a dark
// window, the dark mark (a blue tile, a white line) on a light one, switching when the
// palette does. With TARROW_SCREENSHOT_DIR set, both are saved on their windows to look at.

#include "Kit/Widgets/AppLogo.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDir>

#include <gtest/gtest.h>

namespace {

int luminance(QColor color) {
    return static_cast<int>(0.2126 * color.red() + 0.7152 * color.green() + 0.0722 * color.blue());
}

TEST(AppLogo, TheVariantFollowsTheWindowsPalette) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(24, 24, 24, 24);
    auto* logo = new AppLogo(128, &window);
    row->addWidget(logo);
    window.setAutoFillBackground(true);
    window.show();
    struct Case {
        Appearance appearance;
        bool paleTile; // the tile lighter than the line drawn on it
    };
    // One widget through both appearances and back: each switch redraws the other variant.
    for (const Case& c :
         std::vector<Case>{{Appearance::light, false}, {Appearance::dark, true}, {Appearance::light, false}}) {
        window.setPalette(Theme::palette(c.appearance));
        QApplication::processEvents();
        const QImage image = logo->grab().toImage();
        ASSERT_EQ(image.size(), QSize(128, 128) * logo->devicePixelRatioF());
        const double scale = logo->devicePixelRatioF();
        const int tile = luminance(image.pixelColor(QPoint(20, 30) * scale)); // away from the line
        const int line = luminance(image.pixelColor(QPoint(28, 70) * scale)); // on the wave's flat start
        if (c.paleTile) {
            EXPECT_GT(tile, 200);
            EXPECT_LT(line, 100);
        } else {
            EXPECT_LT(tile, 120);
            EXPECT_GT(line, 230);
        }

        const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            window.grab().save(folder + (c.appearance == Appearance::dark ? "/logo-dark.png" : "/logo-light.png"));
    }
}

} // namespace
