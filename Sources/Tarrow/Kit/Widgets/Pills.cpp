/*
 * Draws the small markers in two layers: the PillPainting functions measure and paint from plain
 * style values, and most of the widgets are thin shells that pass their stored style, rectangle
 * and appearance to them. Delegates call the same functions, so a cell and a widget look alike.
 * Size and drawing must agree on fonts and paddings, which is why both sides take them from the
 * same font helpers and constants. The dot and the beta tag paint themselves.
 */
#include "Kit/Widgets/Pills.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Shared by pillSize() and pill(): a change made in only one of them would cut the text or leave a
// gap.
constexpr int pillDot = 7;
constexpr int pillDotGap = 5;

QFont pillFont() { return Typography::caption(QFont::DemiBold); }

// Used for measuring as well as drawing, so the letter spacing is counted in the tag's width.
QFont betaFont() {
    QFont font = Typography::system(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QFont assistantFont() { return Typography::system(10, QFont::DemiBold); }

// With a fixed policy a layout gives the widget exactly its sizeHint(), neither stretching nor
// squeezing it.
void fixSize(QWidget* widget) { widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

} // namespace

Dot::Dot(Theme::Paint color, int size, QWidget* parent) : QWidget(parent), color_(color), size_(size) { fixSize(this); }

void Dot::setColor(Theme::Paint color) {
    if (color == color_) return;
    color_ = color;
    update();
}

QSize Dot::sizeHint() const { return {size_, size_}; }

void Dot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Painting::resolve(color_, this));
    painter.drawEllipse(QRectF(0, 0, size_, size_));
}

Pill::Pill(PillStyle style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    fixSize(this);
    // Reads the member, not the parameter, which has been moved from by now. The text is painted
    // rather than held in a label, so assistive tools learn it only from this name.
    setAccessibleName(style_.text);
}

void Pill::setStyle(PillStyle style) {
    // An equal style returns early, so a caller may set it on every refresh without causing layout
    // or paint work.
    if (style == style_) return;
    style_ = std::move(style);
    setAccessibleName(style_.text);
    // A new text or dot can change the width, and the layout asks for sizeHint() again only when
    // told.
    updateGeometry();
    update();
}

QSize Pill::sizeHint() const { return PillPainting::pillSize(style_); }

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PillPainting::pill(painter, rect(), style_, Painting::appearanceOf(this));
}

KindBadge::KindBadge(BadgeStyle style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    fixSize(this);
    // The spoken name is a field of its own, since the drawn label is too short to tell the kind.
    setAccessibleName(style_.accessibleName);
}

// Must match the rectangle that PillPainting::kindBadge() fills from the top left corner.
QSize KindBadge::sizeHint() const { return {26, 20}; }

void KindBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PillPainting::kindBadge(painter, QPointF(0, 0), style_, Painting::appearanceOf(this));
}

BetaTag::BetaTag(QWidget* parent) : QWidget(parent) {
    fixSize(this);
    setAccessibleName(QStringLiteral("BETA"));
}

QSize BetaTag::sizeHint() const {
    QFontMetrics metrics(betaFont());
    // Four points of padding on each side of the word, and one above and below.
    return {4 + metrics.horizontalAdvance(QStringLiteral("BETA")) + 4, metrics.height() + 2};
}

void BetaTag::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor beta = Painting::resolve(Theme::Token::beta, this);
    painter.setFont(betaFont());
    painter.setPen(beta);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("BETA"));
    QColor outline = beta;
    // Only the outline is faded; the text was drawn before this at the full colour.
    outline.setAlphaF(0.6f);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Painting::rounded(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4));
}

AssistantBadge::AssistantBadge(BadgeStyle style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    fixSize(this);
    setAccessibleName(style_.label);
}

void AssistantBadge::setStyle(BadgeStyle style) {
    if (style == style_) return;
    style_ = std::move(style);
    setAccessibleName(style_.label);
    updateGeometry();
    update();
}

QSize AssistantBadge::sizeHint() const { return PillPainting::assistantBadgeSize(style_); }

void AssistantBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PillPainting::assistantBadge(painter, rect(), style_, Painting::appearanceOf(this));
}

namespace PillPainting {

// A text 40 wide gives 8 + 40 + 8 = 56, and with a dot 56 + 7 + 5 = 68.
QSize pillSize(const PillStyle& style) {
    QFontMetrics metrics(pillFont());
    int width = 8 + metrics.horizontalAdvance(style.text) + 8;
    if (style.dot) width += pillDot + pillDotGap;
    return {width, metrics.height() + 4};
}

// Expects bounds at least as large as pillSize() gives, since the text is laid out from the left
// and not shortened. The painter's state is saved and restored, so a delegate can go on painting
// its row with its own pen, brush and font.
void pill(QPainter& painter, const QRectF& bounds, const PillStyle& style, Appearance appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::capsule(bounds), style.color.withOpacity(0.16).resolve(appearance));
    double x = bounds.x() + 8;
    if (style.dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.color.resolve(appearance));
        // Centred vertically: in a pill 20 high the dot starts (20 - 7) / 2 = 6.5 below the top.
        painter.drawEllipse(QRectF(x, bounds.y() + (bounds.height() - pillDot) / 2, pillDot, pillDot));
        // The text starts after the dot and its gap, at 8 + 7 + 5 = 20 from the left edge, or at 8
        // without a dot.
        x += pillDot + pillDotGap;
    }
    painter.setFont(pillFont());
    painter.setPen(style.text2.value_or(style.color).resolve(appearance));
    painter.drawText(QRectF(x, bounds.y(), bounds.right() - x, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     style.text);
    painter.restore();
}

// Takes a point and not a rectangle because the size is fixed; a caller that wants the badge
// centred in a taller row has to work out the corner itself.
void kindBadge(QPainter& painter, const QPointF& topLeft, const BadgeStyle& style, Appearance appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(topLeft, QSizeF(26, 20));
    painter.fillPath(Painting::rounded(bounds, 5), style.color.resolve(appearance));
    painter.setFont(Typography::system(9, QFont::Bold));
    painter.setPen(Qt::white);
    painter.drawText(bounds, Qt::AlignCenter, style.label);
    painter.restore();
}

QSize assistantBadgeSize(const BadgeStyle& style) {
    QFontMetrics metrics(assistantFont());
    // A label 30 wide gives 6 + 30 + 6 = 42. assistantBadge() centres the label, so the padding is
    // not repeated there.
    return {6 + metrics.horizontalAdvance(style.label) + 6, metrics.height() + 2};
}

void assistantBadge(QPainter& painter, const QRectF& bounds, const BadgeStyle& style, Appearance appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The tint is the label's own colour at low opacity, so whatever lies behind the badge shows
    // through it.
    painter.fillPath(Painting::capsule(bounds), style.color.withOpacity(0.16).resolve(appearance));
    painter.setFont(assistantFont());
    painter.setPen(style.color.resolve(appearance));
    painter.drawText(bounds, Qt::AlignCenter, style.label);
    painter.restore();
}

} // namespace PillPainting
