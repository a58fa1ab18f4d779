#include "Kit/Widgets/Toast.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

Toast::Toast(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("toast"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 8, 9);
    row->setSpacing(8);
    auto* check = new QLabel(this);
    check->setPixmap(
        Painting::symbol(QStringLiteral("checkmark"), Painting::resolve(Theme::Token::working, this), 14, this));
    row->addWidget(check);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(Typography::body());
    row->addWidget(label_, 1);
    auto* close = new QToolButton(this);
    close->setAutoRaise(true);
    close->setIcon(
        QIcon(Painting::symbol(QStringLiteral("xmark"), Painting::resolve(Theme::Token::secondary, this), 12, this)));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    row->addWidget(close);
    connect(close, &QToolButton::clicked, this, &Toast::dismissed);
    timer_.setSingleShot(true);
    timer_.setInterval(displayMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &Toast::expire);
    hide();
}

void Toast::showText(const QString& text) {
    if (text.isEmpty()) {
        timer_.stop();
        hide();
        return;
    }
    if (text != label_->text() || isHidden()) timer_.start();
    label_->setText(text);
    adjustSize();
    show();
    raise();
}

QString Toast::text() const { return isHidden() ? QString() : label_->text(); }

void Toast::expire() {
    timer_.stop();
    emit dismissed();
}

void Toast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(Painting::rounded(card, 10), Painting::cardBackground(this));
    painter.setPen(QPen(Painting::resolve(Theme::Paint(Theme::Token::gray, 0.35), this), 1));
    painter.drawPath(Painting::rounded(card, 10));
}
