#include "Kit/Widgets/MenuRow.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"
#include "Kit/Widgets/Texts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

PressableRow::PressableRow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PressableRow::click() { emit clicked(); }

void PressableRow::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void PressableRow::leaveEvent(QEvent*) {
    hovered_ = false;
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
    hint_ = new SecondaryLabel(QString(), Typography::caption(), this);
    row->addWidget(hint_);
    set(title, hint);
}

void MenuRow::set(const QString& title, const QString& hint) {
    title_->setText(title);
    hint_->setText(hint);
    hint_->setVisible(!hint.isEmpty());
}

QString MenuRow::title() const { return title_->text(); }
