#include "Kit/Widgets/HoverPopover.h"

#include <QBoxLayout>
#include <QCursor>
#include <QEnterEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

HoverPopover::HoverPopover(QWidget* view, Content content, std::unique_ptr<OneShotTimer> timer)
    : HoverPopover(
          view,
          [view, content](QPoint) {
              return std::optional(Spot{QString(), view->rect(), content});
          },
          std::move(timer)) {}

HoverPopover::HoverPopover(QWidget* view, Spots spots, std::unique_ptr<OneShotTimer> timer)
    : QObject(view),
      view_(view),
      spots_(std::move(spots)),
      delay_(std::move(timer), [this](bool shown) { changed(shown); }) {
    view_->installEventFilter(this);
}

HoverPopover::~HoverPopover() {
    if (window_) window_->removeEventFilter(this);
    delete popup_;
}

std::optional<QString> HoverPopover::spot() const {
    if (!at_) return std::nullopt;
    return at_->key;
}

bool HoverPopover::eventFilter(QObject* watched, QEvent* event) {
    // The content changed its height (a reading of more or fewer cores than expected): made as
    // tall as it then is, and placed again, it stays where it is seen whole.
    if (watched == popup_ && event->type() == QEvent::LayoutRequest) fit();
    // The window's layout follows its new size only once the events posted with it are handled.
    if (watched == window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        QTimer::singleShot(0, this, [this] { follow(); });
    if (watched == view_) {
        switch (event->type()) {
        case QEvent::Enter: {
            const auto* enter = dynamic_cast<QEnterEvent*>(event);
            pointAt(spots_(enter ? enter->position().toPoint() : view_->mapFromGlobal(QCursor::pos())));
            break;
        }
        case QEvent::MouseMove: pointAt(spots_(static_cast<QMouseEvent*>(event)->position().toPoint())); break;
        case QEvent::Leave:
        case QEvent::Hide: pointAt(std::nullopt); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void HoverPopover::pointAt(std::optional<Spot> spot) {
    if (spot.has_value() == at_.has_value() && (!spot || spot->key == at_->key)) {
        if (spot) at_->rect = spot->rect; // the same place, perhaps moved by a refresh
        return;
    }
    at_ = std::move(spot);
    delay_.hover(false);
    if (at_) delay_.hover(true);
}

void HoverPopover::changed(bool shown) {
    delete popup_;
    if (window_) window_->removeEventFilter(this);
    window_ = nullptr;
    if (!shown || !at_) return;
    // A tool-tip window that takes neither the focus nor the pointer (under X11 a window takes
    // the pointer wherever it lies, unless its input shape is empty): the pointer stays over the
    // view, which keeps its hover.
    auto* frame = new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setPalette(view_->palette());
    frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window's size is fit()'s alone: a layout would grow it where it stands, down over its
    // place, before it could be placed again.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(at_->content());
    popup_ = frame;
    fit();
    frame->installEventFilter(this);
    window_ = view_->window();
    window_->installEventFilter(this);
    frame->show();
}

void HoverPopover::fit() {
    if (!popup_ || !at_) return;
    // Every line of the content at its own width, however many: a window's adjustSize() would
    // stop at two thirds of the screen, and its size hint guesses the height of wrapped lines.
    popup_->ensurePolished();
    const int width = popup_->sizeHint().width();
    const int height = popup_->hasHeightForWidth() ? popup_->heightForWidth(width) : popup_->sizeHint().height();
    const QSize size(width, height);
    // One change of the window's geometry: never a moment at the new size in the old place.
    popup_->setGeometry(QRect(placeFor(size), size));
}

void HoverPopover::follow() {
    if (!popup_ || !at_) return;
    // The place may have moved with the window's layout: found again under the pointer that
    // rests on it.
    if (std::optional<Spot> spot = spots_(view_->mapFromGlobal(QCursor::pos())); spot && spot->key == at_->key)
        at_->rect = spot->rect;
    fit();
}

QPoint HoverPopover::placeFor(QSize size) const {
    // Inside the window the pointer is in, as a popover is, as far as that window is on the
    // screen the pointer is on (a window may stand past its edge).
    const QWidget* window = view_->window();
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = view_->screen();
    const QRect windowArea(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect screenArea = screen ? screen->availableGeometry() : windowArea;
    const QRect anchor(view_->mapToGlobal(at_->rect.topLeft()), at_->rect.size());
    return placeBeside(size, anchor, windowArea, screenArea, QCursor::pos());
}

QPoint HoverPopover::placeBeside(QSize size, const QRect& anchor, const QRect& window, const QRect& screen,
                                 QPoint pointer) {
    constexpr int gap = 4;
    // The start of a span of `length` centred on `centre`, moved inside [low, high] as far as it fits.
    const auto within = [](int centre, int length, int low, int high) {
        return std::clamp(centre - length / 2, low, std::max(low, high + 1 - length));
    };
    for (const QRect& area : {window.intersected(screen), screen}) {
        const int x = within(anchor.center().x(), size.width(), area.left(), area.right());
        for (const int y : {anchor.bottom() + 1 + gap, anchor.top() - gap - size.height()})
            if (area.contains(QRect(QPoint(x, y), size))) return {x, y};
    }
    const int y = within(anchor.center().y(), size.height(), screen.top(), screen.bottom());
    for (const int x : {anchor.right() + 1 + gap, anchor.left() - gap - size.width()})
        if (screen.contains(QRect(QPoint(x, y), size))) return {x, y};
    // Larger than the room round its place: at the end of the screen the pointer is further from.
    const int x = within(anchor.center().x(), size.width(), screen.left(), screen.right());
    const int top = screen.top(), bottom = std::max(screen.top(), screen.bottom() + 1 - size.height());
    const bool pointerHigh = pointer.y() - screen.top() < screen.bottom() - pointer.y();
    return {x, pointerHigh ? bottom : top};
}
