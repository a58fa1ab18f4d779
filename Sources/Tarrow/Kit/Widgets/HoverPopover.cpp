#include "Kit/Widgets/HoverPopover.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

HoverPopover::HoverPopover(QWidget* view, Content content, std::unique_ptr<HoverTimer> timer)
    : QObject(view),
      view_(view),
      content_(std::move(content)),
      delay_(std::move(timer), [this](bool shown) { changed(shown); }) {
    view_->installEventFilter(this);
}

HoverPopover::~HoverPopover() { delete popup_; }

bool HoverPopover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        if (event->type() == QEvent::Enter) delay_.hover(true);
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) delay_.hover(false);
    }
    return QObject::eventFilter(watched, event);
}

void HoverPopover::changed(bool shown) {
    delete popup_;
    if (!shown) return;
    // A tool-tip window: it takes neither the focus nor the pointer, so the view keeps its hover.
    auto* frame = new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setPalette(view_->palette());
    frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_());
    frame->adjustSize();
    QPoint at = view_->mapToGlobal(QPoint(view_->width() / 2 - frame->width() / 2, view_->height() + 4));
    if (const QScreen* screen = view_->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - frame->width())));
        if (at.y() + frame->height() > area.bottom() + 1)
            at.setY(view_->mapToGlobal(QPoint(0, 0)).y() - 4 - frame->height());
    }
    frame->move(at);
    frame->show();
    popup_ = frame;
}
