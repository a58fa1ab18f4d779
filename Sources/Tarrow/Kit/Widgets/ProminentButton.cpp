#include "Kit/Widgets/ProminentButton.h"

#include "Kit/Theme.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QEvent>
#include <QPainter>

ProminentButton::ProminentButton(const QString& text, QWidget* parent, Theme::Token tint)
    : QPushButton(text, parent), tint_(tint) {
    setFont(Typography::body());
    setMinimumHeight(28);
    setCursor(Qt::PointingHandCursor);
    recolour();
}

QSize ProminentButton::sizeHint() const {
    // Room either side of the label, as a filled button wants.
    QSize hint = QPushButton::sizeHint();
    hint.rwidth() += 20;
    return hint;
}

void ProminentButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && !recolouring_) recolour();
    QPushButton::changeEvent(event);
}

void ProminentButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    // The style rings a focused button in the highlight colour, which is this button's own fill:
    // a ring in the label's colour inside the edge shows where the keyboard is.
    QPainter painter(this);
    Painting::focusRing(painter, QRectF(rect()).adjusted(3, 3, -3, -3), 3, palette().color(QPalette::ButtonText));
}

void ProminentButton::recolour() {
    recolouring_ = true;
    QPalette colors = palette();
    const Appearance appearance = Theme::appearanceOf(colors);
    const QColor accent = Theme::color(tint_, appearance);
    // The dark appearance's accent is a light blue: dark text reads on it, white does not.
    const bool lightFill = appearance == Appearance::dark && tint_ == Theme::Token::accent;
    const QColor text = lightFill ? QColor(12, 28, 40) : QColor(Qt::white);
    colors.setColor(QPalette::Button, accent);
    colors.setColor(QPalette::ButtonText, text);
    // Disabled, it is a plain button that is off: a faded tint still read as one to press.
    const QPalette neutral = Theme::palette(appearance);
    colors.setColor(QPalette::Disabled, QPalette::Button, neutral.color(QPalette::Button));
    colors.setColor(QPalette::Disabled, QPalette::ButtonText, neutral.color(QPalette::Disabled, QPalette::ButtonText));
    setPalette(colors);
    recolouring_ = false;
}
