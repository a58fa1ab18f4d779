/*
 * Shows a message card that glides and fades in and out. showText begins either way, a text
 * bringing the card in and an empty one sending it out, and setResting tells it where to stand. A
 * single number, arrival_, gives both opacity and offset, and motion_ animates it. The close
 * button and the timer only emit dismissed; the card leaves when showText is then called with an
 * empty text.
 */
#include "Kit/Widgets/Toast.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>

#include <algorithm>
#include <cmath>

Toast::Toast(QWidget* parent, std::unique_ptr<OneShotTimer> timer) : QWidget(parent), timer_(std::move(timer)) {
    setObjectName(QStringLiteral("toast"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(10);
    mark_ = new QLabel(this);
    row->addWidget(mark_);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(Typography::body());
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setToolTip(QStringLiteral("Dismiss"));
    close_->setAccessibleName(QStringLiteral("Dismiss"));
    row->addWidget(close_);
    connect(close_, &QToolButton::clicked, this, &Toast::dismissed);
    paintSymbols();
    fade_ = new QGraphicsOpacityEffect(this);
    fade_->setOpacity(1);
    setGraphicsEffect(fade_);
    motion_ = new QPropertyAnimation(this, "arrival", this);
    connect(motion_, &QPropertyAnimation::finished, this, [this] {
        // The glide in finishes here too; only the way out may hide the card.
        if (leaving_) {
            leaving_ = false;
            hide();
        }
    });
    hide();
}

void Toast::paintSymbols() {
    const bool notice = kind_ == Kind::notice;
    mark_->setPixmap(
        Painting::symbol(notice ? QStringLiteral("exclamationmark-triangle-fill") : QStringLiteral("checkmark"),
                         Painting::resolve(notice ? Theme::Token::amber : Theme::Token::accent, this), 14, this));
    mark_->setAccessibleName(notice ? QStringLiteral("Warning") : QString());
    close_->setIcon(
        QIcon(Painting::symbol(QStringLiteral("xmark"), Painting::resolve(Theme::Token::secondary, this), 12, this)));
}

void Toast::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbols are pixmaps with their colour already in them, so they have to be made again;
    // the card's own colours are resolved at each paint.
    if (event->type() == QEvent::PaletteChange) paintSymbols();
}

void Toast::showText(const QString& text, Kind kind) {
    if (text.isEmpty()) {
        timer_->cancel();
        // A repeated empty text must not start the way out again.
        if (isHidden() || leaving_) return;
        // Without a place from setResting there is nothing to glide from, so the card goes at
        // once.
        if (!resting_) {
            hide();
            return;
        }
        leaving_ = true;
        glideTo(0);
        return;
    }
    // Taken before leaving_ is reset and the card shown, as both would change the answer.
    const bool arriving = isHidden() || leaving_;
    if (kind != kind_) {
        kind_ = kind;
        paintSymbols();
    }
    // A notice gets no countdown. For another kind it starts only with a new text or a new
    // arrival, so repeating the same text does not keep the card up longer.
    if (kind == Kind::notice) timer_->cancel();
    else if (text != label_->text() || arriving) timer_->start(displayTime, [this] { expire(); });
    label_->setText(text);
    adjustSize();
    leaving_ = false;
    // The host places it right after (setResting); the motion follows from there.
    if (arriving) {
        // A card caught on its way out turns round where it is: at 0.4 it glides from 0.4 to 1.
        // Only a hidden one starts from 0.
        if (isHidden()) setArrival(0);
        glideTo(1);
    }
    show();
    raise();
}

QString Toast::text() const { return isHidden() || leaving_ ? QString() : label_->text(); }

QSize Toast::sizeWithin(int maxWidth) const {
    // The text on one line where there is room for it: a wrapping label's own hint is a narrow
    // column. A pixel or two more, as the text's layout rounds up.
    const int oneLine = label_->fontMetrics().horizontalAdvance(label_->text()) + 2;
    // The hint less the label's share leaves the margins, mark and button: 300 - 180 + 250 for the
    // line gives 370, unless maxWidth is less.
    const int width = std::min(sizeHint().width() - label_->sizeHint().width() + oneLine, maxWidth);
    return {width, hasHeightForWidth() ? heightForWidth(width) : sizeHint().height()};
}

void Toast::setResting(const QRect& resting, int travel) {
    resting_ = resting;
    travel_ = travel;
    resize(resting.size());
    // Applies the current arrival to the new place, so a card moved in mid-glide keeps its offset.
    setArrival(arrival_);
}

void Toast::setArrival(double arrival) {
    arrival_ = arrival;
    // The arrival passes 1 when the glide overshoots, which opacity cannot. The position follows
    // it: at 1.05 with a travel of 40 the card stands 2 above its resting place.
    fade_->setOpacity(std::clamp(arrival, 0.0, 1.0));
    if (resting_) move(resting_->x(), resting_->y() + static_cast<int>(std::lround((1 - arrival) * travel_)));
}

void Toast::glideTo(double to) {
    // One animation serves both directions, so a glide under way ends before its values change;
    // arrival_ keeps the point it had reached.
    motion_->stop();
    // Coming in overshoots a little and settles, as a spring does; going out speeds away.
    const bool in = to > arrival_;
    QEasingCurve curve(in ? QEasingCurve::OutBack : QEasingCurve::InCubic);
    if (in) curve.setOvershoot(0.8);
    motion_->setEasingCurve(curve);
    motion_->setDuration(static_cast<int>((in ? comingIn : goingOut).count()));
    motion_->setStartValue(arrival_);
    motion_->setEndValue(to);
    motion_->start();
}

QPropertyAnimation* Toast::motion() const {
    return motion_->state() == QAbstractAnimation::Running ? motion_ : nullptr;
}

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
