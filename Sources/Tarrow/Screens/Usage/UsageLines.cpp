/*
 * Paints a vertical list of usage lines and group headers in one widget, and turns a click on a
 * header's link into a callback. setLines stores the lines and derives tops_, the running sum of
 * their heights; painting, hit testing and the size hints read it, so lines_ and tops_ must change
 * together. paintEvent looks up the first line in view and hands each visible one to paintHeader
 * or paintLine. toggleRect places the link for drawing and for clicking alike.
 */
#include "Screens/Usage/UsageLines.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Bars.h"
#include "Kit/Widgets/Painting.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int lineHeight = 42;   // 6 above, a title, a caption, 6 below
constexpr int headerHeight = 30; // 6 above and below a headline
// The widest the name column gets. paintLine narrows it, down to 120, to leave minimumBar for the
// bar.
constexpr int nameWidth = 320;
constexpr int spacing = 14;
constexpr int minimumBar = 40;
constexpr double dividerOpacity = 0.3;

} // namespace

UsageLine limitLine(const LimitRowViewModel& row) {
    UsageLine line;
    line.id = row.id;
    line.title = row.title;
    line.detail = row.note;
    line.fraction = row.fraction;
    line.barColor = row.barColor;
    line.figures = {{row.figure, 110, row.figureColor, row.secondary, row.emphasised, false}};
    return line;
}

UsageLines::UsageLines(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A lone 0 gives contentHeight() and the size hints an end to read before the first setLines.
    tops_ = {0};
}

void UsageLines::setLines(std::vector<UsageLine> lines) {
    // An equal list costs neither a relayout nor a repaint.
    if (lines == lines_) return;
    lines_ = std::move(lines);
    // One entry more than there are lines: a header and two plain lines give 0, 30, 72, 114. The
    // last is the content height, and it makes top(index + 1) valid for the last line too.
    tops_.assign(1, 0);
    for (const UsageLine& line : lines_) tops_.push_back(tops_.back() + (line.groupHeader ? headerHeight : lineHeight));
    setFixedHeight(contentHeight());
    updateGeometry();
    update();
}

int UsageLines::contentHeight() const { return tops_.back(); }

int UsageLines::top(int line) const { return tops_[static_cast<size_t>(line)]; }

QRect UsageLines::toggleRect(int line) const {
    // Must be the font paintHeader draws the link in, or the clickable area no longer fits the
    // text.
    const QFontMetrics metrics(Typography::body());
    const QString& text = lines_[static_cast<size_t>(line)].toggle;
    const int width = metrics.horizontalAdvance(text) + 8;
    return QRect(this->width() - width, top(line), width, headerHeight);
}

void UsageLines::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the lines in view.
    const auto first = std::upper_bound(tops_.begin(), tops_.end(), event->rect().top());
    int index = std::max(0, static_cast<int>(first - tops_.begin()) - 1);
    for (; index < static_cast<int>(lines_.size()) && top(index) <= event->rect().bottom(); ++index) {
        const QRect rect(0, top(index), width(), top(index + 1) - top(index));
        const UsageLine& line = lines_[static_cast<size_t>(index)];
        if (line.groupHeader) paintHeader(painter, line, rect, index);
        else paintLine(painter, line, rect);
    }
}

