/*
 * Draws a level's pill and builds the legend and the help from the same styles, so that labels and
 * colours agree. The pill's measuring and painting are free functions, which the LevelPill widget
 * calls for its own hint and paint event and a delegate can call with its own painter. LevelKey
 * makes its popover at the first opening and shows that same one again afterwards, while LevelHelp
 * fills it with a pill and an explanation for each level.
 */
#include "Kit/Widgets/LevelViews.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/Texts.h"
#include "Kit/Widgets/Divider.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPainter>
#include <QToolButton>

using ZovazozErar::Level;

namespace {

constexpr int symbolSize = 6;
constexpr int symbolGap = 4;

QFont levelFont() { return Typography::caption(QFont::DemiBold); }

} // namespace

namespace LevelPillPainting {

// The paddings here must match the offsets in paint(): 8 before the symbol, 6 for it, 4 after it
// and 8 at the end, so a label 40 wide makes a pill of 66.
QSize size(Level level) {
    QFontMetrics metrics(levelFont());
    return {8 + symbolSize + symbolGap + metrics.horizontalAdvance(LevelStyles::of(level).label) + 8,
            metrics.height() + 4};
}

void paint(QPainter& painter, const QRectF& bounds, Level level, const QWidget* widget) {
    const LevelStyles::LevelStyle style = LevelStyles::of(level);
    // The painter may be a delegate's, shared with whatever it draws next, so its font, pen and
    // hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::capsule(bounds), Painting::resolve(style.bar.withOpacity(0.16), widget));
    const QColor text = Painting::resolve(style.text, widget);
    // Centred by height: in bounds 20 high the symbol starts (20 - 6) / 2 = 7 below the top.
    painter.drawPixmap(QPointF(bounds.left() + 8, bounds.top() + (bounds.height() - symbolSize) / 2.0),
                       Painting::symbol(style.symbol, text, symbolSize, widget));
    painter.setFont(levelFont());
    painter.setPen(text);
    const double x = 8 + symbolSize + symbolGap;
    // Only the left edge moves in, by 18, so the label starts right after the symbol's gap.
    painter.drawText(bounds.adjusted(x, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, style.label);
    painter.restore();
}

} // namespace LevelPillPainting

LevelPill::LevelPill(Level level, QWidget* parent) : QWidget(parent), level_(level) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(LevelStyles::of(level).label);
}

// Another level has another label and so another width: the layout has to ask for the hint again,
// besides the repaint.
void LevelPill::setLevel(Level level) {
    level_ = level;
    setAccessibleName(LevelStyles::of(level).label);
    updateGeometry();
    update();
}

QSize LevelPill::sizeHint() const { return LevelPillPainting::size(level_); }

void LevelPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    LevelPillPainting::paint(painter, rect(), level_, this);
}

LevelKey::LevelKey(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    for (Level level : LevelStyles::legendOrder()) {
        const auto style = LevelStyles::of(level);
        auto* item = new QHBoxLayout;
        item->setSpacing(5);
        item->addWidget(new Dot(style.bar, 8, this));
        item->addWidget(new SecondaryLabel(style.label, Typography::caption(), this));
        row->addLayout(item);
    }
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(QIcon(Painting::symbol(
        QStringLiteral("info-circle"), Theme::color(Theme::Token::secondary, Painting::appearanceOf(this)), 14, this)));
    button->setToolTip(QStringLiteral("What do these mean?"));
    button->setAccessibleName(QStringLiteral("What do these mean?"));
    connect(button, &QToolButton::clicked, this, &LevelKey::toggleHelp);
    button_ = button;
    row->addWidget(button);
    row->addStretch();
}

// Null until the help is first opened, hence the check before asking the popover.
bool LevelKey::helpShown() const { return popover_ && popover_->isVisible(); }

void LevelKey::toggleHelp() {
    if (helpShown()) {
        popover_->close();
        return;
    }
    if (!popover_) {
        popover_ = new QFrame(this, Qt::Popup);
        // Closing only hides the popover; popover_ is a plain pointer that the next toggle uses
        // again, so it must not be deleted on close.
        popover_->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(popover_);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(new LevelHelp(popover_));
        popover_->setFixedWidth(380);
    }
    // Sized before it is moved, since the position depends on its width: centred under the button,
    // a popover 380 wide below a middle at x = 500 starts at 310.
    popover_->adjustSize();
    const QPoint below = button_->mapToGlobal(QPoint(button_->width() / 2, button_->height()));
    popover_->move(below.x() - popover_->width() / 2, below.y() + 4);
    popover_->show();
}

LevelHelp::LevelHelp(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (Level level : LevelStyles::legendOrder()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* pillFrame = new QWidget(this);
        // The same width for every pill's frame, so the explanations start at one left edge
        // however long the labels are; the pill inside keeps its own size.
        pillFrame->setFixedWidth(96);
        auto* pillLayout = new QHBoxLayout(pillFrame);
        pillLayout->setContentsMargins(0, 0, 0, 0);
        pillLayout->addWidget(new LevelPill(level, pillFrame), 0, Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(pillFrame, 0, Qt::AlignTop);
        auto* explanation = new QLabel(LevelStyles::of(level).explanation, this);
        explanation->setTextFormat(Qt::PlainText);
        explanation->setFont(Typography::callout());
        explanation->setWordWrap(true);
        row->addWidget(explanation, 1, Qt::AlignTop);
        column->addLayout(row);
    }
    column->addWidget(divider(this));
    auto* note = new SecondaryLabel(QString::fromUtf8(LevelStyles::helpNote), Typography::callout(), this);
    note->setWordWrap(true);
    column->addWidget(note);
}

// Keeps the order and every entry, also repeated levels or zero bytes: nothing is merged or left
// out here.
std::vector<LevelGauge::Part> levelGaugeParts(const std::vector<std::pair<Level, int64_t>>& parts) {
    std::vector<LevelGauge::Part> out;
    out.reserve(parts.size());
    for (const auto& [level, bytes] : parts) out.emplace_back(bytes, Theme::bar(level));
    return out;
}
