/*
 * Paints the logo from a cache of pixmaps shared by all instances, choosing the variant at each
 * paint so it follows the window's appearance.
 */
#include "Kit/Widgets/AppLogo.h"

#include "Kit/Widgets/Painting.h"

#include <QHash>
#include <QPainter>

AppLogo::AppLogo(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPixmap AppLogo::variant(Appearance appearance, int size, qreal ratio) {
    static QHash<QString, QPixmap> drawn;
    const QString name = appearance == Appearance::dark ? QStringLiteral("tarrow-dark") : QStringLiteral("tarrow");
    // Name, size and pixel ratio all shape the pixmap, so a screen with another ratio gets its own
    // entry. Entries are not removed.
    const QString key = QStringLiteral("%1/%2/%3").arg(name).arg(size).arg(ratio);
    auto found = drawn.constFind(key);
    if (found != drawn.constEnd()) return *found;
    QPixmap pixmap = Painting::picture(name, size, ratio);
    drawn.insert(key, pixmap);
    return pixmap;
}

void AppLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, variant(Painting::appearanceOf(this), width(), devicePixelRatioF()));
}
