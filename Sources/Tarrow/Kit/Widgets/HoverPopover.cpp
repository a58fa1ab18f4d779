#include "Kit/Widgets/HoverPopover.h"

#include <QBoxLayout>
#include <QCursor>
#include <QEnterEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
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

HoverPopover::~HoverPopover() { delete popup_; }

std::optional<QString> HoverPopover::spot() const {
    if (!at_) return std::nullopt;
    return at_->key;
}

bool HoverPopover::eventFilter(QObject* watched, QEvent* event) {
    // The content grows once its reading arrives (the per-core bars): made as tall as it then
    // is, and placed again, it stays where it is seen whole.
    if (watched == popup_ && event->type() == QEvent::LayoutRequest) fit();
    if (watched == popup_ && event->type() == QEvent::Resize) place();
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
    if (!shown || !at_) return;
    // A tool-tip window: it takes neither the focus nor the pointer, so the view keeps its hover.
    auto* frame = new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setPalette(view_->palette());
    frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(at_->content());
    popup_ = frame;
    fit();
    place();
    frame->installEventFilter(this);
    frame->show();
}

void HoverPopover::fit() {
    if (!popup_) return;
    // Every line of the content at its own width, however many: a window's adjustSize() would
    // stop at two thirds of the screen, and its size hint guesses the height of wrapped lines.
    popup_->ensurePolished();
    const int width = popup_->sizeHint().width();
    const int height = popup_->hasHeightForWidth() ? popup_->heightForWidth(width) : popup_->sizeHint().height();
    popup_->resize(width, height);
}

void HoverPopover::place() {
    if (!popup_ || !at_) return;
    const QSize size = popup_->size();
    // Inside the window the pointer is in, as a popover is; on the screen where the window is
    // too small to hold it.
    const QWidget* window = view_->window();
    QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (const QScreen* screen = view_->screen();
        screen && (area.width() < size.width() || area.height() < size.height()))
        area = screen->availableGeometry();
    const QRect anchor(view_->mapToGlobal(at_->rect.topLeft()), at_->rect.size());
    const int below = anchor.bottom() + 1 + 4, above = anchor.top() - 4 - size.height();
    int y = below;
    if (below + size.height() > area.bottom() + 1)
        y = above >= area.top() ? above : std::max(area.top(), area.bottom() + 1 - size.height());
    const int x = std::clamp(anchor.center().x() - size.width() / 2, area.left(),
                             std::max(area.left(), area.right() + 1 - size.width()));
    popup_->move(x, y);
}
