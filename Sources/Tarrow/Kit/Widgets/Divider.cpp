/*
 * Makes a QFrame line whose Plain shadow draws it in the foreground role, set here to Mid.
 */
#include "Kit/Widgets/Divider.h"

#include <QFrame>

QFrame* divider(QWidget* parent, Qt::Orientation orientation) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}
