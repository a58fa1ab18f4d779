/*
 * Folds pointer, keyboard, focus and enabled-state events into two results: whether the row is
 * lit, and the clicked signal. Each handler that can change lit() first updates the state, then
 * calls hoverChanged() so a subclass can restyle its content, and last asks for a repaint, where
 * paintEvent reads lit() again. MenuRow builds on this by recolouring its two labels in
 * hoverChanged() and replacing the background fill.
 */
#include "Kit/Widgets/MenuRow.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

PressableRow::PressableRow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reached with Tab and the arrow keys as in a menu; a click runs the row without taking focus.
    setFocusPolicy(Qt::TabFocus);
}

// Walks the window's focus chain, which is a ring, until it meets a usable row or comes back to
// `from`. Because of the ring, Down on the last row lands on the first one, and a single row finds
// no neighbour and gives false. `from` need not be a row itself, so a panel can start the walk
// from another widget.
bool PressableRow::focusNeighbour(QWidget* from, bool down) {
    for (QWidget* at = down ? from->nextInFocusChain() : from->previousInFocusChain(); at && at != from;
         at = down ? at->nextInFocusChain() : at->previousInFocusChain()) {
        auto* row = qobject_cast<PressableRow*>(at);
        // Hidden and disabled rows are passed over, so the arrow keys skip the rows that are only
        // lines of information.
        if (row && row->window() == from->window() && row->isVisible() && row->isEnabled()) {
            row->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void PressableRow::click() { emit clicked(); }

void PressableRow::enterEvent(QEnterEvent*) {
    hovered_ = true;
    hoverChanged();
    update();
}

void PressableRow::leaveEvent(QEvent*) {
    hovered_ = false;
    hoverChanged();
    update();
}

void PressableRow::mouseReleaseEvent(QMouseEvent* event) {
    // The click counts on release and only inside the row, so a press can be called off by
    // dragging out before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
}

void PressableRow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    // The key is consumed even when there is no neighbour, so it does not travel on to the parent.
    case Qt::Key_Down: focusNeighbour(this, event->key() == Qt::Key_Down); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: click(); return;
    // The base class ignores keys it has no use for, which lets them reach the parent widgets.
    default: QWidget::keyPressEvent(event);
    }
}

void PressableRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    hoverChanged();
    update();
}

void PressableRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    hoverChanged();
    update();
}

// The enabled state has already changed when this event arrives, so isEnabled() and lit() give the
// new answer. hovered_ is left as it was, since lit() masks it while the row is disabled.
void PressableRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    hoverChanged();
    update();
}

void PressableRow::paintEvent(QPaintEvent*) {
    // An unlit row paints nothing, and the panel behind it shows through.
    if (!lit()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(rect(), 6), Painting::secondaryFill(this));
}

MenuRow::MenuRow(const QString& title, const QString& hint, QWidget* parent) : PressableRow(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    title_ = new QLabel(this);
    // Plain text keeps a title holding markup characters, such as "<b>", from being read as rich
    // text.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::body());
    row->addWidget(title_);
    row->addStretch();
    hint_ = new QLabel(this);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setFont(Typography::caption());
    row->addWidget(hint_);
    set(title, hint);
    // The handlers recolour only on later changes, so the first colours have to be set here, once
    // both labels exist.
    applyColors();
}

void MenuRow::set(const QString& title, const QString& hint) {
    title_->setText(title);
    hint_->setText(hint);
    // A hidden label takes no room in the layout, so a row without a hint leaves its width to the
    // title.
    hint_->setVisible(!hint.isEmpty());
}

QString MenuRow::title() const { return title_->text(); }

QString MenuRow::hint() const { return hint_->text(); }

// Replaces the base painting instead of adding to it: the accent fill is what the white text of
// applyColors() is meant to stand on, so the two must follow the same lit() test.
void MenuRow::paintEvent(QPaintEvent*) {
    if (!lit()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(rect(), 6), Painting::resolve(Theme::Token::accent, this));
}

void MenuRow::hoverChanged() { applyColors(); }

void MenuRow::changeEvent(QEvent* event) {
    // The base class handles the enabled change and reaches applyColors() through hoverChanged(),
    // which leaves only the palette change to handle here. applyColors() sets the labels'
    // palettes, not the row's, so it does not trigger this again.
    PressableRow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

// White on the accent while hovered (the hint at 80 %); else the primary and secondary text,
// and the secondary alone while disabled.
void MenuRow::applyColors() {
    QColor title = lit()         ? QColor(Qt::white)
                   : isEnabled() ? palette().color(QPalette::WindowText)
                                 : Painting::resolve(Theme::Token::secondary, this);
    QColor hint = lit() ? QColor(255, 255, 255, 204) : Painting::resolve(Theme::Token::secondary, this);
    for (auto [label, color] : {std::pair{title_, title}, std::pair{hint_, hint}}) {
        QPalette colors = label->palette();
        // Without a colour group this sets the colour for all groups, so a disabled label shows it
        // too.
        colors.setColor(QPalette::WindowText, color);
        label->setPalette(colors);
    }
}
