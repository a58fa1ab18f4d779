#include "Shell/SidePanel/SidePanelDrag.h"

#include <QAbstractButton>
#include <QCursor>
#include <QLineF>
#include <QMouseEvent>
#include <QWidget>

SidePanelDrag::SidePanelDrag(Move move, QWidget* handle) : QObject(handle), move_(std::move(move)), handle_(handle) {
    handle->installEventFilter(this);
}

bool SidePanelDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched != handle_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressedAt_ = QCursor::pos();
        return false;
    case QEvent::MouseMove: {
        if (!pressedAt_ || !(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) return false;
        // The pointer's place on the screen, not the event's: the window moves under it.
        const QPoint pointer = QCursor::pos();
        if (!dragging_ && QLineF(*pressedAt_, pointer).length() < threshold) return false;
        dragging_ = true;
        if (move_) move_(QPointF(pointer), false);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        const bool dropped = dragging_;
        pressedAt_.reset();
        dragging_ = false;
        if (!dropped) return false;
        // A button that served as the handle does not take the drag's release as a click.
        if (auto* button = qobject_cast<QAbstractButton*>(handle_)) button->setDown(false);
        if (move_) move_(QPointF(QCursor::pos()), true);
        return true;
    }
    default: return false;
    }
}
