/*
 * Reads Qt's current screens into the model's ScreenArea values, each holding the full and the
 * available geometry and a number hashed from the screen's name.
 */
#include "Shell/Desktop/ScreenAreas.h"

#include <QGuiApplication>
#include <QScreen>

namespace ScreenAreas {

int64_t number(const QScreen& screen) {
    uint32_t hash = 2166136261u;
    for (char c : screen.name().toStdString()) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    // The mask keeps 31 bits and the last bit is set, so the number is positive and odd, never 0.
    return static_cast<int64_t>(hash & 0x7fffffffu) | 1;
}

ScreenArea of(const QScreen& screen) {
    return ScreenArea{QRectF(screen.geometry()), QRectF(screen.availableGeometry()), number(screen)};
}

std::vector<ScreenArea> all() {
    std::vector<ScreenArea> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(of(*screen));
    return areas;
}

std::optional<ScreenArea> primary() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return of(*screen);
    return std::nullopt;
}

} // namespace ScreenAreas
