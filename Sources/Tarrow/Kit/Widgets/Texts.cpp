/*
 * Measures and draws plain text in a limited width. FittedText shrinks one line and then elides
 * it; ClampedText breaks its text in wrapped, which painting, height and the check for a cut all
 * use, so that they agree. The two labels build on QLabel: one keeps its colour in step with the
 * palette, the other keeps the full text beside the shortened one it displays.
 */
#include "Kit/Widgets/Texts.h"

#include "Kit/Widgets/Painting.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace {

QColor textColor(const std::optional<Theme::Paint>& color, const QWidget* widget) {
    return color ? Painting::resolve(*color, widget) : widget->palette().color(QPalette::WindowText);
}

} // namespace

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

FittedText::FittedText(QString text, QFont font, std::optional<Theme::Paint> color, double minimumScale,
                       QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(color), minimumScale_(minimumScale) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FittedText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The size hint depends on the text, so the layout has to hear of the change; a repaint alone
    // would keep the old geometry.
    updateGeometry();
    update();
}

void FittedText::setTextFont(const QFont& font) {
    if (font == font_) return;
    font_ = font;
    updateGeometry();
    update();
}

void FittedText::setColor(std::optional<Theme::Paint> color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void FittedText::setElideMode(Qt::TextElideMode mode) {
    elideMode_ = mode;
    update();
}

QSize FittedText::sizeHint() const {
    QFontMetrics metrics(font_);
    return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
}

// A width of zero lets a layout squeeze the text below its natural width, which is when shrinking
// and eliding begin. The height is that of the unshrunk font, so the row does not change height as
// the font shrinks.
QSize FittedText::minimumSizeHint() const { return {0, QFontMetrics(font_).height()}; }

QFont FittedText::fittedFont(int width) const {
    QFont font = font_;
    const double natural = QFontMetricsF(font_).horizontalAdvance(text_);
    if (natural <= width || natural <= 0) return font;
    // A text 200 wide in a width of 150 asks for 0.75; with a minimum of 0.8 it gets 0.8, and
    // paintEvent elides what still does not fit.
    const double scale = std::max(minimumScale_, width / natural);
    // The font has to be sized in pixels: for one sized in points pixelSize() is -1, and this
    // would come out as 1 pixel.
    font.setPixelSize(std::max(1, static_cast<int>(font_.pixelSize() * scale)));
    return font;
}

void FittedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = fittedFont(width());
    painter.setFont(font);
    painter.setPen(textColor(color_, this));
    const QString shown = QFontMetrics(font).elidedText(text_, elideMode_, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

ClampedText::ClampedText(QString text, QFont font, std::optional<Theme::Paint> color, int maximumLines, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(color), maximumLines_(maximumLines) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

QStringList ClampedText::lines(int width) const { return wrapped(width, maximumLines_); }

QStringList ClampedText::wrapped(int width, int maximumLines) const {
    QStringList out;
    if (text_.isEmpty() || width <= 0) return out;
    QTextLayout layout(text_, font_);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The last line allowed takes all the remaining text, not just its own share, so that
        // elidedText sees the overflow and adds the ellipsis. With a maximum of 2 this happens
        // when one line is already in the list.
        if (out.size() == maximumLines - 1) {
            // Line breaks in the rest become spaces, since it is drawn as one line.
            const QString rest = text_.mid(line.textStart());
            out << QFontMetrics(font_).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        out << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

bool ClampedText::isCut() const {
    // Whole lines only: a height of 40 at a spacing of 16 holds 2, so a text needing 3 counts as
    // cut even when the maximum is 3.
    const int shown = std::min(maximumLines_, height() / QFontMetrics(font_).lineSpacing());
    return wrapped(width(), std::numeric_limits<int>::max()).size() > shown;
}

bool ClampedText::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && isCut()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text_, this);
        return true;
    }
    // A text shown whole leaves the event to QWidget, which shows the widget's own tooltip if one
    // is set.
    return QWidget::event(event);
}

int ClampedText::heightForWidth(int width) const {
    // An empty text, or a width of zero or less, has no lines and so a height of 0.
    return static_cast<int>(lines(width).size()) * QFontMetrics(font_).lineSpacing();
}

QSize ClampedText::sizeHint() const {
    QFontMetrics metrics(font_);
    // A short text asks for its own width, a long one for 320 and the height it wraps to there.
    const int width = std::min(metrics.horizontalAdvance(text_) + 1, 320);
    return {width, heightForWidth(width)};
}

void ClampedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(textColor(color_, this));
    const int spacing = QFontMetrics(font_).lineSpacing();
    int y = 0;
    for (const QString& line : lines(width())) {
        painter.drawText(QRect(0, y, width(), spacing), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += spacing;
    }
}

SecondaryLabel::SecondaryLabel(const QString& text, const QFont& font, QWidget* parent) : QLabel(text, parent) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    recolour();
}

void SecondaryLabel::changeEvent(QEvent* event) {
    // setPalette in recolour sends another PaletteChange here; the flag keeps that from recursing.
    if (event->type() == QEvent::PaletteChange && !recolouring_) recolour();
    QLabel::changeEvent(event);
}

void SecondaryLabel::recolour() {
    recolouring_ = true;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Theme::color(Theme::Token::secondary, Theme::appearanceOf(palette)));
    setPalette(palette);
    recolouring_ = false;
}

MiddleElidedLabel::MiddleElidedLabel(const QFont& font, QWidget* parent) : SecondaryLabel(QString(), font, parent) {
    // QLabel takes its hint from the text it holds, here the shortened one. Ignoring the hint
    // keeps that text from deciding the width it is cut to.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setFullText(const QString& text) {
    // Each cut starts from the full text; cutting the displayed one again could not bring letters
    // back when the label widens.
    full_ = text;
    setToolTip(text);
    elide();
}

QSize MiddleElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
    SecondaryLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width())); }
