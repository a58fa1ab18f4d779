#include "Kit/Widgets/MenuRow.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

PressableRow::PressableRow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
}

void PressableRow::paintEvent(QPaintEvent*) {
    if (!hovered_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(rect(), 6), Painting::secondaryFill(this));
}

MenuRow::MenuRow(const QString& title, const QString& hint, QWidget* parent) : PressableRow(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::body());
    row->addWidget(title_);
    row->addStretch();
    hint_ = new QLabel(this);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setFont(Typography::caption());
    row->addWidget(hint_);
    set(title, hint);
    applyColors();
}

void MenuRow::set(const QString& title, const QString& hint) {
    title_->setText(title);
    hint_->setText(hint);
    hint_->setVisible(!hint.isEmpty());
}

QString MenuRow::title() const { return title_->text(); }

QString MenuRow::hint() const { return hint_->text(); }

void MenuRow::paintEvent(QPaintEvent*) {
    if (!hovered()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::rounded(rect(), 6), Painting::resolve(Theme::Token::accent, this));
}

void MenuRow::hoverChanged() { applyColors(); }

void MenuRow::changeEvent(QEvent* event) {
    PressableRow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

// White on the accent while hovered (the hint at 80 %); else the primary and secondary text.
void MenuRow::applyColors() {
    QColor title = hovered() ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    QColor hint = hovered() ? QColor(255, 255, 255, 204) : Painting::resolve(Theme::Token::secondary, this);
    for (auto [label, color] : {std::pair{title_, title}, std::pair{hint_, hint}}) {
        QPalette colors = label->palette();
        colors.setColor(QPalette::WindowText, color);
        label->setPalette(colors);
    }
}
