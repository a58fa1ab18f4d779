/*
 * Derives each text style from the application's font.
 */
#include "Kit/Typography.h"

#include <QGuiApplication>

namespace Typography {

QFont system(int pixelSize, QFont::Weight weight) {
    // Read on every call, so a changed application font reaches fonts made afterwards, not those
    // already handed out.
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont body() { return system(13); }

QFont callout() { return system(12); }

QFont caption(QFont::Weight weight) { return system(11, weight); }

QFont headline() { return system(13, QFont::DemiBold); }

} // namespace Typography
