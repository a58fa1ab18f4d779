#include "Shell/Tour/WindowCapture.h"

#include "Shell/Desktop/ScreenAreas.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowCapture {

namespace {
constexpr double sharpRatio = 2.0;
constexpr int inset = 20;
constexpr int fallbackScale = 2;
} // namespace

QScreen* sharpScreen() {
    QScreen* best = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (!best || screen->devicePixelRatio() > best->devicePixelRatio()) best = screen;
    return best && best->devicePixelRatio() >= sharpRatio ? best : nullptr;
}

std::optional<int64_t> screenNumber(const QScreen* screen) {
    if (!screen) return std::nullopt;
    return ScreenAreas::number(*screen);
}

void placeOnSharpScreen(QWidget* window) {
    QScreen* screen = sharpScreen();
    if (!window || !screen) return;
    const QRect usable = screen->availableGeometry();
    // Not every platform moves a window to the screen under its new place by itself.
    window->setScreen(screen);
    window->move(usable.left() + inset, usable.top() + inset);
}

void parkPointer(const QWidget* window) {
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) return;
    const QRect area = screen->geometry();
    QCursor::setPos(screen, area.center().x(), area.bottom());
}

QImage capture(QWidget* window) {
    if (!window || !window->isVisible() || !window->windowHandle()) return {};
    QScreen* screen = window->windowHandle()->screen();
    if (!screen) return {};
    const QImage image = screen->grabWindow(window->winId()).toImage();
    // A grab in fewer pixels than the window has on its screen is not the window as composed
    // there (the offscreen platform grabs sharp-screen windows at one pixel per point).
    if (image.size() != window->size() * window->devicePixelRatioF()) return {};
    return image;
}

QImage drawn(QWidget* window) {
    if (!window || window->size().isEmpty()) return {};
    QImage image(window->size() * fallbackScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(fallbackScale);
    image.fill(Qt::transparent);
    window->render(&image);
    return image;
}

bool save(QWidget* window, const QString& path) {
    QImage image = capture(window);
    if (image.isNull()) image = drawn(window);
    if (image.isNull()) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

} // namespace WindowCapture
