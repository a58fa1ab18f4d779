#include "Kit/Widgets/ProminentButton.h"

#include "Kit/Theme.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionButton>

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
    // Off, it is the style's plain button.
    if (!isEnabled()) {
        QPushButton::paintEvent(event);
        return;
    }
    // Filled with its own colour: the style lightens and greys a button's colour, which would
    // take a white label below what text needs to read.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Button);
    if (isDown()) fill = Theme::fillUnder(palette().color(QPalette::ButtonText), fill.darker(112));
    painter.fillPath(Painting::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), 4), fill);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    style()->drawControl(QStyle::CE_PushButtonLabel, &option, &painter, this);
    if (!hasFocus()) return;
    // A ring in the label's colour inside the edge shows where the keyboard is (the style's
    // ring would be drawn in the highlight colour, which is this button's own fill).
    Painting::focusRing(painter, QRectF(rect()).adjusted(3, 3, -3, -3), 3, palette().color(QPalette::ButtonText));
}

void ProminentButton::recolour() {
    recolouring_ = true;
    QPalette colors = palette();
    const Appearance appearance = Theme::appearanceOf(colors);
    // The dark appearance's accent is a light blue: dark text reads on it, white does not.
    const bool lightFill = appearance == Appearance::dark && tint_ == Theme::Token::accent;
    const QColor text = lightFill ? QColor(12, 28, 40) : QColor(Qt::white);
    colors.setColor(QPalette::Button, Theme::fillUnder(text, Theme::color(tint_, appearance)));
    colors.setColor(QPalette::ButtonText, text);
    // Disabled, it is a plain button that is off: a faded tint still read as one to press.
    const QPalette neutral = Theme::palette(appearance);
    colors.setColor(QPalette::Disabled, QPalette::Button, neutral.color(QPalette::Button));
    colors.setColor(QPalette::Disabled, QPalette::ButtonText, neutral.color(QPalette::Disabled, QPalette::ButtonText));
    setPalette(colors);
    recolouring_ = false;
}
