/*
 * Paints the chip and the bars from values the widgets hold: `set` stores them and asks for a
 * repaint, and the next paint event reads them. For a bar, the base class clips to a capsule, lays
 * the track, has the subclass paint its fills, then lifts the clip and draws the label below. The
 * subclasses get their heights from BarGeometry and measure them up from the bar's bottom edge.
 */
#include "Kit/Widgets/UprightBars.h"

#include "Kit/BarGeometry.h"
#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include "Usage/UsageText.h"

#include <QPainter>

namespace {

constexpr int chipWidth = 52, chipHeight = 20, chipDot = 7;
constexpr double barWidth = 10;
constexpr int labelWidth = 12, labelHeight = 30, labelGap = 4;
constexpr int widgetWidth = 14; // the label's frame with a point each side for its letters

} // namespace

// `color_` takes a copy, so `color` still holds its value when the body moves it into `set`, which
// also gives `count_` its first value.
CountChip::CountChip(int64_t count, Theme::Paint color, const QString& help, QWidget* parent)
    : QWidget(parent), color_(color) {
    setFixedSize(chipWidth, chipHeight);
    set(count, std::move(color), help);
}

void CountChip::set(int64_t count, Theme::Paint color, const QString& help) {
    count_ = count;
    color_ = std::move(color);
    // A count of 3 with the help "Working" gives the tooltip "3 working" and the accessible name
    // "Working: 3".
    setToolTip(QStringLiteral("%1 %2").arg(count_).arg(help.toLower()));
    setAccessibleName(QStringLiteral("%1: %2").arg(help).arg(count_));
    update();
}

QSize CountChip::sizeHint() const { return {chipWidth, chipHeight}; }

void CountChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Painting::resolve(color_.withOpacity(0.14), this));
    painter.drawPath(Painting::capsule(QRectF(rect())));

    const QString digits = QString::number(count_);
    const QFont font = Typography::system(12, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(digits);
    const double rowWidth = chipDot + 4 + textWidth;
    // Centres dot, gap and digits as one row: digits 14 wide make a row of 25, which starts at (52
    // - 25) / 2 = 13.5.
    const double left = (width() - rowWidth) / 2;
    painter.setBrush(Painting::resolve(color_, this));
    painter.drawEllipse(QRectF(left, (height() - chipDot) / 2.0, chipDot, chipDot));
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(left + chipDot + 4, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, digits);
}

UprightBar::UprightBar(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize UprightBar::sizeHint() const { return {widgetWidth, 120}; }

QSize UprightBar::minimumSizeHint() const { return {widgetWidth, labelHeight + labelGap + 20}; }

// At 14 × 120 the bar is 10 × 86, starting at x = 2. Below a height of 34 it is empty rather than
// of negative height.
QRectF UprightBar::barRect() const {
    return {(width() - barWidth) / 2, 0, barWidth, std::max(0.0, double(height() - labelHeight - labelGap))};
}

void UprightBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    // The clip must be gone before the label is drawn: the label lies below the bar and would be
    // cut away.
    painter.save();
    painter.setClipPath(Painting::capsule(bar));
    painter.fillRect(bar, Painting::resolve(Theme::Paint(Theme::Token::secondary, 0.15), this));
    paintFills(painter, bar);
    painter.restore();

    // The label turned to read upwards, centred in its frame; a longer one runs past it.
    const QFont font = Typography::system(8);
    const QPointF centre(width() / 2.0, height() - labelHeight / 2.0);
    const double advance = QFontMetricsF(font).horizontalAdvance(label_);
    // From here x runs up the screen and y to the right, both from the label's centre. At height
    // 120 the centre is (7, 105), and an advance of 20 fills y from 94 to 116.
    painter.translate(centre);
    painter.rotate(-90);
    painter.setFont(font);
    painter.setPen(Painting::resolve(Theme::Token::secondary, this));
    painter.drawText(QRectF(-advance / 2 - 1, -labelWidth / 2.0, advance + 2, labelWidth), Qt::AlignCenter, label_);
}

VerticalGauge::VerticalGauge(std::optional<double> pct, Theme::Paint color, const QString& label, QWidget* parent)
    : UprightBar(label, parent), color_(color) {
    set(pct, std::move(color));
}

void VerticalGauge::set(std::optional<double> pct, Theme::Paint color) {
    pct_ = pct;
    color_ = std::move(color);
    setAccessibleName(QStringLiteral("%1: %2").arg(label(), QString::fromStdString(PlanMath::pct(pct_))));
    update();
}

void VerticalGauge::paintFills(QPainter& painter, const QRectF& bar) {
    const double fill = BarGeometry::verticalGaugeFill(bar.height(), pct_);
    // Screen y grows downwards, so the top is the bottom less the fill: 43 of a bar 86 high starts
    // at y = 43.
    painter.fillRect(QRectF(bar.left(), bar.bottom() - fill, bar.width(), fill), Painting::resolve(color_, this));
}

VerticalStack::VerticalStack(std::vector<Part> parts, double total, const QString& label, QWidget* parent)
    : UprightBar(label, parent), parts_(std::move(parts)), total_(total) {
    setAccessibleName(QStringLiteral("Memory used by Claude"));
}

void VerticalStack::set(std::vector<Part> parts, double total) {
    parts_ = std::move(parts);
    total_ = total;
    update();
}

void VerticalStack::paintFills(QPainter& painter, const QRectF& bar) {
    std::vector<double> values;
    for (const Part& part : parts_) values.push_back(part.first);
    const std::vector<BarGeometry::Span> spans = BarGeometry::verticalStack(bar.height(), values, total_);
    // Spans and parts are paired by index, so the spans must come in the order of the values. In a
    // bar 86 high, a span with bottom 20 and height 30 is painted from y = 36 to 66.
    for (size_t i = 0; i < spans.size(); ++i)
        painter.fillRect(
            QRectF(bar.left(), bar.bottom() - spans[i].bottom - spans[i].height, bar.width(), spans[i].height),
            Painting::resolve(parts_[i].second, this));
}
