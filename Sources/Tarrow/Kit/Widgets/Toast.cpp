#include "Kit/Widgets/Toast.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

Toast::Toast(QWidget* parent, std::unique_ptr<HoverTimer> timer) : QWidget(parent), timer_(std::move(timer)) {
    setObjectName(QStringLiteral("toast"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(10);
    check_ = new QLabel(this);
    row->addWidget(check_);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(Typography::body());
    row->addWidget(label_, 1);
    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setToolTip(QStringLiteral("Dismiss"));
    close_->setAccessibleName(QStringLiteral("Dismiss"));
    row->addWidget(close_);
    connect(close_, &QToolButton::clicked, this, &Toast::dismissed);
    paintSymbols();
    hide();
}

void Toast::paintSymbols() {
    check_->setPixmap(
        Painting::symbol(QStringLiteral("checkmark"), Painting::resolve(Theme::Token::accent, this), 14, this));
    close_->setIcon(
        QIcon(Painting::symbol(QStringLiteral("xmark"), Painting::resolve(Theme::Token::secondary, this), 12, this)));
}

void Toast::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintSymbols();
}

void Toast::showText(const QString& text) {
    if (text.isEmpty()) {
        timer_->cancel();
        hide();
        return;
    }
    if (text != label_->text() || isHidden()) timer_->start(displayTime, [this] { expire(); });
    label_->setText(text);
    adjustSize();
    show();
    raise();
}

QString Toast::text() const { return isHidden() ? QString() : label_->text(); }

void Toast::expire() {
    timer_->cancel();
    emit dismissed();
}

void Toast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(Painting::capsule(card), Painting::cardBackground(this));
    painter.setPen(QPen(Painting::resolve(Theme::Paint(Theme::Token::gray, 0.35), this), 1));
    painter.drawPath(Painting::capsule(card));
}
