#include "Kit/Widgets/ScrollingPage.h"

#include <QBoxLayout>
#include <QScrollArea>

QVBoxLayout* scrollingPage(QScrollArea* area, int spacing) {
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new QWidget(area);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(spacing);
    area->setWidget(page);
    return column;
}
