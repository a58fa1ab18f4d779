#pragma once
// Screenshots of screens, to look at: taken only where TARROW_SCREENSHOT_DIR names a
// folder, each in the light and the dark palette, saved there as <name>-light.png and
// <name>-dark.png.

#include "Kit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace Screenshots {

// The folder to save in, made; empty where no screenshots are asked for.
inline QString folder() {
    const QString out = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (!out.isEmpty()) QDir().mkpath(out);
    return out;
}

// Saves a picture of `widget` as `name` in the palette being taken.
using Save = std::function<void(QWidget& widget, const QString& name)>;

// Runs `take` once in each appearance with the app's palette set to it, then puts the app's
// palette back.
inline void inEachAppearance(const QString& folder, const std::function<void(const Save& save)>& take) {
    const QPalette original = QApplication::palette();
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(Theme::palette(appearance));
        const QString suffix = appearance == Appearance::dark ? "dark" : "light";
        take([&](QWidget& widget, const QString& name) {
            // Twice: a layout done in the first pass may post another.
            QApplication::processEvents();
            QApplication::processEvents();
            const QImage image = widget.grab().toImage();
            ASSERT_FALSE(image.isNull());
            EXPECT_TRUE(image.save(folder + "/" + name + "-" + suffix + ".png"));
        });
    }
    QApplication::setPalette(original);
}

} // namespace Screenshots