void UsageLines::paintHeader(QPainter& painter, const UsageLine& line, const QRect& rect, int index) {
    const Appearance appearance = Painting::appearanceOf(this);
    painter.setFont(Typography::headline());
    painter.setPen(Theme::color(Theme::Token::accent, appearance));
    const QRect toggle = toggleRect(index);
    // The name takes what the total and the link leave it; the total follows the name.
    const int room = std::max(0, toggle.left() - 120);
    const QString title = painter.fontMetrics().elidedText(line.title, Qt::ElideRight, room);
    // Measures the title after eliding, since the total is placed by the width really drawn.
    const QRect drawn = painter.boundingRect(QRect(rect.left(), rect.top(), room, rect.height()),
                                             Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.drawText(drawn, Qt::AlignLeft | Qt::AlignVCenter, title);
    const int titleWidth = drawn.width();
    painter.setFont(Typography::body());
    painter.setPen(Theme::color(Theme::Token::secondary, appearance));
    // The 8-point gap and the 110-point total need 118 of the 120 points kept out of the title's
    // room, so a long title doesn't push the total into the link.
    painter.drawText(QRect(rect.left() + titleWidth + 8, rect.top(), 110, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, line.detail);
    painter.setPen(Theme::color(Theme::Token::accent, appearance));
    painter.drawText(toggle, Qt::AlignRight | Qt::AlignVCenter, line.toggle);
}

void UsageLines::paintLine(QPainter& painter, const UsageLine& line, const QRect& rect) {
    const Appearance appearance = Painting::appearanceOf(this);
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = Theme::color(Theme::Token::secondary, appearance);

    int figuresWidth = 0;
    for (const UsageLine::Figure& figure : line.figures) figuresWidth += figure.width + spacing;
    // At 600 wide with one 110-point figure, figuresWidth is 124, 422 is left and the name is
    // capped at 320, leaving a bar of 142. At 300 wide the name gets 122 and the bar exactly 40.
    // Narrower still, the name stops at 120 and the bar shrinks, to 0 at worst.
    const int name = std::clamp(rect.width() - figuresWidth - minimumBar - spacing, 120, nameWidth);
    const int barLeft = rect.left() + name + spacing;
    const int barWidth = std::max(0, rect.width() - figuresWidth - name - spacing);
    const double middle = rect.top() + rect.height() / 2.0;

    painter.setFont(Typography::system(13, line.boldTitle ? QFont::DemiBold : QFont::Normal));
    painter.setPen(primary);
    painter.drawText(QRectF(rect.left(), middle - 17, name, 17), Qt::AlignLeft | Qt::AlignBottom,
                     painter.fontMetrics().elidedText(line.title, Qt::ElideRight, name));
    painter.setFont(Typography::caption());
    painter.setPen(secondary);
    painter.drawText(QRectF(rect.left(), middle + 1, name, 15), Qt::AlignLeft | Qt::AlignTop,
                     painter.fontMetrics().elidedText(line.detail, Qt::ElideRight, name));

    paintSizeBar(painter, QRectF(barLeft, middle - 3, barWidth, 6), line.fraction, line.barColor, appearance);

    int x = barLeft + barWidth + spacing;
    for (const UsageLine::Figure& figure : line.figures) {
        painter.setFont(figure.caption ? Typography::caption()
                                       : Typography::system(13, figure.bold ? QFont::DemiBold : QFont::Normal));
        // A figure's own colour wins over its secondary flag.
        painter.setPen(figure.color ? figure.color->resolve(appearance) : figure.secondary ? secondary : primary);
        painter.drawText(QRect(x, rect.top(), figure.width, rect.height()), Qt::AlignRight | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(figure.text, Qt::ElideLeft, figure.width));
        x += figure.width + spacing;
    }
    painter.fillRect(QRectF(rect.left(), rect.bottom(), rect.width(), 1),
                     Theme::Paint(Theme::Token::gray, dividerOpacity).resolve(appearance));
}

void UsageLines::mouseReleaseEvent(QMouseEvent* event) {
    const int y = event->position().toPoint().y();
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
    const int index = static_cast<int>(after - tops_.begin()) - 1;
    // A click at or below the end finds the closing entry of tops_, whose index equals the line
    // count and has no line.
    if (index < 0 || index >= static_cast<int>(lines_.size())) return;
    const UsageLine& line = lines_[static_cast<size_t>(index)];
    if (line.groupHeader && toggleRect(index).contains(event->position().toPoint()) && onToggle) onToggle(line.id);
}
